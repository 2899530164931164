/*
 * Runs a function in many short-lived children, forked by one helper process that the constructor
 * makes. Run sends a number down one pipe and blocks until the child's wait status comes back on
 * the other, so requests are served strictly in turn.
 */
#include "support/fork_server.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cheatfolio::testing {

namespace {

template <typename Value>
bool ReadValue(int fd, Value& value) {
  return ::read(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

template <typename Value>
bool WriteValue(int fd, const Value& value) {
  return ::write(fd, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
}

// The server: one child per request, its wait status as the reply, until the test closes the
// request pipe.
[[noreturn]] void Serve(const std::function<int(int)>& body, int requests, int replies) {
  int request = 0;
  while (ReadValue(requests, request)) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body(request));
    // Stays -1 when no child could be made or waited for, so the test still gets its reply.
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child) status = -1;
    if (!WriteValue(replies, status)) break;
  }
  ::_exit(0);
}

}  // namespace

ForkServer::ForkServer(std::function<int(int request)> body) {
  int toServer[2];
  int fromServer[2];
  if (::pipe2(toServer, O_CLOEXEC) != 0) return;
  if (::pipe2(fromServer, O_CLOEXEC) != 0) {
    ::close(toServer[0]);
    ::close(toServer[1]);
    return;
  }
  server_ = ::fork();
  // The server drops its copy of the writing end; while it held one, its read would never see the
  // end of the requests.
  if (server_ == 0) {
    ::close(toServer[1]);
    ::close(fromServer[0]);
    Serve(body, toServer[0], fromServer[1]);
  }
  ::close(toServer[0]);
  ::close(fromServer[1]);
  requests_ = toServer[1];
  replies_ = fromServer[0];
}

ForkServer::~ForkServer() {
  // Closing the pipe ends the server's loop, so it must come before the wait.
  if (requests_ >= 0) ::close(requests_);
  if (replies_ >= 0) ::close(replies_);
  if (server_ > 0) ::waitpid(server_, nullptr, 0);
}

int ForkServer::Run(int request) {
  int status = -1;
  if (server_ <= 0 || !WriteValue(requests_, request) || !ReadValue(replies_, status)) return -1;
  return status;
}

}  // namespace cheatfolio::testing
