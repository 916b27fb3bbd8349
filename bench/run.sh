#!/usr/bin/env bash
# Runs each workload beside its yardstick, interleaved, and prints a table of
# each side's best time and their ratio against the target.
# Usage: bench/run.sh [-n RUNS] [--chart] [ROW...]
#   RUNS     runs per side (default 9, at least 9; the output rows take 3x)
#   --chart  redraw bench/peers.svg from the peer rows
#   ROW      only these rows (bench/run.sh --list names them); all by default
# VOZAD=PATH times that binary instead of this tree's Release build.
# Needs: cmake, Google Benchmark (libbenchmark-dev), bc, seq, pv and GNU time;
# the peer rows run where the peer (iprange, masscan, nmap) is installed, in
# its list mode only, and are skipped, with a note, where it is not.
set -euo pipefail
cd "$(dirname "$0")/.."
all_rows=(walk dec hex step exclude dot-floor hex-floor dec-floor file shm pipe iprange masscan nmap rss
    set-walk set-count cidrs-iprange read-iprange nmap-list set-rss
    shuffle-masscan shuffle-step shard sample shuffle-rss shuffle-excluded shuffle-space shuffle-list-rss
    v6-shuffle v6-shuffle-masscan v6-shuffle-excluded v6-sample
    v6-floor v6-wc v6-file v6-masscan v6-nmap v6-python v6-count v6-cidrs v6-read read-v4 v6-rss)
runs=9 chart=0 wanted=()
while [ $# -gt 0 ]; do
    case $1 in
        -n) runs=$2; shift 2 ;;
        --chart) chart=1; shift ;;
        --list) printf '%s\n' "${all_rows[@]}"; exit 0 ;;
        -*) echo "usage: bench/run.sh [-n RUNS] [--chart] [ROW...]" >&2; exit 2 ;;
        *) wanted+=("$1"); shift ;;
    esac
done
[ "$runs" -ge 9 ] || { echo "at least 9 runs" >&2; exit 2; }
[ ${#wanted[@]} -gt 0 ] || wanted=("${all_rows[@]}")
for w in "${wanted[@]}"; do
    [[ " ${all_rows[*]} " == *" $w "* ]] || { echo "no row '$w' (rows: ${all_rows[*]})" >&2; exit 2; }
done
for tool in bc seq pv /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "bench/run.sh needs $tool" >&2; exit 2; }
done
wants() { [[ " ${wanted[*]} " == *" $1 "* ]]; }
skipped=()
# A peer row runs only where its peer is installed.
peer_here() {
    wants "$1" || return 1
    command -v "$1" >/dev/null && return 0
    skipped+=("$1 (not installed)")
    return 1
}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVOZAD_BENCH=ON -DVOZAD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
vz=${VOZAD:-build-bench/vozad}
yard=build-bench/printf_walk
producer=build-bench/write_limit
floor=build-bench/memcpy_floor
# Both sides of a row run on the same cores: the last one for a lone
# process, the last two for a pipe's two ends.
last_core=$(($(nproc) - 1))
one_core="taskset -c $last_core"
two_cores="taskset -c $((last_core > 0 ? last_core - 1 : 0)),$last_core"
disk_file=build-bench/out.bench   # on the work tree's filesystem
shm_file=/dev/shm/vozad.bench
trap 'rm -f "$disk_file" "$shm_file"' EXIT

# Seconds one command takes. eval and bash's own clock rather than bash -c and
# date: their start-up would count against both sides alike.
seconds() {
    local t0 t1
    t0=$EPOCHREALTIME
    eval "$1"
    t1=$EPOCHREALTIME
    echo "$t1 - $t0" | bc
}
least() { sort -g | head -1; }

# Times A and B n times each, alternating, running PREP untimed before each;
# prints each side's best time. Other load on a shared machine only adds time.
side_by_side() {
    local a=$1 b=$2 n=$3 prep=${4:-:} i ta=() tb=()
    for ((i = 0; i < n; i++)); do
        eval "$prep"
        ta+=("$(seconds "$a")")
        eval "$prep"
        tb+=("$(seconds "$b")")
    done
    echo "$(printf '%s\n' "${ta[@]}" | least) $(printf '%s\n' "${tb[@]}" | least)"
}

same_bytes() { cmp -s <(bash -c "$1") <(bash -c "$2") && echo yes || echo NO; }
same_text() { [ "$1" = "$2" ] && echo "yes ($1)" || echo "NO ($1 vs $2)"; }

rows=()
peer_bars=()
# row NAME VOZAD YARDSTICK KIND TARGET IDENTICAL [PREP [RUNS]]
#   KIND faster: ratio = yardstick time / vozad time, must be >= TARGET
#   KIND slower: ratio = vozad time / yardstick time, must be <= TARGET
row() {
    local name=$1 a=$2 b=$3 kind=$4 target=$5 identical=$6 prep=${7:-:} n=${8:-$runs} ta tb ratio ok
    read -r ta tb < <(side_by_side "$a" "$b" "$n" "$prep")
    if [ "$kind" = faster ]; then
        ratio=$(echo "scale=2; $tb / $ta" | bc)
        ok=$(echo "$ratio >= $target" | bc)
        target=">= ${target}x"
    else
        ratio=$(echo "scale=2; $ta / $tb" | bc)
        ok=$(echo "$ratio <= $target" | bc)
        target="<= ${target}x"
    fi
    rows+=("$(printf '| %s | %ss | %ss | %sx | %s | %s | %s |' "$name" "$ta" "$tb" "$ratio" \
        "$target" "$identical" "$([ "$ok" = 1 ] && echo met || echo MISSED)")")
    last_times="$ta $tb"
}

if wants walk; then
    row "vozad 10.0.0.0/8 vs printf walk" \
        "$vz 10.0.0.0/8 >/dev/null" "$yard 10.0.0.0 10.255.255.255 >/dev/null" faster 100 \
        "$(same_bytes "$vz 10.0.0.0/8" "$yard 10.0.0.0 10.255.255.255")"
fi
if wants dec; then
    row "vozad -f dec 0.0.0.0 3.255.255.255 vs seq" \
        "$vz -f dec 0.0.0.0 3.255.255.255 >/dev/null" "seq 0 67108863 >/dev/null" faster 5 \
        "$(same_bytes "$vz -f dec 0.0.0.0 3.255.255.255" "seq 0 67108863")"
fi
if wants hex; then
    row "vozad -f hex 0.0.0.0 3.255.255.255 vs printf %lx walk" \
        "$vz -f hex 0.0.0.0 3.255.255.255 >/dev/null" "$yard 0.0.0.0 3.255.255.255 1 hex >/dev/null" \
        faster 50 "$(same_bytes "$vz -f hex 0.0.0.0 3.255.255.255" "$yard 0.0.0.0 3.255.255.255 1 hex")"
fi
if wants step; then
    row "vozad -i 3 0.0.0.0/6 vs printf walk, step 3" \
        "$vz -i 3 0.0.0.0/6 >/dev/null" "$yard 0.0.0.0 3.255.255.255 3 >/dev/null" faster 100 \
        "$(same_bytes "$vz -i 3 0.0.0.0/6" "$yard 0.0.0.0 3.255.255.255 3")"
fi
if wants exclude; then
    row "vozad -e ...5,77,200 10.0.0.0/8 vs vozad 10.0.0.0/8" \
        "$one_core $vz -e ...5,77,200 10.0.0.0/8 >/dev/null" "$one_core $vz 10.0.0.0/8 >/dev/null" \
        slower 1.3 \
        "$(same_bytes "$vz -e ...5,77,200 10.0.0.0/8" "$vz 10.0.0.0/8 | grep -Ev '\\.(5|77|200)\$'")"
fi

# Rendering against its floor: the same bytes copied from one constant image
# through the same output buffer into /dev/null, on one core. KIND slower:
# vozad's time over the floor's.
floor_row() {
    local name=$1 args=$2 target=${3:-1.6}
    local n
    # shellcheck disable=SC2086 # args is several words
    n=$($vz $args | wc -c)
    row "vozad $args >/dev/null vs memcpy floor, $name" \
        "$one_core $vz $args >/dev/null" "$one_core $floor $n >/dev/null" slower "$target" "-"
}
wants dot-floor && floor_row dotted "0.0.0.0/6"
wants hex-floor && floor_row hex "-f hex 0.0.0.0 3.255.255.255"
wants dec-floor && floor_row dec "-f dec 0.0.0.0 3.255.255.255"

# Where a pipe's two ends land on the cores makes a run fast or slow, for
# either side alike: the output rows take three times the runs. The producer
# writes in the pieces vozad's own probe picks for the same descriptor.
out_runs=$((runs * 3))
bytes=$($vz 0.0.0.0/6 | wc -c)
if wants file; then
    "$vz" 0.0.0.0/6 >"$disk_file"
    "$vz" 0.0.0.0/6 | cmp -s - "$disk_file" && into_file=yes || into_file=NO
    row "vozad 0.0.0.0/6 > FILE (work tree) vs write_limit, the same write size" \
        "$vz 0.0.0.0/6 >$disk_file" "$producer $bytes >$disk_file" faster 0.80 "$into_file" \
        "rm -f $disk_file" "$out_runs"
fi
if wants shm; then
    row "vozad 0.0.0.0/6 > FILE (/dev/shm) vs write_limit, the same write size" \
        "$vz 0.0.0.0/6 >$shm_file" "$producer $bytes >$shm_file" faster 0.75 "-" \
        "rm -f $shm_file" "$out_runs"
fi
if wants pipe; then
    row "vozad 0.0.0.0/6 \\| pv vs write_limit, the same write size \\| pv, two cores" \
        "$two_cores sh -c '$vz 0.0.0.0/6 | pv -q >/dev/null'" \
        "$two_cores sh -c '$producer $bytes | pv -q >/dev/null'" faster 0.90 "-" : "$out_runs"
fi

# The peers, in their list modes only: nothing is sent anywhere.
count=$($vz 10.0.0.0/8 | wc -l)
if peer_here iprange; then
    row "vozad 10.0.0.0/8 \\| wc -l vs iprange -1" \
        "$vz 10.0.0.0/8 | wc -l >/dev/null" "echo 10.0.0.0/8 | iprange -1 | wc -l >/dev/null" \
        faster 10 "$(same_bytes "$vz 10.0.0.0/8" "echo 10.0.0.0/8 | iprange -1")"
    peer_bars+=("iprange -1, 10.0.0.0/8 $last_times")
fi
if peer_here masscan; then
    row "vozad 10.0.0.0/8 \\| wc -l vs masscan -sL" \
        "$vz 10.0.0.0/8 | wc -l >/dev/null" "masscan -sL 10.0.0.0/8 2>/dev/null | wc -l >/dev/null" \
        faster 10 "$(same_text "$count" "$(masscan -sL 10.0.0.0/8 2>/dev/null | wc -l)") lines"
    peer_bars+=("masscan -sL, 10.0.0.0/8 $last_times")
fi
if peer_here nmap; then
    row "vozad 10.0.0.0/16 \\| wc -l vs nmap -sL -n" \
        "$vz 10.0.0.0/16 | wc -l >/dev/null" "nmap -sL -n 10.0.0.0/16 | wc -l >/dev/null" \
        faster 10 "$(same_text 65536 "$(nmap -sL -n 10.0.0.0/16 | grep -c 'scan report')") lines"
    peer_bars+=("nmap -sL -n, 10.0.0.0/16 $last_times")
fi

# Target files, made once with a fixed seed (awk: any machine has it).
targets_dir=build-bench/targets
make_targets() {  # NAME COUNT AWK-EXPRESSION-PER-LINE
    [ -s "$targets_dir/$1" ] && return
    mkdir -p "$targets_dir"
    awk -v n="$2" "BEGIN { srand(20261224); for (i = 0; i < n; i++) print $3 }" >"$targets_dir/$1"
}
octet='int(rand() * 256)'
if wants set-walk; then
    # 10,000 random /24s and /28s inside 10.0.0.0/8: per written byte against a plain /8.
    make_targets excl10k 10000 "\"10.\" $octet \".\" $octet \".\" (i % 2 ? \"0/24\" : 16 * int(rand() * 16) \"/28\")"
    set_bytes=$($vz --exclude-file $targets_dir/excl10k 10.0.0.0/8 | wc -c)
    plain_bytes=$($vz 10.0.0.0/8 | wc -c)
    read -r ta tb < <(side_by_side "$one_core $vz --exclude-file $targets_dir/excl10k 10.0.0.0/8 >/dev/null" \
        "$one_core $vz 10.0.0.0/8 >/dev/null" "$runs")
    ratio=$(echo "scale=3; ($ta * $plain_bytes) / ($tb * $set_bytes)" | bc)
    ok=$(echo "$ratio <= 1.2" | bc)
    rows+=("| vozad --exclude-file (10,000 /24s and /28s) 10.0.0.0/8 vs vozad 10.0.0.0/8, per byte | ${ta}s | ${tb}s | ${ratio}x | <= 1.2x | $(same_bytes "$vz --exclude-file $targets_dir/excl10k 10.0.0.0/8 | wc -l" "$vz --count --exclude-file $targets_dir/excl10k 10.0.0.0/8") | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if wants set-count; then
    # 100,000 excludes over the whole space: counted by runs against listed.
    make_targets excl100k 100000 "$octet \".\" $octet \".\" $octet \".0/24\""
    row "vozad --count --exclude-file (100,000) 0.0.0.0/0 vs listing it" \
        "$vz --count --exclude-file $targets_dir/excl100k 0.0.0.0/0 >/dev/null" \
        "$vz --exclude-file $targets_dir/excl100k 0.0.0.0/0 >/dev/null" faster 100 "-" : 3
fi
# 1,000,000 random /24 and /32 targets.
if wants cidrs-iprange || wants read-iprange || wants set-rss; then
    make_targets mixed1m 1000000 "$octet \".\" $octet \".\" $octet \".\" (i % 2 ? \"0/24\" : $octet)"
fi
# A peer row runs where its peer is installed.
peer_for() {
    wants "$1" || return 1
    command -v "$2" >/dev/null && return 0
    skipped+=("$1 ($2 not installed)")
    return 1
}
if peer_for cidrs-iprange iprange; then
    # iprange writes a /32 as the bare address.
    row "vozad --cidrs --include-file (1,000,000 /24s and /32s) vs iprange" \
        "$vz --cidrs --include-file $targets_dir/mixed1m >/dev/null" \
        "iprange $targets_dir/mixed1m >/dev/null" faster 5 \
        "$(same_bytes "$vz --cidrs --include-file $targets_dir/mixed1m" "iprange $targets_dir/mixed1m | sed '/\//!s/\$/\/32/'")"
fi
if peer_for read-iprange iprange; then
    row "vozad --count --include-file (1,000,000 targets) vs iprange, its merge mode" \
        "$vz --count --include-file $targets_dir/mixed1m >/dev/null" \
        "iprange $targets_dir/mixed1m >/dev/null" faster 5 \
        "$(same_text "$($vz --count --include-file $targets_dir/mixed1m)" "$(iprange -C $targets_dir/mixed1m | cut -d, -f2)") addresses"
fi
if peer_for nmap-list nmap; then
    make_targets addr100k 100000 "\"10.\" $octet \".\" $octet \".\" $octet"
    sort -u -t. -k1,1n -k2,2n -k3,3n -k4,4n "$targets_dir/addr100k" >"$targets_dir/addr100k.sorted"
    row "vozad --include-file (100,000 addresses) vs nmap -sL -n -iL" \
        "$vz --include-file $targets_dir/addr100k >/dev/null" \
        "nmap -sL -n -iL $targets_dir/addr100k >/dev/null" faster 50 \
        "$(same_bytes "$vz --include-file $targets_dir/addr100k" "nmap -sL -n -iL $targets_dir/addr100k | sed -n 's/^Nmap scan report for //p' | sort -u -t. -k1,1n -k2,2n -k3,3n -k4,4n")"
fi
if wants set-rss; then
    merged=$($vz --cidrs --include-file $targets_dir/mixed1m | wc -l)
    runs_left=$($vz --ranges --include-file $targets_dir/mixed1m | wc -l)
    allowed=$((4096 + runs_left * 32 / 1024))
    rss=$(/usr/bin/time -f %M "$vz" --count --include-file $targets_dir/mixed1m 2>&1 >/dev/null)
    rows+=("| vozad --count --include-file (1,000,000 targets, $runs_left runs, $merged blocks), peak RSS | ${rss} KiB | - | - | <= $allowed KiB | - | $([ "$rss" -le "$allowed" ] && echo met || echo MISSED) |")
fi

# Shuffled lists. The same addresses, in any order: their count and sum.
addresses_of() { bash -c "$1" | awk -F. '{ n++; s += ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) } END { print n, s }'; }
if peer_for shuffle-masscan masscan; then
    row "vozad --shuffle --seed 1 10.0.0.0/8 vs masscan -sL --seed 1" \
        "$one_core $vz --shuffle --seed 1 10.0.0.0/8 >/dev/null" \
        "$one_core masscan -sL --seed 1 10.0.0.0/8 >/dev/null 2>&1" faster 80 \
        "$(same_text "$(addresses_of "$vz --shuffle --seed 1 10.0.0.0/8")" "$(addresses_of "masscan -sL --seed 1 10.0.0.0/8 2>/dev/null")") addresses" : 3
fi
if wants shuffle-step; then
    # Per written address, against the ordered walk's per-address path.
    read -r ta tb < <(side_by_side "$one_core $vz --shuffle --seed 1 10.0.0.0/8 >/dev/null" \
        "$one_core $vz -i 3 0.0.0.0/6 >/dev/null" "$runs")
    ratio=$(echo "scale=2; ($ta * 22369622) / ($tb * 16777216)" | bc)
    ok=$(echo "$ratio <= 2" | bc)
    rows+=("| vozad --shuffle 10.0.0.0/8 vs vozad -i 3 0.0.0.0/6, per address, one core | ${ta}s | ${tb}s | ${ratio}x | <= 2x | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if wants shard; then
    # In the process (bench/share_time.cc): start-up, the same for both,
    # would hide what the shard itself costs.
    read -r ta tb < <($one_core build-bench/share_time "$runs")
    ratio=$(echo "scale=2; $tb / $ta" | bc)
    ok=$(echo "$ratio >= 30" | bc)
    rows+=("| --shuffle --seed 1 --shard 1/64 0.0.0.0/4 vs the whole /4 shuffled, in the process | ${ta}s | ${tb}s | ${ratio}x | >= 30x | $(same_text "$($vz --count --shuffle --seed 1 --shard 1/64 0.0.0.0/4)" 4194304) addresses | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if wants sample; then
    # What a sample of 1000 adds to start-up, which a /30 stands for.
    read -r ta tb < <(side_by_side "$one_core $vz --shuffle --limit 1000 0.0.0.0/0 >/dev/null" \
        "$one_core $vz 10.0.0.0/30 >/dev/null" "$runs")
    extra=$(echo "scale=4; ($ta - $tb) * 1000" | bc)
    ok=$(echo "$extra <= 2" | bc)
    rows+=("| vozad --shuffle --limit 1000 0.0.0.0/0 over start-up (vozad 10.0.0.0/30) | ${ta}s | ${tb}s | +${extra} ms | <= +2 ms | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if wants shuffle-rss; then
    rss=$(/usr/bin/time -f %M "$vz" --shuffle 10.0.0.0/8 2>&1 >/dev/null)
    rows+=("| vozad --shuffle 10.0.0.0/8 >/dev/null, peak RSS | ${rss} KiB | - | - | <= 4096 KiB | - | $([ "$rss" -le 4096 ] && echo met || echo MISSED) |")
fi
if wants shuffle-excluded; then
    # 10,000 and 100,000 random /28s out of the /8: the same /8 shuffled alone.
    for n in 10000 100000; do
        make_targets "x28_$n" "$n" "\"10.\" $octet \".\" $octet \".\" 16 * int(rand() * 16) \"/28\""
        row "vozad --shuffle --exclude-file ($n /28s) 10.0.0.0/8 vs the /8 shuffled alone" \
            "$one_core $vz --shuffle --seed 1 --exclude-file $targets_dir/x28_$n 10.0.0.0/8 >/dev/null" \
            "$one_core $vz --shuffle --seed 1 10.0.0.0/8 >/dev/null" slower 1.5 \
            "$(same_text "$($vz --shuffle --seed 1 --exclude-file $targets_dir/x28_$n 10.0.0.0/8 | sort | md5sum)" "$($vz --exclude-file $targets_dir/x28_$n 10.0.0.0/8 | sort | md5sum)")"
    done
fi
if wants shuffle-space; then
    # The whole space less 1,000,000 random /32s, /28s and /24s, against the
    # whole space alone: minutes a run, so three.
    make_targets x1m 1000000 "$octet \".\" $octet \".\" $octet \".\" (i % 4 == 0 ? \"0/24\" : i % 4 == 1 ? 16 * int(rand() * 16) \"/28\" : $octet)"
    row "vozad --shuffle --exclude-file (1,000,000) 0.0.0.0/0 vs 0.0.0.0/0 shuffled alone" \
        "$one_core $vz --shuffle --seed 1 --exclude-file $targets_dir/x1m 0.0.0.0/0 >/dev/null" \
        "$one_core $vz --shuffle --seed 1 0.0.0.0/0 >/dev/null" slower 2 "-" : 3
fi
if wants shuffle-list-rss; then
    # A 1 GB list of 72,000,000 random addresses (vozad's own sample of the
    # space), shuffled and in order: peak RSS.
    [ -s "$targets_dir/a72m" ] || { mkdir -p "$targets_dir"; "$vz" --shuffle --seed 7 --limit 72000000 0.0.0.0/0 >"$targets_dir/a72m"; }
    ordered=$(/usr/bin/time -f %M "$vz" --include-file $targets_dir/a72m 2>&1 >/dev/null)
    shuffled=$(/usr/bin/time -f %M "$vz" --shuffle --seed 1 --include-file $targets_dir/a72m 2>&1 >/dev/null)
    ratio=$(echo "scale=2; $shuffled / $ordered" | bc)
    ok=$(echo "$ratio <= 1.25" | bc)
    rows+=("| vozad --shuffle --include-file (72,000,000 addresses, 1 GB) vs in order, peak RSS | ${shuffled} KiB | ${ordered} KiB | ${ratio}x | <= 1.25x | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
# IPv6 shuffles: the /104 against the IPv4 /8 (as many addresses) and masscan.
if wants v6-shuffle; then
    row "vozad --shuffle 2001:db8::/104 vs vozad --shuffle 10.0.0.0/8, as many addresses, one core" \
        "$one_core $vz --shuffle --seed 1 2001:db8::/104 >/dev/null" \
        "$one_core $vz --shuffle --seed 1 10.0.0.0/8 >/dev/null" slower 2 "-"
fi
if peer_for v6-shuffle-masscan masscan; then
    row "vozad --shuffle --seed 1 2001:db8::/104 vs masscan -sL --seed 1" \
        "$one_core $vz --shuffle --seed 1 2001:db8::/104 >/dev/null" \
        "$one_core masscan -sL --seed 1 2001:db8::/104 >/dev/null 2>&1" faster 20 \
        "$(same_text "$($vz --shuffle --seed 1 2001:db8::/104 | sort -u | wc -l)" "$(masscan -sL --seed 1 2001:db8::/104 2>/dev/null | sort -u | wc -l)") distinct lines" : 3
fi
if wants v6-shuffle-excluded; then
    # 10,000 random /124s out of the /104, as the IPv4 row takes /28s out of its /8.
    make_targets x124_10000 10000 "\"2001:db8::\" sprintf(\"%x\", int(rand() * 256)) \":\" sprintf(\"%x\", 16 * int(rand() * 4096)) \"/124\""
    row "vozad --shuffle --exclude-file (10000 /124s) 2001:db8::/104 vs the /104 shuffled alone" \
        "$one_core $vz --shuffle --seed 1 --exclude-file $targets_dir/x124_10000 2001:db8::/104 >/dev/null" \
        "$one_core $vz --shuffle --seed 1 2001:db8::/104 >/dev/null" slower 1.5 \
        "$(same_text "$($vz --shuffle --seed 1 --exclude-file $targets_dir/x124_10000 2001:db8::/104 | sort | md5sum)" "$($vz --exclude-file $targets_dir/x124_10000 2001:db8::/104 | sort | md5sum)")"
fi
if wants v6-sample; then
    read -r ta tb < <(side_by_side "$one_core $vz --shuffle --limit 1000000 ::/0 >/dev/null" : "$runs")
    rss=$(/usr/bin/time -f %M "$vz" --shuffle --limit 1000000 ::/0 2>&1 >/dev/null)
    ok=$(echo "$ta <= 0.1 && $rss <= 4096" | bc)
    rows+=("| vozad --shuffle --limit 1000000 ::/0 >/dev/null, time and peak RSS | ${ta}s | - | ${rss} KiB | <= 0.1s, <= 4096 KiB | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi

if wants rss; then
    rss=$(/usr/bin/time -f %M "$vz" 0.0.0.0/4 2>&1 >/dev/null)
    rows+=("| vozad 0.0.0.0/4 >/dev/null, peak RSS | ${rss} KiB | - | - | <= 4096 KiB | - | $([ "$rss" -le 4096 ] && echo met || echo MISSED) |")
    rss=$(/usr/bin/time -f %M "$vz" 0.0.0.0/4 2>&1 >"$disk_file")
    rm -f "$disk_file"
    rows+=("| vozad 0.0.0.0/4 > FILE, peak RSS | ${rss} KiB | - | - | <= 4096 KiB | - | $([ "$rss" -le 4096 ] && echo met || echo MISSED) |")
fi

# IPv6. The /104's text in every rendering against the floor of its bytes.
v6=2001:db8::/104
if wants v6-floor; then
    floor_row "IPv6 RFC 5952" "$v6" 1.5
    floor_row "IPv6 expanded" "--expanded $v6" 1.5
    floor_row "IPv6 hex" "-f hex $v6" 1.5
    floor_row "IPv6 dec" "-f dec $v6" 1.5
    floor_row "IPv6 reverse" "--reverse $v6" 1.5
fi
v6_bytes=$($vz $v6 | wc -c)
if wants v6-wc; then
    row "vozad $v6 \\| wc -l vs memcpy floor \\| wc -l, two cores" \
        "$two_cores sh -c '$vz $v6 | wc -l >/dev/null'" \
        "$two_cores sh -c '$floor $v6_bytes | wc -l >/dev/null'" slower 1.3 "-" : "$out_runs"
fi
if wants v6-file; then
    row "vozad $v6 > FILE (work tree) vs write_limit, the same write size" \
        "$vz $v6 >$disk_file" "$producer $v6_bytes >$disk_file" faster 0.80 "-" \
        "rm -f $disk_file" "$out_runs"
fi
# The peers' IPv6 lists: masscan the /104, nmap and Python a /112 (theirs take
# minutes for the /104), each against vozad on the same range.
if peer_for v6-masscan masscan; then
    row "vozad $v6 \\| wc -l vs masscan -sL" \
        "$vz $v6 | wc -l >/dev/null" "masscan -sL $v6 2>/dev/null | wc -l >/dev/null" faster 20 \
        "$(same_text "$($vz --count $v6)" "$(masscan -sL $v6 2>/dev/null | wc -l)") lines" : 3
    peer_bars+=("masscan -sL, $v6 $last_times")
fi
v6_small=2001:db8::/112
if peer_for v6-nmap nmap; then
    row "vozad $v6_small \\| wc -l vs nmap -6 -sL -n" \
        "$vz $v6_small | wc -l >/dev/null" "nmap -6 -sL -n $v6_small | wc -l >/dev/null" faster 50 \
        "$(same_text 65536 "$(nmap -6 -sL -n $v6_small | grep -c 'scan report')") lines" : 3
fi
py_list="import ipaddress, sys; sys.stdout.write(''.join(str(a) + '\\n' for a in ipaddress.ip_network('$v6_small')))"
if peer_for v6-python python3; then
    row "vozad $v6_small \\| wc -l vs Python's ipaddress" \
        "$vz $v6_small | wc -l >/dev/null" "python3 -c \"$py_list\" | wc -l >/dev/null" faster 50 \
        "$(same_bytes "$vz $v6_small" "python3 -c \"$py_list\"")" : 3
fi
hex16='sprintf("%x", int(rand() * 65536))'
if wants v6-count; then
    # ::/0 less 100,000 random /48s and /64s: an absolute target, 50 ms.
    make_targets ex6_100k 100000 "\"2001:db8:\" $hex16 (i % 2 ? \":\" $hex16 \"::/64\" : \"::/48\")"
    read -r ta tb < <(side_by_side "$vz --count --exclude-file $targets_dir/ex6_100k ::/0 >/dev/null" \
        "$vz --count ::/0 >/dev/null" "$runs")
    ok=$(echo "$ta <= 0.050" | bc)
    rows+=("| vozad --count --exclude-file (100,000 /48s and /64s) ::/0, against start-up (--count ::/0) | ${ta}s | ${tb}s | - | <= 0.050s | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if peer_for v6-cidrs perl && perl -MNet::CIDR::Lite -e 1 2>/dev/null; then
    for n in 100000 1000000; do
        make_targets "c6_$n" "$n" "\"2001:db8:\" sprintf(\"%x\", int(rand() * 16)) \":\" $hex16 (i % 2 ? \"::/64\" : \":\" $hex16 \":\" $hex16 \":\" $hex16 \":\" $hex16 \"/128\")"
        lite="perl -MNet::CIDR::Lite -e '\$c = Net::CIDR::Lite->new; while (<>) { chomp; \$c->add_any(\$_) } print \"\$_\\n\" for \$c->list' $targets_dir/c6_$n"
        # The same blocks: Lite's, read back, give vozad's list, line for line.
        same=$(same_bytes "$lite | $vz --cidrs --include-file -" "$vz --cidrs --include-file $targets_dir/c6_$n")
        [ "$(bash -c "$lite" | wc -l)" = "$($vz --cidrs --include-file $targets_dir/c6_$n | wc -l)" ] || same=NO
        row "vozad --cidrs --include-file ($n /64s and /128s) vs Net::CIDR::Lite" \
            "$vz --cidrs --include-file $targets_dir/c6_$n >/dev/null" "$lite >/dev/null" faster 30 \
            "$same" : 3
    done
fi
if wants v6-read; then
    # Plain IPv6 lines read at 0.5 GB/s or more.
    make_targets a6_1m 1000000 "\"2001:db8:\" $hex16 \":\" $hex16 \":\" $hex16 \":\" $hex16 \":\" $hex16 \":\" $hex16"
    size=$(wc -c <"$targets_dir/a6_1m")
    read -r ta tb < <(side_by_side "$one_core $vz --count --include-file $targets_dir/a6_1m >/dev/null" \
        "$one_core $vz --count ::/0 >/dev/null" "$runs")
    rate=$(echo "scale=2; $size / ($ta - $tb) / 1000000000" | bc)
    ok=$(echo "$rate >= 0.5" | bc)
    rows+=("| vozad --count --include-file (1,000,000 IPv6 addresses, $size bytes), less start-up | ${ta}s | ${tb}s | ${rate} GB/s | >= 0.5 GB/s | - | $([ "$ok" = 1 ] && echo met || echo MISSED) |")
fi
if wants read-v4 && [ -n "${VOZAD_BEFORE:-}" ]; then
    # Against an earlier build (VOZAD_BEFORE=PATH, 1.5.0's): plain IPv4 lines.
    make_targets a4_1m 1000000 "$octet \".\" $octet \".\" $octet \".\" $octet"
    row "vozad --count --include-file (1,000,000 IPv4 addresses) vs $VOZAD_BEFORE" \
        "$one_core $vz --count --include-file $targets_dir/a4_1m >/dev/null" \
        "$one_core $VOZAD_BEFORE --count --include-file $targets_dir/a4_1m >/dev/null" faster 3 \
        "$(same_bytes "$vz --count --include-file $targets_dir/a4_1m" "$VOZAD_BEFORE --count --include-file $targets_dir/a4_1m")"
elif wants read-v4; then
    skipped+=("read-v4 (VOZAD_BEFORE not set)")
fi
if wants v6-rss; then
    rss=$(/usr/bin/time -f %M "$vz" 2001:db8::/112 2>&1 >/dev/null)
    rows+=("| vozad 2001:db8::/112 >/dev/null, peak RSS | ${rss} KiB | - | - | <= 4096 KiB | - | $([ "$rss" -le 4096 ] && echo met || echo MISSED) |")
    make_targets "c6_1000000" 1000000 "\"2001:db8:\" sprintf(\"%x\", int(rand() * 16)) \":\" $hex16 (i % 2 ? \"::/64\" : \":\" $hex16 \":\" $hex16 \":\" $hex16 \":\" $hex16 \"/128\")"
    runs6=$($vz --ranges --include-file $targets_dir/c6_1000000 | wc -l)
    base=$(/usr/bin/time -f %M "$vz" --count ::/0 2>&1 >/dev/null)
    rss=$(/usr/bin/time -f %M "$vz" --count --include-file $targets_dir/c6_1000000 2>&1 >/dev/null)
    per=$(((rss - base) * 1024 / runs6))
    rows+=("| vozad --count --include-file (1,000,000 IPv6 targets, $runs6 runs), peak RSS over start-up, per run | ${per} B | - | - | <= 48 B | - | $([ "$per" -le 48 ] && echo met || echo MISSED) |")
fi

echo "Best of $runs interleaved runs each, $out_runs for the output rows, which compare byte rates of"
echo "the same bytes. A ratio over 1 means vozad is faster, except in the -e and floor rows (targets <=):"
echo "there it is vozad's time over the other side's."
echo
echo "| workload | vozad | yardstick | ratio | target | identical output | |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
[ ${#skipped[@]} -eq 0 ] || { echo; echo "Skipped: ${skipped[*]}."; }
if wants rss && command -v valgrind >/dev/null; then
    small=$(valgrind "$vz" 10.0.0.0/24 2>&1 >/dev/null | grep -o '[0-9,]* allocs' | head -1)
    large=$(valgrind "$vz" 10.0.0.0/14 2>&1 >/dev/null | grep -o '[0-9,]* allocs' | head -1)
    echo
    echo "Heap allocations (valgrind): a /24 makes $small, a /14 makes $large."
fi

if [ $chart = 1 ]; then
    [ ${#peer_bars[@]} -gt 0 ] || { echo "--chart: no peer row ran" >&2; exit 1; }
    bench/peers_svg.sh "${peer_bars[@]}" >bench/peers.svg
    echo "bench/peers.svg redrawn"
fi
