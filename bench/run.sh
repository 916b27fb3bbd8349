#!/usr/bin/env bash
# Runs each workload beside its yardstick, interleaved, and prints a table of
# median ratios against the targets. Usage: bench/run.sh [RUNS [PIPE_PAIRS]]   (defaults 11 and 15)
# Needs: cmake, Google Benchmark (libbenchmark-dev), seq, yes, pv, GNU time.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-11}
[ "$runs" -ge 5 ] || { echo "at least 5 runs" >&2; exit 2; }
pairs=${2:-15}
[ "$pairs" -ge 10 ] || { echo "at least 10 pairs" >&2; exit 2; }

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVOZAD_BENCH=ON -DVOZAD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
vz=build-bench/vozad
yard=build-bench/printf_walk

# Seconds one command takes, as a decimal. eval and bash's own clock rather than
# bash -c and date: their start-up would count against both sides alike and
# hide the faster one's time.
seconds() {
    local t0 t1
    t0=$EPOCHREALTIME
    eval "$1"
    t1=$EPOCHREALTIME
    echo "$t1 - $t0" | bc
}
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# Times A and B n times each, alternating; prints "median_a median_b".
side_by_side() {
    local a=$1 b=$2 n=$3 i ta=() tb=()
    for ((i = 0; i < n; i++)); do
        ta+=("$(seconds "$a")")
        tb+=("$(seconds "$b")")
    done
    echo "$(printf '%s\n' "${ta[@]}" | median) $(printf '%s\n' "${tb[@]}" | median)"
}

same_bytes() { cmp -s <(bash -c "$1") <(bash -c "$2") && echo yes || echo NO; }

rows=()
# row NAME VOZAD YARDSTICK RUNS KIND TARGET IDENTICAL
#   KIND faster: ratio = yardstick time / vozad time, must be >= TARGET
#   KIND slower: ratio = vozad time / yardstick time, must be <= TARGET
row() {
    local name=$1 a=$2 b=$3 n=$4 kind=$5 target=$6 identical=$7 ma mb ratio ok
    read -r ma mb < <(side_by_side "$a" "$b" "$n")
    if [ "$kind" = faster ]; then
        ratio=$(echo "scale=2; $mb / $ma" | bc)
        ok=$(echo "$ratio >= $target" | bc)
        target=">= ${target}x"
    else
        ratio=$(echo "scale=2; $ma / $mb" | bc)
        ok=$(echo "$ratio <= $target" | bc)
        target="<= ${target}x"
    fi
    rows+=("$(printf '| %s | %ss | %ss | %sx | %s | %s | %s |' "$name" "$ma" "$mb" "$ratio" "$target" \
        "$identical" "$([ "$ok" = 1 ] && echo met || echo MISSED)")")
}

row "vozad 10.0.0.0/8 vs printf walk" \
    "$vz 10.0.0.0/8 >/dev/null" "$yard 10.0.0.0 10.255.255.255 >/dev/null" "$runs" faster 100 \
    "$(same_bytes "$vz 10.0.0.0/8" "$yard 10.0.0.0 10.255.255.255")"
row "vozad -f dec 0.0.0.0 3.255.255.255 vs seq" \
    "$vz -f dec 0.0.0.0 3.255.255.255 >/dev/null" "seq 0 67108863 >/dev/null" "$runs" faster 5 \
    "$(same_bytes "$vz -f dec 0.0.0.0 3.255.255.255" "seq 0 67108863")"
row "vozad -f hex 0.0.0.0 3.255.255.255 vs printf %lx walk" \
    "$vz -f hex 0.0.0.0 3.255.255.255 >/dev/null" "$yard 0.0.0.0 3.255.255.255 1 hex >/dev/null" \
    "$runs" faster 50 \
    "$(same_bytes "$vz -f hex 0.0.0.0 3.255.255.255" "$yard 0.0.0.0 3.255.255.255 1 hex")"
row "vozad -i 3 0.0.0.0/6 vs printf walk, step 3" \
    "$vz -i 3 0.0.0.0/6 >/dev/null" "$yard 0.0.0.0 3.255.255.255 3 >/dev/null" "$runs" faster 100 \
    "$(same_bytes "$vz -i 3 0.0.0.0/6" "$yard 0.0.0.0 3.255.255.255 3")"
row "vozad -e ...5,77,200 10.0.0.0/8 vs vozad 10.0.0.0/8" \
    "$vz -e ...5,77,200 10.0.0.0/8 >/dev/null" "$vz 10.0.0.0/8 >/dev/null" "$runs" slower 1.5 \
    "$(same_bytes "$vz -e ...5,77,200 10.0.0.0/8" "$vz 10.0.0.0/8 | grep -Ev '\\.(5|77|200)\$'")"
bytes=$($vz 0.0.0.0/6 | wc -c)
row "vozad 0.0.0.0/6 \\| pv vs yes \\| pv, same bytes" \
    "$vz 0.0.0.0/6 | pv -q >/dev/null" "yes | pv -q -S -s $bytes >/dev/null" "$pairs" faster 0.95 "-"

rss=$(/usr/bin/time -f %M "$vz" 0.0.0.0/4 2>&1 >/dev/null)
rss_ok=$([ "$rss" -le 4096 ] && echo met || echo MISSED)

echo "Medians of $runs interleaved runs ($pairs pairs for the pipe row); ratio > 1 means vozad is faster,"
echo "except in the -e row, where it is vozad -e's time over vozad's."
echo
echo "| workload | vozad | yardstick | ratio | target | identical output | |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
echo "| vozad 0.0.0.0/4 >/dev/null, peak RSS | ${rss} KiB | - | - | <= 4096 KiB | - | $rss_ok |"
if command -v valgrind >/dev/null; then
    small=$(valgrind "$vz" 10.0.0.0/24 2>&1 >/dev/null | grep -o '[0-9,]* allocs' | head -1)
    large=$(valgrind "$vz" 10.0.0.0/14 2>&1 >/dev/null | grep -o '[0-9,]* allocs' | head -1)
    echo
    echo "Heap allocations (valgrind): a /24 makes $small, a /14 makes $large."
fi
