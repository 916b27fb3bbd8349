// The test harness's process runner on Windows: CreateProcess, with pipes
// for the streams. It runs vozad.exe directly (under wine the whole test
// binary is already emulated).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "run_program.h"

namespace vozad_test {

namespace {

[[noreturn]] void cannot(const char* what) {
    std::fprintf(stderr, "run_program: %s (Windows error %lu)\n", what, GetLastError());
    std::abort();
}

// One argument as the C runtime's parser reads it back: quoted when it holds
// a blank or a quote or is empty, backslashes doubled only before a quote.
void append_quoted(std::string& line, const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += arg;
        return;
    }
    line += '"';
    for (std::size_t i = 0;; ++i) {
        std::size_t slashes = 0;
        while (i < arg.size() && arg[i] == '\\') ++i, ++slashes;
        if (i == arg.size()) {
            line.append(slashes * 2, '\\');
            break;
        }
        if (arg[i] == '"') {
            line.append(slashes * 2 + 1, '\\');
        } else {
            line.append(slashes, '\\');
        }
        line += arg[i];
    }
    line += '"';
}

// A pipe whose one end the child inherits: the other stays the parent's own.
void make_pipe(HANDLE& parent_end, HANDLE& child_end, bool child_writes) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 1 << 16)) cannot("CreatePipe");
    parent_end = child_writes ? read_end : write_end;
    child_end = child_writes ? write_end : read_end;
    SetHandleInformation(parent_end, HANDLE_FLAG_INHERIT, 0);
}

// Where standard output goes, as a handle the child inherits (null: none).
HANDLE output_handle(const run_options& options) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    switch (options.where) {
        case stdout_to::dev_null: {
            HANDLE h =
                CreateFileA("NUL", GENERIC_WRITE, share, &inherit, OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) cannot("NUL");
            return h;
        }
        case stdout_to::file: {
            const bool append = (options.file_flags & O_APPEND) != 0;
            HANDLE h = CreateFileA(options.path.c_str(), GENERIC_WRITE, share, &inherit,
                                   append ? OPEN_ALWAYS : CREATE_ALWAYS, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE) cannot(options.path.c_str());
            // As a shell's >> does: from the end.
            if (append) SetFilePointerEx(h, LARGE_INTEGER{}, nullptr, FILE_END);
            return h;
        }
        case stdout_to::closed:
            return nullptr;
        case stdout_to::pipe:
            break;
        case stdout_to::socket:
        case stdout_to::dev_full:
            std::fprintf(stderr, "run_program: no such output on Windows\n");
            std::abort();
    }
    return nullptr;
}

double seconds(const FILETIME& t) {
    return double((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
}

}  // namespace

std::vector<std::string> program_command() {
    return {VOZAD_BINARY};
}

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    if (options.nonblocking || options.sigpipe != sigpipe_as::default_action ||
        options.data_limit != 0 || options.then != at_limit::close) {
        std::fprintf(stderr, "run_program: a POSIX option on Windows\n");
        std::abort();
    }
    HANDLE out_read = nullptr, out_write = nullptr, err_read, err_write;
    HANDLE in_write = nullptr, in_read = nullptr;
    if (options.where == stdout_to::pipe) {
        make_pipe(out_read, out_write, true);
    } else {
        out_write = output_handle(options);
    }
    make_pipe(err_read, err_write, true);
    if (options.give_input) make_pipe(in_write, in_read, false);

    std::string line;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        if (i > 0) line += ' ';
        append_quoted(line, argv[i]);
    }
    STARTUPINFOA start = {};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in_read;
    start.hStdOutput = out_write;
    start.hStdError = err_write;
    PROCESS_INFORMATION child = {};
    const auto started = std::chrono::steady_clock::now();
    // Wine under load now and then fails a start with ERROR_INTERNAL_ERROR
    // (1359) and then starts the same process fine: a few tries, that code only.
    for (int tries = 1;; ++tries) {
        if (CreateProcessA(VOZAD_BINARY, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &start, &child))
            break;
        if (GetLastError() != ERROR_INTERNAL_ERROR || tries == 5) cannot("CreateProcess");
        Sleep(50);
    }
    CloseHandle(child.hThread);
    // Only the child holds its ends now: its exit is the pipes' end.
    if (out_write != nullptr) CloseHandle(out_write);
    CloseHandle(err_write);
    if (options.give_input) {
        CloseHandle(in_read);
        DWORD wrote = 0;
        WriteFile(in_write, options.input.data(), static_cast<DWORD>(options.input.size()), &wrote,
                  nullptr);
        CloseHandle(in_write);
    }

    run_result r;
    std::thread errors([&] {
        char chunk[4096];
        DWORD n;
        while (ReadFile(err_read, chunk, sizeof chunk, &n, nullptr) && n > 0)
            r.err.append(chunk, n);
    });
    if (out_read != nullptr) {
        std::vector<char> chunk(options.read_size);
        DWORD n;
        for (;;) {
            if (options.read_pause_us != 0) Sleep((options.read_pause_us + 999) / 1000);
            if (!ReadFile(out_read, chunk.data(), static_cast<DWORD>(chunk.size()), &n, nullptr) ||
                n == 0)
                break;
            r.out.append(chunk.data(), n);
            if (r.out.size() >= options.out_limit) break;  // the reader goes
        }
        CloseHandle(out_read);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    errors.join();
    CloseHandle(err_read);
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    r.status = static_cast<int>(code);
    FILETIME created, ended, kernel, user;
    if (GetProcessTimes(child.hProcess, &created, &ended, &kernel, &user))
        r.cpu_seconds = seconds(kernel) + seconds(user);
    r.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    CloseHandle(child.hProcess);
    return r;
}

}  // namespace vozad_test
