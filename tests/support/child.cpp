/*
 * Runs a function or another program in a forked child and returns its output and how it ended.
 * Both public runners hand a body to fork_and_collect, which connects the pipes, and collect then
 * drains them in the parent before it reaps the child. A body has to end the process itself,
 * because returning would let the child run on into the parent's code.
 */
#include "tests/support/child.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// Reads the child's standard output and error until both close (both at
// once, so neither pipe can fill while the other is read), then waits.
ChildResult collect(pid_t pid, int out_fd, int err_fd) {
  ChildResult r;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  int open_fds = 2;
  char buf[4096];
  while (open_fds > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips a negative descriptor, so the other pipe can still be waited for.
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? r.out : r.err).append(buf, size_t(n));
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) {
    r.exited = true;
    r.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
  }
  return r;
}

// Forks with the child's standard output and error in pipes; the child
// runs `body`, which must not return.
ChildResult fork_and_collect(const std::function<void()>& body) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    body();
  }
  // While the parent held these write ends, read would never report the end and collect would wait
  // forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  return collect(pid, out_pipe[0], err_pipe[0]);
}

}  // namespace

ChildResult run_in_child(const std::function<void()>& body) {
  return fork_and_collect([&body] {
    body();
    fflush(stdout);
    fflush(stderr);
    // _exit skips the exit handlers and static destructors inherited from the parent; it does not
    // flush stdio either, hence the two flushes before it.
    _exit(0);
  });
}

ChildResult run_program(const std::string& binary, const std::vector<std::string>& args,
                        const std::string& input_file) {
  return fork_and_collect([&] {
    int in = open(input_file.empty() ? "/dev/null" : input_file.c_str(), O_RDONLY);
    if (in < 0) _exit(126);
    dup2(in, 0);
    close(in);
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    // Reached only when execv fails; 126 above means that the input could not be opened.
    _exit(127);
  });
}

void child_check(bool ok, const std::string& what) {
  if (ok) return;
  fprintf(stderr, "child check failed: %s\n", what.c_str());
  fflush(stderr);
  _exit(97);
}
