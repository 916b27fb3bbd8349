#!/usr/bin/env bash
# Installs the build into a scratch prefix: exactly the listed files, and a
# vozad that runs, with the licence and NEWS beside it.
# Usage: install_test.sh BUILD_DIR INSTALLED_FILES_LIST ZSH_DIR EXE_SUFFIX [EMULATOR...]
# (ZSH_DIR: where this build puts the zsh completion; EXE_SUFFIX: "-" for
# none, .exe for Windows; a cross build's emulator runs the installed binary).
set -eu
build=$1 list=$2 zsh_dir=$3 exe=${4#-}
shift 4
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(sed -e "s|^share/zsh/site-functions/|$zsh_dir/|" -e "s|^bin/vozad\$|bin/vozad$exe|" "$list" | sort)
[ "$got" = "$want" ] || { echo "installed:"; echo "$got"; echo "listed:"; echo "$want"; exit 1; }
[ "$("$@" "$prefix/bin/vozad$exe" 10.0.0.0/31)" = $'10.0.0.0\n10.0.0.1' ] || { echo "installed vozad misbehaves"; exit 1; }
cmp -s "$prefix/share/doc/vozad/copyright" "$(dirname "$0")/../LICENSE" ||
    { echo "the installed copyright is not LICENSE"; exit 1; }
cmp -s "$prefix/share/doc/vozad/NEWS" "$(dirname "$0")/../NEWS" ||
    { echo "the installed NEWS is not NEWS"; exit 1; }
# Modes come from the install rules, not from the umask.
odd=$(find "$prefix" -mindepth 1 \( -type d ! -perm 755 \) -o \( -type f -path '*/bin/*' ! -perm 755 \) \
    -o \( -type f ! -path '*/bin/*' ! -perm 644 \))
[ -z "$odd" ] || { echo "modes not 755/644:"; echo "$odd"; exit 1; }
