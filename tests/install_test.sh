#!/usr/bin/env bash
# Installs the build into a scratch prefix: exactly the listed files, and a
# vozad that runs. Usage: install_test.sh BUILD_DIR INSTALLED_FILES_LIST
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
got=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
want=$(sort "$2")
[ "$got" = "$want" ] || { echo "installed:"; echo "$got"; echo "listed:"; echo "$want"; exit 1; }
[ "$("$prefix/bin/vozad" 10.0.0.0/31)" = $'10.0.0.0\n10.0.0.1' ] || { echo "installed vozad misbehaves"; exit 1; }
cmp -s "$prefix/share/doc/vozad/copyright" "$(dirname "$0")/../LICENSE" ||
    { echo "the installed copyright is not LICENSE"; exit 1; }
