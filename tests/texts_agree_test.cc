// Texts that must agree across files: the rendering words of the code, the
// usage text, the completions, the man page and the README.
#include "texts_agree.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "addr/addr_text.h"
#include "cli/options.h"
#include "cli/texts.h"
#include "set/reserved.h"
#include "walk/format.h"

namespace vozad_test {

namespace {

// The rendering words the code selects, joined by sep.
std::string words_joined(const char* sep) {
    std::string s;
    for (const vozad::format_row& row : vozad::FORMAT_ROWS)
        s += (s.empty() ? "" : sep) + std::string(row.word);
    return s;
}

// The text between the first `before` at or after `from` and the next `after`.
std::string between(const std::string& text, const std::string& from, const std::string& before,
                    const std::string& after) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) return "(no " + from + ")";
    at = text.find(before, at);
    if (at == std::string::npos) return "(no " + before + ")";
    at += before.size();
    return text.substr(at, text.find(after, at) - at);
}

TEST(TextsAgree, RenderingWordsEverywhere) {
    // The usage text writes the list in prose: "(hex, dec, or dot)".
    std::string prose;
    const std::size_t n = std::size(vozad::FORMAT_ROWS);
    for (std::size_t i = 0; i < n; ++i)
        prose += std::string(i == 0       ? ""
                             : i + 1 == n ? ", or "
                                          : ", ") +
                 vozad::FORMAT_ROWS[i].word;
    const std::string usage = vozad::usage_text;
    EXPECT_EQ(between(usage, "-f <x>", "(", ")"), prose) << "usage text";

    const std::string words = words_joined(" ");
    EXPECT_EQ(between(source_file("completions/vozad.bash"), "*f)", "-W \"", "\""), words)
        << "bash";
    EXPECT_EQ(between(source_file("completions/_vozad"), "'-f+", ":format:(", ")"), words) << "zsh";
    EXPECT_EQ(between(source_file("completions/vozad.fish"), "-s f", "-a '", "'"), words) << "fish";
    EXPECT_EQ(between(source_file("README.md"), "| `-f ", "`-f ", "` |"), words_joined("\\|"))
        << "README";

    // Every mention of -f's words in the man page, SYNOPSIS and options alike.
    std::istringstream page(source_file("doc/vozad.1.in"));
    int mentions = 0;
    for (std::string line; std::getline(page, line);) {
        const std::size_t at = line.find("Fl f Cm ");
        if (at == std::string::npos) continue;
        EXPECT_EQ(line.substr(at + 8), words_joined(" | ")) << "man page: " << line;
        ++mentions;
    }
    EXPECT_GE(mentions, 2) << "the man page names -f's words in SYNOPSIS and under the options";
}

// The lines of a man page section, from its .Sh to the next.
std::vector<std::string> man_section(const std::string& name) {
    std::istringstream page(source_file("doc/vozad.1.in"));
    std::vector<std::string> lines;
    bool in = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".Sh ", 0) == 0)
            in = line == ".Sh " + name;
        else if (in)
            lines.push_back(line);
    }
    return lines;
}

// --help, the man page's option entries and the scanner's tables name the
// same options: every letter (and -h) and every long option.
TEST(TextsAgree, HelpAndManPageListEveryOption) {
    std::set<std::string> scanned{"-h"};
    for (const char* c = vozad::OPTION_STRING; *c != '\0'; ++c)
        if (*c != ':') scanned.insert(std::string{'-', *c});
    for (const vozad::long_option_row& row : vozad::LONG_OPTIONS) scanned.insert(row.name);

    std::set<std::string> helped;
    std::istringstream help(vozad::help_text);
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        helped.insert(line.substr(2, line.find(' ', 2) - 2));
    }
    EXPECT_EQ(helped, scanned) << "--help";

    std::set<std::string> documented;
    for (const std::string& line : man_section("DESCRIPTION")) {
        if (line.rfind(".It Fl ", 0) != 0) continue;
        // "\\-" is roff's minus: the option's own '-'.
        std::string name(1, '-');
        for (const char c : line.substr(7, line.find(' ', 7) - 7))
            if (c != '\\') name += c;
        documented.insert(name);
    }
    EXPECT_EQ(documented, scanned) << "the man page's option entries";
    // The README's table: a row "| `-x ..." for every option.
    const std::string readme = source_file("README.md");
    for (const std::string& option : scanned)
        EXPECT_NE(readme.find("| `" + option), std::string::npos) << "README's table: " << option;
    // The same bytes on every system: both places, the Windows archive's too.
    for (const char* manual : {"man vozad", "vozad.html"})
        EXPECT_NE(std::string(vozad::help_text).find(manual), std::string::npos)
            << "--help says where the manual is: " << manual;
}

// The man page's table of reserved blocks is the code's, row for row.
TEST(TextsAgree, ReservedBlocksInTheManPage) {
    std::vector<std::string> documented;
    for (const std::string& line : man_section("RESERVED BLOCKS"))
        if (line.rfind(".It Li ", 0) == 0) {
            std::string row = line.substr(7);
            // "\&" keeps roff from reading a row's last ':' as punctuation.
            for (std::size_t at; (at = row.find("\\&")) != std::string::npos;) row.erase(at, 2);
            documented.push_back(row);
        }
    std::vector<std::string> coded;
    for (const vozad::reserved_block& b : vozad::RESERVED_BLOCKS)
        coded.push_back(std::string(vozad::format_dotted(b.base)) + "/" + std::to_string(b.prefix) +
                        " Ta " + b.what + " Ta " + b.rfc);
    for (const vozad::reserved_text6& b : vozad::RESERVED_TEXTS6)
        coded.push_back(std::string(b.target) + " Ta " + b.what + " Ta " + b.rfc);
    EXPECT_EQ(documented, coded);
}

}  // namespace
}  // namespace vozad_test
