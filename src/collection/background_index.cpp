#include "collection/background_index.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "db/durable_io.h"
#include "base/helper_thread.h"
#include "base/system_calls.h"

namespace cheatfolio {

void BackgroundNameIndex::Start(const std::string& path, const std::string& name) {
  Stop();
  stop_ = false;
  made_ = false;
  try {
    thread_ = StartHelperThread([this, path, name] {
      try {
        Descriptor file(Sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        struct stat info {};
        if (file.Get() < 0 || Sys().fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
        index_.Build(file.Get(), info, name, &stop_);
        made_ = index_.HoldsNamesOf(info);
      } catch (...) {
        // A failed read, or no memory for the names: the first lookup makes the index itself.
        index_.Forget();
      }
    });
  } catch (...) {
    // No thread to be had: the same.
  }
}

bool BackgroundNameIndex::Finish(NameIndex& into) {
  if (thread_.joinable()) thread_.join();
  if (!made_) return false;
  into = std::move(index_);
  made_ = false;
  return true;
}

void BackgroundNameIndex::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  made_ = false;
  index_.Forget();
}

}  // namespace cheatfolio
