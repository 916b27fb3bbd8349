#include "run_program.h"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

extern char** environ;

namespace vozad_test {

run_result run_program(const std::vector<std::string>& argv, const run_options& options) {
    int out_pipe[2];
    int err_pipe[2];
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (options.where) {
        case stdout_to::pipe:
            posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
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

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int spawned = posix_spawn(&pid, VOZAD_BINARY, &actions, &attr, args.data(), environ);
    sigaction(SIGPIPE, &old_action, nullptr);
    if (spawned != 0) std::abort();
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result r;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    int open_fds = 2;
    char chunk[65536];
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) sinks[i]->append(chunk, static_cast<std::size_t>(n));
            if (n <= 0 || (i == 0 && r.out.size() >= options.out_limit)) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return r;
}

}  // namespace vozad_test
