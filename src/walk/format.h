#pragma once

#include <cstdint>
#include <iterator>

namespace vozad {

// The renderings, numbered in the order of the words that select them.
// FMT_COUNT stands for any other word, which renders dotted.
enum addr_format { FMT_HEX = 0, FMT_DEC = 1, FMT_DOT = 2, FMT_COUNT = 3 };

// The bases digits are written in; a switch on one names every case.
enum digit_base : std::uint32_t { BASE_DEC = 10, BASE_HEX = 16 };

// How one rendering is selected and how the walk splits an address into a
// chunk's shared prefix and a cell after it.
struct format_row {
    addr_format format;
    const char* word;  // what -f names it
    digit_base base;
    unsigned cell_width;  // digits of a cell after a prefix, zero-padded
    unsigned chunk;       // addresses per chunk: base^cell_width, or 256 for dotted
    bool octet_prefix;    // the prefix is the first three octets, each with its '.'
};

// One row per rendering, in addr_format's order.
inline constexpr format_row FORMAT_ROWS[] = {
    {FMT_HEX, "hex", BASE_HEX, 2, 256, false},
    {FMT_DEC, "dec", BASE_DEC, 3, 1000, false},
    {FMT_DOT, "dot", BASE_DEC, 1, 256, true},
};

constexpr bool rows_in_order() {
    for (unsigned i = 0; i < std::size(FORMAT_ROWS); ++i)
        if (FORMAT_ROWS[i].format != static_cast<addr_format>(i)) return false;
    return true;
}
static_assert(std::size(FORMAT_ROWS) == FMT_COUNT, "one row for every named rendering");
static_assert(rows_in_order(), "row i renders addr_format i");

// The row that renders format; FMT_COUNT and anything past it render dotted.
constexpr const format_row& format_row_of(int format) {
    return FORMAT_ROWS[format >= 0 && format < FMT_COUNT ? format : FMT_DOT];
}

}  // namespace vozad
