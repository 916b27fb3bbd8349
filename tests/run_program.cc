#include "run_program.h"

#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "capture.h"

extern char** environ;

namespace vozad_test {

namespace {

const std::vector<std::string>& emulator() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w;
        std::istringstream lines(file_contents(VOZAD_EMULATOR_FILE));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) w.push_back(line);
        return w;
    }();
    return words;
}

// qemu's user mode hands the program its own argv[0] only when told to.
bool emulator_takes_argv0() {
    if (emulator().empty()) return false;
    const std::string& e = emulator().front();
    return e.find("qemu-") != std::string::npos;
}

}  // namespace

std::vector<std::string> program_command() {
    std::vector<std::string> c = emulator();
    c.push_back(VOZAD_BINARY);
    return c;
}

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    int out_pair[2];  // [0] the parent reads, [1] becomes the child's fd 1
    int err_pipe[2];
    if (options.where == stdout_to::socket) {
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out_pair) != 0) std::abort();
    } else {
        make_cloexec_pipe(out_pair);
    }
    make_cloexec_pipe(err_pipe);
    int in_pipe[2] = {-1, -1};  // standard input, when the run is given one
    if (options.give_input) make_cloexec_pipe(in_pipe);
    if (options.nonblocking &&
        fcntl(out_pair[1], F_SETFL, fcntl(out_pair[1], F_GETFL) | O_NONBLOCK) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (options.where) {
        case stdout_to::pipe:
        case stdout_to::socket:
            posix_spawn_file_actions_adddup2(&actions, out_pair[1], 1);
            break;
        case stdout_to::dev_full:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
            break;
        case stdout_to::dev_null:
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            break;
        case stdout_to::file:
            posix_spawn_file_actions_addopen(&actions, 1, options.path.c_str(), options.file_flags,
                                             0644);
            break;
        case stdout_to::closed:
            posix_spawn_file_actions_addclose(&actions, 1);
            break;
    }
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    if (options.give_input) posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);

    // The child inherits an ignored SIGPIPE as it is, and a blocked one through its mask.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t mask;
    sigemptyset(&mask);
    if (options.sigpipe == sigpipe_as::blocked) sigaddset(&mask, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    struct sigaction old_action;
    struct sigaction action = {};
    action.sa_handler = options.sigpipe == sigpipe_as::ignored ? SIG_IGN : SIG_DFL;
    sigaction(SIGPIPE, &action, &old_action);

    // Under an emulator: EMULATOR... [-0 ARGV0] BINARY ARGS...
    const bool emulated = !emulator().empty();
    std::vector<std::string> words = emulator();
    if (emulator_takes_argv0()) {
        words.push_back("-0");
        words.push_back(argv.empty() ? std::string() : argv[0]);
    }
    if (emulated) words.push_back(VOZAD_BINARY);  // in argv[0]'s place
    words.insert(words.end(), argv.begin() + (emulated && !argv.empty() ? 1 : 0), argv.end());
    // A memory limit for the child alone, set by a shell that then becomes
    // vozad under its own argv[0] (native runs only).
    if (options.data_limit != 0 && !emulated) {
        words.insert(words.begin(), {"bash", "-c",
                                     "ulimit -d " + std::to_string(options.data_limit / 1024) +
                                         " && exec -a \"$0\" " VOZAD_BINARY " \"$@\""});
    }
    std::vector<char*> args;
    for (const std::string& a : words) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const char* file = emulated || options.data_limit != 0 ? args[0] : VOZAD_BINARY;
    pid_t pid;
    const auto started = std::chrono::steady_clock::now();
    const int spawned = posix_spawnp(&pid, file, &actions, &attr, args.data(), environ);
    sigaction(SIGPIPE, &old_action, nullptr);
    if (spawned != 0) std::abort();
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // The child's end stays open here only to look at its flags afterwards;
    // then the end of standard output is the end of the run, not EOF.
    const int kept_end = options.nonblocking ? out_pair[1] : -1;
    if (kept_end < 0) close(out_pair[1]);
    close(err_pipe[1]);
    if (options.give_input) {
        // Small inputs only: all of it fits in the pipe before the child reads.
        close(in_pipe[0]);
        if (write(in_pipe[1], options.input.data(), options.input.size()) !=
            static_cast<ssize_t>(options.input.size()))
            std::abort();
        close(in_pipe[1]);
    }

    run_result r;
    pollfd fds[2] = {{out_pair[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    std::vector<char> chunk(options.read_size);
    bool exited = false;
    int wstatus = 0;
    struct rusage usage = {};
    int shut_end = -1;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        // With the child's end kept open, stdout never reaches EOF: once the
        // child has gone, read what is left without waiting.
        const int wait_ms = exited ? 0 : -1;
        const int ready = poll(fds, 2, wait_ms);
        if (ready < 0) continue;
        if (ready == 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            if (i == 0 && options.read_pause_us != 0) usleep(options.read_pause_us);
            const ssize_t n = read(fds[i].fd, chunk.data(), chunk.size());
            if (n > 0) sinks[i]->append(chunk.data(), static_cast<std::size_t>(n));
            const bool limit = i == 0 && n > 0 && r.out.size() >= options.out_limit;
            if (limit && options.then == at_limit::shut_read) {
                shutdown(fds[0].fd, SHUT_RD);
                shut_end = fds[0].fd;  // closed once the child has gone
                fds[0].fd = -1;
            } else if (limit || n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                if (i == 1 && kept_end >= 0) {
                    wait4(pid, &wstatus, 0, &usage);
                    exited = true;
                }
            }
        }
    }
    if (!exited) wait4(pid, &wstatus, 0, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    r.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    r.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    if (shut_end >= 0) close(shut_end);
    if (kept_end >= 0) {
        r.still_nonblocking = (fcntl(kept_end, F_GETFL) & O_NONBLOCK) != 0;
        close(kept_end);
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

}  // namespace vozad_test
