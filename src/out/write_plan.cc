#include "out/write_plan.h"

namespace vozad {

write_plan plan_writes(const write_facts& facts) {
    write_plan plan;
    const long p = facts.page;
    if (p > 0 && static_cast<unsigned long>(p) <= OUT_MAX_WRITE && (p & (p - 1)) == 0)
        plan.page = static_cast<std::size_t>(p);
    switch (facts.kind) {  // no default: a new kind without its size does not compile
        case WRITE_FILE:
        case WRITE_BLOCK_DEVICE:
        case WRITE_CHAR_DEVICE:
            plan.write_size = OUT_MAX_WRITE;
            break;
        case WRITE_PIPE:
            if (facts.pipe_capacity > 0)
                plan.write_size = pipe_write_size(facts.pipe_capacity, plan.page);
            break;
        case WRITE_OTHER:
            break;
    }
    // Pages larger than the usual write size still get whole-page writes.
    if (plan.write_size < plan.page) plan.write_size = plan.page;
    // Under O_APPEND every write lands at the end, whatever the position says.
    plan.offset = facts.kind == WRITE_FILE && facts.append ? facts.size : facts.position;
    return plan;
}

write_plan probe_write_plan(int fd) {
    return plan_writes(gather_write_facts(fd));
}

std::size_t pipe_write_size(std::size_t capacity, std::size_t page) {
    std::size_t half = capacity / 2;
    if (half > OUT_MAX_WRITE) half = OUT_MAX_WRITE;
    half -= half % page;
    return half < page ? page : half;
}

std::size_t bytes_to_write(const write_plan& plan, std::size_t n, bool last) {
    if (last) return n;
    if (n < plan.write_size) return 0;
    const std::uint64_t end = plan.offset + plan.write_size;
    return static_cast<std::size_t>(end - end % plan.page - plan.offset);
}

}  // namespace vozad
