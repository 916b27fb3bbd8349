#pragma once

#include <cerrno>
#include <cstdint>

// What a failed Windows write becomes, by its Win32 error code. Written with
// the codes' numbers, without <windows.h>, so that the suite holds the table
// on every system; system_windows.cc checks the numbers against the names.

namespace vozad {

inline constexpr std::uint32_t WIN_ERROR_INVALID_HANDLE = 6;
inline constexpr std::uint32_t WIN_ERROR_HANDLE_DISK_FULL = 39;
inline constexpr std::uint32_t WIN_ERROR_BROKEN_PIPE = 109;
inline constexpr std::uint32_t WIN_ERROR_DISK_FULL = 112;
inline constexpr std::uint32_t WIN_ERROR_NO_DATA = 232;
inline constexpr std::uint32_t WIN_ERROR_PIPE_NOT_CONNECTED = 233;

// The errno for a Win32 error code: EPIPE for a gone reader, which closed
// its end ("the pipe is being closed"), ended, or disconnected (what wine
// says when a Linux pipe's reader goes); ENOSPC, EBADF, and EIO for the rest.
constexpr int errno_for_windows_error(std::uint32_t code) {
    switch (code) {
        case WIN_ERROR_NO_DATA:
        case WIN_ERROR_BROKEN_PIPE:
        case WIN_ERROR_PIPE_NOT_CONNECTED:
            return EPIPE;
        case WIN_ERROR_DISK_FULL:
        case WIN_ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case WIN_ERROR_INVALID_HANDLE:
            return EBADF;
        default:
            return EIO;
    }
}

}  // namespace vozad
