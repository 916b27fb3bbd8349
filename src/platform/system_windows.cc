// Windows, through the C runtime's descriptors and the handles behind them.
// windows.h first: the others use its types.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/system.h"
#include "platform/windows_errors.h"

// The C runtime leaves wildcards in argv to the program: 10.0.0.* stays as typed.
extern "C" {
int _dowildcard = 0;
}

namespace vozad {

namespace {

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// The Windows error behind the last failed write, and the errno it became.
DWORD failed_code = 0;
int failed_errno = 0;

static_assert(WIN_ERROR_INVALID_HANDLE == ERROR_INVALID_HANDLE &&
                  WIN_ERROR_HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL &&
                  WIN_ERROR_BROKEN_PIPE == ERROR_BROKEN_PIPE &&
                  WIN_ERROR_DISK_FULL == ERROR_DISK_FULL && WIN_ERROR_NO_DATA == ERROR_NO_DATA &&
                  WIN_ERROR_PIPE_NOT_CONNECTED == ERROR_PIPE_NOT_CONNECTED,
              "the table's numbers are the system's codes");

char error_text[512];

}  // namespace

write_facts gather_write_facts(int fd) {
    write_facts facts;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    facts.page = static_cast<long>(info.dwPageSize);
    const HANDLE h = handle_of(fd);
    switch (GetFileType(h)) {
        case FILE_TYPE_DISK: {
            facts.kind = WRITE_FILE;
            LARGE_INTEGER size{}, at{}, zero{};
            if (GetFileSizeEx(h, &size) && size.QuadPart > 0)
                facts.size = static_cast<std::uint64_t>(size.QuadPart);
            // A shell's >> opens the file and moves to its end.
            if (SetFilePointerEx(h, zero, &at, FILE_CURRENT) && at.QuadPart > 0)
                facts.position = static_cast<std::uint64_t>(at.QuadPart);
            break;
        }
        case FILE_TYPE_PIPE: {
            facts.kind = WRITE_PIPE;
            DWORD out_size = 0;
            if (GetNamedPipeInfo(h, nullptr, &out_size, nullptr, nullptr) && out_size > 0)
                facts.pipe_capacity = out_size;
            break;
        }
        default:  // a console, NUL, or no handle at all
            break;
    }
    return facts;
}

void system_start() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
}

std::ptrdiff_t system_write(int fd, const void* bytes, std::size_t n) {
    // WriteFile counts in 32 bits.
    const DWORD want = n < (DWORD{1} << 30) ? static_cast<DWORD>(n) : DWORD{1} << 30;
    DWORD wrote = 0;
    if (WriteFile(handle_of(fd), bytes, want, &wrote, nullptr)) return wrote;
    failed_code = GetLastError();
    failed_errno = errno = errno_for_windows_error(failed_code);
    return -1;
}

int system_wait(int, int) {
    return 1;
}

bool system_raise_sigpipe() {
    return false;
}

const char* system_error_text(int error) {
    if (failed_code == 0 || error != failed_errno) return std::strerror(error);
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, failed_code, 0, error_text, sizeof error_text, nullptr);
    if (n == 0) {
        std::snprintf(error_text, sizeof error_text, "Windows error %lu", failed_code);
        return error_text;
    }
    // Without the line end the system puts after its message.
    std::size_t len = n;
    while (len > 0 && (error_text[len - 1] == '\n' || error_text[len - 1] == '\r' ||
                       error_text[len - 1] == ' '))
        --len;
    error_text[len] = '\0';
    return error_text;
}

const char* system_program_name(const char* argv0) {
    static char name[MAX_PATH];
    const char* base = argv0;
    for (const char* p = argv0; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
    std::size_t len = std::strlen(base);
    if (len > 4 && _stricmp(base + len - 4, ".exe") == 0) len -= 4;
    if (len == 0) return argv0;
    if (len >= sizeof name) len = sizeof name - 1;
    std::memcpy(name, base, len);
    name[len] = '\0';
    return name;
}

system_seed_draw system_seed() {
    std::uint64_t seed = 0;
    if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&seed), sizeof seed,
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0)
        return {seed, true};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return {static_cast<std::uint64_t>(now.QuadPart) * 1000000007u ^
                static_cast<std::uint64_t>(GetCurrentProcessId()) << 40,
            false};
}

int system_open_read(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

std::ptrdiff_t system_read(int fd, void* bytes, std::size_t n) {
    const unsigned int want = n < (1u << 30) ? static_cast<unsigned int>(n) : 1u << 30;
    return _read(fd, bytes, want);
}

void system_close(int fd) {
    _close(fd);
}

void* system_alloc_table(std::size_t n) {
    return std::malloc(n);  // large pages need a privilege users rarely hold
}

void system_free_table(void* table) {
    std::free(table);
}

void* system_grow_array(void* block, std::size_t, std::size_t, std::size_t n) {
    return std::realloc(block, n);
}

void system_free_array(void* block, std::size_t) {
    std::free(block);
}

}  // namespace vozad
