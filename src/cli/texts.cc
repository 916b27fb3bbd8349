#include "cli/texts.h"

#include <cstdio>

#include "build_info.h"

namespace vozad {

const char usage_text[] =
    "usage: %s [options] <start end | CIDR block>\n"
    "\t-c\t\tprint range in CIDR notation\n"
    "\t-d <x>\t\tset the delimiter to the character with ASCII code 'x'\n"
    "\t\t\twhere 0 <= x <= 255 \n"
    "\t-h\t\tdisplay this help message and exit \n"
    "\t-f <x> \t\tset the format of addresses (hex, dec, or dot)\n"
    "\t-i <x>\t\tset the increment to 'x'\n"
    "\t-e <x.x.x,x.x>\texclude a range from the output, e.g. -e ..4. will\n"
    "\t\t\tnot print 192.168.4.[0-255]\n"
    "\t\n"
    "\t\rReport bugs to %s\n";

const char help_text[] =
    "usage: vozad [options] start end\n"
    "       vozad [options] address/prefix\n"
    "       vozad [options] --include LIST | --include-file FILE [range]\n"
    "List the IPv4 and IPv6 addresses of a range, a CIDR block or lists of targets.\n"
    "\n"
    "  -c                   print the smallest CIDR block that covers the range\n"
    "  -d CODE              end every item with the byte CODE, 0 to 255 (10)\n"
    "  -e PATTERN           leave out addresses whose octets PATTERN lists (..4.)\n"
    "  -f hex|dec|dot       render addresses in hexadecimal, decimal or dotted form\n"
    "  -h                   print the short usage on standard error\n"
    "  -i STEP              list every STEPth address\n"
    "  -v                   print the version\n"
    "  --help               print this help\n"
    "  --version            print the version\n"
    "  --include LIST       add targets: A, A/N or A-B, comma-separated\n"
    "  --include-file FILE  add the targets of FILE (- for standard input)\n"
    "  --exclude LIST       leave these targets out\n"
    "  --exclude-file FILE  leave the targets of FILE out\n"
    "  --exclude-reserved   leave out the special-purpose blocks\n"
    "  --count              print how many addresses the list holds\n"
    "  --cidrs              print the fewest CIDR blocks that hold the list\n"
    "  --ranges             print the list's runs as FIRST-LAST\n"
    "  --shuffle            write the list in a pseudo-random order\n"
    "  --seed N             the order's seed, 0 to 2^64-1 (with --shuffle)\n"
    "  --shard K/N          write share K of N: every Nth address from the Kth\n"
    "  --skip N             leave out the first N addresses (after --shard); an\n"
    "                       unseeded shuffle draws a new order, never resumed\n"
    "  --limit N            write at most N addresses (after --shard and --skip)\n"
    "  --family 4|6         keep the IPv4 or the IPv6 part of the list alone\n"
    "  --expanded           write IPv6 addresses as eight groups of four digits\n"
    "  --reverse            write each address as its reverse-DNS name\n"
    "\n"
    "The manual: man vozad (on Windows, vozad.html beside vozad.exe)\n";

const char version_text[] = "vozad " VOZAD_VERSION "\n";

const char report_contact[] = VOZAD_REPORT_CONTACT;

void print_usage(const char* invocation_name) {
    std::fprintf(stderr, usage_text, invocation_name, report_contact);
}

}  // namespace vozad
