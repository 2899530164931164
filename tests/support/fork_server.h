// Child processes for tests that run many of them (a kill at every call of a rewrite). They are
// forked from one small process made when the server is made, before the test fills its memory
// with collections: forking that process costs little, where forking the test itself would copy
// the page tables of all it holds, and every later write of the test would copy a page.
#pragma once

#include <sys/types.h>

#include <functional>

namespace cheatfolio::testing {

class ForkServer {
 public:
  // `body` runs in each child, with the request given to Run; what it returns is the child's
  // exit code. It must not touch what the test allocates after this point.
  explicit ForkServer(std::function<int(int request)> body);
  ~ForkServer();
  ForkServer(const ForkServer&) = delete;
  ForkServer& operator=(const ForkServer&) = delete;

  // Runs body(request) in a fresh child and waits for it: its wait status, -1 when the server
  // could not be reached.
  int Run(int request);

 private:
  pid_t server_ = -1;
  int requests_ = -1;
  int replies_ = -1;
};

}  // namespace cheatfolio::testing
