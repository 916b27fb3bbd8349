#!/usr/bin/env bash
# Installs the build into a scratch prefix: exactly the listed files, and a
# vozad that runs. Usage: install_test.sh BUILD_DIR INSTALLED_FILES_LIST [EMULATOR...]
# (a cross build's emulator runs the installed binary).
set -eu
build=$1 list=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(sort "$list")
[ "$got" = "$want" ] || { echo "installed:"; echo "$got"; echo "listed:"; echo "$want"; exit 1; }
[ "$("$@" "$prefix/bin/vozad" 10.0.0.0/31)" = $'10.0.0.0\n10.0.0.1' ] || { echo "installed vozad misbehaves"; exit 1; }
cmp -s "$prefix/share/doc/vozad/copyright" "$(dirname "$0")/../LICENSE" ||
    { echo "the installed copyright is not LICENSE"; exit 1; }
