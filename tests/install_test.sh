#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the tree and the binary.
# Usage: install_test.sh BUILD_DIR
set -eu
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for f in bin/vozad share/man/man1/vozad.1 share/bash-completion/completions/vozad \
    share/zsh/site-functions/_vozad share/fish/vendor_completions.d/vozad.fish; do
    [ -f "$prefix/$f" ] || { echo "missing $f"; exit 1; }
done
[ "$("$prefix/bin/vozad" 10.0.0.0/31)" = $'10.0.0.0\n10.0.0.1' ] || { echo "installed vozad misbehaves"; exit 1; }
