// The names of the collection read on a helper thread while the program does something else: at
// start-up the pass over the file takes place while the start cue sounds (200 ms), so that the
// first lookup finds the names ready. It is only a head start: where it cannot be made (no file
// yet, no thread to be had, a failed read) the index is made by the first lookup, in the
// program's own thread, where a failure ends the program as a read of the file there would.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "collection/name_index.h"

namespace cheatfolio {

class BackgroundNameIndex {
 public:
  BackgroundNameIndex() = default;
  ~BackgroundNameIndex() { Stop(); }
  BackgroundNameIndex(const BackgroundNameIndex&) = delete;
  BackgroundNameIndex& operator=(const BackgroundNameIndex&) = delete;

  // Starts the pass over the file at `path`, named `name` in a failure.
  void Start(const std::string& path, const std::string& name);
  // Waits for the pass and moves the index it made into `into`; false, and `into` untouched,
  // when it made none.
  bool Finish(NameIndex& into);
  // Ends the pass early and waits for it; what it read is dropped.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> stop_{false};
  NameIndex index_;
  bool made_ = false;
};

}  // namespace cheatfolio
