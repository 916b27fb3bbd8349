#include "walk/set_walk.h"

#include "set/stretches.h"

namespace vozad {

void walk_set(walk_state& state, const run_set& include, const run_set& omit, out_buffer& out,
              ipv4_addr from, ipv4_addr to) {
    const exclude_lookup* lookup = state.options.exclude != nullptr ? &state.lookup : nullptr;
    if (state.options.reverse) {
        // Names the fast walk has no image for: one address at a time.
        const text_style style = style_of(state.options);
        visit_walk(
            include, omit, state.options.step, lookup,
            [&](ipv4_addr v) {
                char* p = out_reserve(out);
                p += render_address(p, v, style);
                *p++ = state.options.delimiter;
                out_commit(out, p);
                return true;
            },
            from, to);
        return;
    }
    walk_stretches(
        include, omit, state.options.step, lookup,
        [&](ipv4_addr v, ipv4_addr last) { return walk_range(state, v, last, out); }, from, to);
}

}  // namespace vozad
