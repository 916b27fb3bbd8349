#!/usr/bin/env bash
# The bash completion, called as bash calls it: COMP_WORDS and COMP_CWORD set.
# Usage: completion_test.sh COMPLETION_FILE "RENDERING WORDS"
set -u
words=$2
# shellcheck source=/dev/null
source "$1"
failed=0
passed=0

# expect "WORDS..." "EXPECTED REPLIES": the last word is the one being completed.
expect() {
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *' ' ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _vozad
    local got="${COMPREPLY[*]}"
    if [[ $got == "$2" ]]; then
        passed=$((passed + 1))
    else
        echo "FAIL: '$1' offered '$got', expected '$2'"
        failed=$((failed + 1))
    fi
}

short="-c -d -e -f -h -i -v"
long="--help --version --exclude-reserved --count --cidrs --ranges --shuffle --expanded --reverse --include --include-file --exclude --exclude-file --seed --shard --skip --limit --family"
all="$short $long"
expect "vozad " "$all"
expect "vozad -" "$all"
expect "vozad --" "$long"
expect "vozad --inc" "--include --include-file"
expect "vozad --count -" "$all"
expect "vozad --include 10.0.0.1 -" "$all"
expect "vozad --include=10.0.0.1 -" "$all"
expect "vozad --include " ""
expect "vozad --exclude " ""
expect "vozad --shard " ""
expect "vozad --seed 5 --sh" "--shuffle --shard"
expect "vozad --limit=5 --s" "--shuffle --seed --shard --skip"
expect "vozad --count 10.0.0.0/8 -" ""
expect "vozad -c " "$all"
expect "vozad -d 44 " "$all"
expect "vozad -d44 " "$all"
# The words that begin with d, in their order.
d_words=$(for w in $words; do [[ $w == d* ]] && printf '%s ' "$w"; done)
expect "vozad -f " "$words"
expect "vozad -f d" "${d_words% }"
expect "vozad -cf " "$words"
expect "vozad -f hex -f " "$words"
expect "vozad -d " ""
expect "vozad -i " ""
expect "vozad -e " ""
expect "vozad -ce " ""
expect "vozad -d -f " "$all"
expect "vozad 10.0.0.0/8 " ""
expect "vozad 10.0.0.1 -" ""
expect "vozad -- -" ""
expect "vozad -x" ""

# File names after the -file options.
dir=$(mktemp -d)
touch "$dir/targets.txt" "$dir/tiny.txt"
expect "vozad --include-file $dir/ta" "$dir/targets.txt"
expect "vozad -c --exclude-file $dir/ti" "$dir/tiny.txt"
rm -r "$dir"

echo "$passed passed, $failed failed"
((failed == 0))
