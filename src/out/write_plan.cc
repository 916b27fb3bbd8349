#include "out/write_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vozad {

namespace {

std::size_t page_size() {
    const long p = sysconf(_SC_PAGESIZE);
    if (p <= 0 || static_cast<unsigned long>(p) > OUT_MAX_WRITE || (p & (p - 1)) != 0)
        return OUT_DEFAULT_PAGE;
    return static_cast<std::size_t>(p);
}

}  // namespace

write_plan probe_write_plan(int fd) {
    write_plan plan;
    plan.page = page_size();
    struct stat st;
    const bool stat_ok = fstat(fd, &st) == 0;
    if (stat_ok && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        plan.write_size = OUT_MAX_WRITE;
    } else {
#ifdef F_GETPIPE_SZ
        const int capacity = fcntl(fd, F_GETPIPE_SZ);
        if (capacity > 0)
            plan.write_size = pipe_write_size(static_cast<std::size_t>(capacity), plan.page);
#endif
    }
    // Pages larger than the usual write size still get whole-page writes.
    if (plan.write_size < plan.page) plan.write_size = plan.page;

    // Under O_APPEND every write lands at the end, whatever the position says.
    const int flags = fcntl(fd, F_GETFL);
    if (stat_ok && S_ISREG(st.st_mode) && flags >= 0 && (flags & O_APPEND) != 0) {
        plan.offset = static_cast<std::uint64_t>(st.st_size);
    } else {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at > 0) plan.offset = static_cast<std::uint64_t>(at);
    }
    return plan;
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
