#include "order/position_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "set_model.h"

namespace vozad {
namespace {

// Wherever the positions are known without walking, every position names
// the address the model's walk writes there.
TEST(PositionList, AddressAtIsTheWalksPosition) {
    std::mt19937 rng(5);
    static vozad_test::model_case c;
    static run_set include, omit;
    int checked = 0;
    while (checked < VOZAD_PROPERTY_CASES / 2) {  // fewer on a slow machine
        random_model_case(rng, c);
        model_sets(rng, c, include, omit);
        if (!positions_known(c.options.step, c.options.exclude, omit)) continue;
        ++checked;
        const std::vector<std::uint32_t> list = model_list(c);
        static position_list positions;
        ASSERT_TRUE(
            build_position_list(positions, include, omit, c.options.step, c.options.exclude));
        ASSERT_EQ(positions.n, list.size()) << describe(c);
        for (std::size_t p = 0; p < list.size(); ++p)
            ASSERT_EQ(address_at(positions, p), list[p]) << describe(c) << " position " << p;
        free_position_list(positions);
    }
}

}  // namespace
}  // namespace vozad
