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

const char version_text[] = "vozad " VOZAD_VERSION "\n";

const char report_contact[] = VOZAD_REPORT_CONTACT;

void print_usage(const char* invocation_name) {
    std::fprintf(stderr, usage_text, invocation_name, report_contact);
}

}  // namespace vozad
