#!/usr/bin/env bash
# The man page lints clean at every level: mandoc prints nothing and exits 0.
# Messages that the machine's manual database is stale (the pages named
# under SEE ALSO are looked up there), or that a referenced program is not
# installed here, say nothing of this page and are left out; CI refreshes the
# database and lints with nothing left out.
set -u
command -v mandoc >/dev/null || { echo "mandoc is missing (Debian: apt-get install mandoc)"; exit 77; }
out=$(mandoc -T lint -W all "$1" 2>&1 | grep -v -e ': outdated mandoc.db lacks ' \
    -e 'STYLE: referenced manual not found')
[ -n "$out" ] && { echo "$out"; exit 1; }
exit 0
