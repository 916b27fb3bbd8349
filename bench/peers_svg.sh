#!/usr/bin/env bash
# Draws the peers' row as a horizontal bar chart on a log scale of seconds:
# for each peer, vozad's best time beside the peer's, on the same range.
# Usage: bench/peers_svg.sh "LABEL VOZAD_SECONDS PEER_SECONDS"... > peers.svg
set -euo pipefail
printf '%s\n' "$@" | awk '
function x(t) { if (t < 0.001) t = 0.001; return left + (log(t) / log(10) + 3) * decade }
{
    peer[NR] = $0; sub(/ [^ ]+ [^ ]+$/, "", peer[NR])
    vz[NR] = $(NF - 1); other[NR] = $NF
}
END {
    left = 190; decade = 90; bar = 18; gap = 14
    # 1 ms to 100 s: five decades
    width = left + 5 * decade + 120; height = 40 + NR * (2 * bar + gap) + 30
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", width, height
    printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
    printf "<text x=\"10\" y=\"20\" font-size=\"14\">Seconds to list a range into wc -l (log scale, best of the runs)</text>\n"
    split("0.001 0.01 0.1 1 10 100", ticks, " ")
    for (i = 1; i <= 6; i++) {
        printf "<line x1=\"%.1f\" y1=\"32\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ccc\"/>\n", x(ticks[i]), x(ticks[i]), height - 25
        printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s s</text>\n", x(ticks[i]), height - 10, ticks[i]
    }
    y = 40
    for (i = 1; i <= NR; i++) {
        printf "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">vozad</text>\n", left - 8, y + 13
        printf "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#2a7\"/>\n", left, y, x(vz[i]) - left, bar
        printf "<text x=\"%.1f\" y=\"%d\">%.3f s</text>\n", x(vz[i]) + 4, y + 13, vz[i]
        y += bar
        printf "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>\n", left - 8, y + 13, peer[i]
        printf "<rect x=\"%d\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#888\"/>\n", left, y, x(other[i]) - left, bar
        printf "<text x=\"%.1f\" y=\"%d\">%.3f s</text>\n", x(other[i]) + 4, y + 13, other[i]
        y += bar + gap
    }
    print "</svg>"
}'
