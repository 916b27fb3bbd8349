// The test support's system calls on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "capture.h"

namespace vozad_test {

namespace {

// A name in the scratch folder for this process and call. Process ids come
// back and earlier runs leave their folders: a caller creates it exclusively
// and asks again when it exists.
std::string scratch_name(const char* name) {
    // Counts across threads too, so two calls in one process do not get the same number until it
    // wraps.
    static std::atomic<unsigned> made{0};
    std::error_code ignored;
    return (std::filesystem::temp_directory_path(ignored) /
            ("vozad_" + std::string(name) + "_" + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(made++)))
        .string();
}

// Creates a new file in the scratch folder exclusively, with these flags.
int create_scratch(const char* name, int flags, std::string& path) {
    // Each try takes a new number and so a new name. Only a name already taken is worth another
    // try; other errors return at once with errno as _open left it.
    for (int tries = 0; tries < 100; ++tries) {
        path = scratch_name(name);
        const int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | flags, _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

int make_scratch_file(const char* name) {
    std::string path;
    // _O_TEMPORARY deletes the file when its last descriptor closes, so the path can be dropped
    // here. _O_BINARY keeps newlines and Ctrl-Z bytes as they are.
    return create_scratch(name, _O_RDWR | _O_BINARY | _O_TEMPORARY | _O_NOINHERIT, path);
}

void make_cloexec_pipe(int fds[2]) {
    if (_pipe(fds, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) std::abort();
}

bool empty_scratch_file(int fd) {
    // The seek matters as much as the cut: the offset would otherwise stay past the new end.
    return _chsize_s(fd, 0) == 0 && _lseeki64(fd, 0, SEEK_SET) == 0;
}

bool write_bytes(int fd, const void* bytes, std::size_t n) {
    // _write takes an unsigned count and returns an int, so n has to fit in an int. A short write
    // is a failure.
    return _write(fd, bytes, static_cast<unsigned>(n)) == static_cast<int>(n);
}

void close_fd(int fd) {
    _close(fd);
}

std::string make_scratch_path(const char* name) {
    std::string path;
    // Without _O_TEMPORARY the file outlives the close below, and the caller is left with an empty
    // file at that path.
    const int fd = create_scratch(name, _O_WRONLY | _O_BINARY, path);
    if (fd < 0) std::abort();
    _close(fd);
    return path;
}

std::string make_scratch_dir(const char* name) {
    for (int tries = 0; tries < 100; ++tries) {
        const std::string path = scratch_name(name);
        std::error_code error;
        // For a directory that already exists this returns false with no error set, and the loop
        // goes on to the next name.
        if (std::filesystem::create_directory(path, error)) return path;
        if (error) std::abort();  // not merely there already
    }
    std::abort();
}

fenced_area map_fenced(std::size_t bytes) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const std::size_t page = info.dwPageSize;
    // Rounds up to whole pages: with 4096-byte pages, 5000 bytes give 8192 usable and the fence
    // starts there. Zero bytes give a fence at the base itself.
    const std::size_t open = (bytes + page - 1) / page * page;
    char* const area = static_cast<char*>(
        VirtualAlloc(nullptr, open + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (area == nullptr) std::abort();
    DWORD was;
    // VirtualProtect fails without a place for the old protection, so was is passed though nothing
    // reads it.
    if (!VirtualProtect(area + open, page, PAGE_NOACCESS, &was)) std::abort();
    return {area, area + open, open + page};
}

void unmap_fenced(const fenced_area& area) {
    // MEM_RELEASE demands the base address and a size of 0; it frees the fence page along with the
    // rest.
    VirtualFree(area.base, 0, MEM_RELEASE);
}

std::string windows_error_text(unsigned long code) {
    char text[512];
    // No arguments are passed for inserts such as %1, so they must be left as text. An unknown
    // code gives n = 0 and an empty string.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
    return std::string(text, n);
}

std::string file_contents(int fd) {
    std::string bytes;
    char chunk[65536];
    // Reading moves the offset, so it is saved here and put back after the loop. A descriptor that
    // cannot seek yields an empty string.
    const __int64 was = _lseeki64(fd, 0, SEEK_CUR);
    if (_lseeki64(fd, 0, SEEK_SET) != 0) return bytes;
    for (int n; (n = _read(fd, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(n));
    _lseeki64(fd, was, SEEK_SET);
    return bytes;
}

std::string file_contents(const std::string& path) {
    // Binary mode, so that carriage returns in the file reach the comparison unchanged.
    const int fd = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return {};
    std::string bytes = file_contents(fd);
    _close(fd);
    return bytes;
}

}  // namespace vozad_test
