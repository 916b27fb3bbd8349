#!/usr/bin/env bash
# The man page lints clean: mandoc prints nothing and exits 0.
set -u
out=$(mandoc -T lint -W warning "$1" 2>&1)
rc=$?
[ -n "$out" ] && echo "$out"
[ $rc -eq 0 ] && [ -z "$out" ]
