#pragma once

#include <cstddef>
#include <span>

// The vector step of the image path: a chunk's text is copied from a
// prepared image in which two sentinel bytes stand where the chunk prefix's
// last two digits go, and the copy puts the digits in. One source for every
// architecture (the compiler's portable vector types); x86-64 gets a 32-byte
// pass where the CPU has AVX2 and a 64-byte one where it has AVX-512BW,
// chosen once per run.

namespace vozad {

// How far a pass may read past the end of an image's text and write past
// the end of its output: less than one vector of the widest pass. Images and
// output reservations keep this much room after what they hold.
inline constexpr std::size_t BLEND_SLOP = 64;

// The two bytes standing in an image for the tens and units digit of the
// prefix. Neither occurs in any rendered text: no byte of any rendering's
// alphabet, no '.', and not this run's delimiter.
struct sentinels {
    char tens;
    char units;
};

// Two sentinels that differ from delimiter and from every rendered byte.
sentinels choose_sentinels(char delimiter);

// Copies n bytes of image to out, with every s.tens byte replaced by tens and
// every s.units byte by units. Reads image[0, n + BLEND_SLOP) at most and may
// write out[n, n + BLEND_SLOP) with junk that the next text overwrites; out's
// stores are aligned to the vector size after the first.
using blend_fn = void (*)(char* out, const char* image, std::size_t n, sentinels s, char tens,
                          char units);

struct blend_choice {
    const char* name;
    std::size_t width;  // bytes per vector
    blend_fn pass;
};

// Every pass this CPU runs, narrowest first.
std::span<const blend_choice> blend_passes();

// The widest of them: what a walk uses.
blend_fn blend_pass();

}  // namespace vozad
