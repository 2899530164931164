#include "db/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "base/break_check.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/record_file.h"
#include "base/system_calls.h"

namespace cheatfolio {

namespace {

constexpr char kCarriageReturn = 13;
constexpr char kLineFeed = 10;
constexpr char kCtrlZ = 26;
// How far behind the kept characters the first line's end is looked for. A line that runs on
// further (a link to /dev/zero, a FIFO fed without end) is taken as cut there: what was read
// is used and nothing more is read.
constexpr std::size_t kLineEndSearch = 4096;

// A call made again while a signal interrupts it (SIGWINCH, or SIGINT while no break is asked
// for): an interruption is no failure of the file. Ctrl-C ends the program through the break
// check, which runs before every try.
template <typename Call>
auto Retrying(Call call) {
  for (;;) {
    CheckForBreak();
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  return Retrying([&] { return SysNoRetry().open(path, flags, mode); });
}

bool IsDevice(int fd) {
  struct stat info {};
  return Sys().fstat(fd, &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

TextFile::~TextFile() {
  if (fd_ >= 0 && owned_) Sys().close(fd_);
}

void TextFile::OpenForReading(const std::string& name, std::source_location where) {
  name_ = name;
  const std::string onDisk = ExistingNameFor(name);
  // A FIFO blocks here until someone writes to it.
  const int fd = OpenRetrying(onDisk.c_str(), O_RDONLY | O_CLOEXEC);
  StopOnOsError(fd < 0, name_, FileOp::kOpen, false, where);
  fd_ = fd;
  owned_ = true;
  device_ = IsDevice(fd);
}

void TextFile::OpenForWriting(const std::string& name, std::source_location where) {
  name_ = name;
  // A FIFO blocks here until someone reads it; a printer device may block too.
  const int fd = OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  StopOnOsError(fd < 0, name_, FileOp::kCreate, false, where);
  fd_ = fd;
  owned_ = true;
  device_ = IsDevice(fd);
}

void TextFile::Attach(int fd, const std::string& name) {
  name_ = name;
  fd_ = fd;
  owned_ = false;
  device_ = IsDevice(fd);
}

std::string TextFile::ReadFirstLine(std::size_t capacity, std::source_location where) {
  if (fd_ < 0) StopOnFileError(failure::kNotOpen, name_, FileOp::kRead, 0, where);
  std::string line;
  char chunk[256];
  for (std::size_t left = capacity + kLineEndSearch; left > 0;) {
    const ssize_t n = Retrying([&] { return SysNoRetry().read(fd_, chunk, std::min(sizeof chunk, left)); });
    StopOnOsError(n < 0, name_, FileOp::kRead, device_, where);
    if (n == 0) return line;
    left -= static_cast<std::size_t>(n);
    for (ssize_t i = 0; i < n; ++i) {
      const char c = chunk[i];
      if (c == kCarriageReturn || c == kLineFeed || c == kCtrlZ) return line;
      if (line.size() < capacity) line += c;
    }
  }
  return line;
}

void TextFile::Write(std::string_view bytes, std::source_location where) {
  if (fd_ < 0) StopOnFileError(failure::kNotOpen, name_, FileOp::kWrite, 0, where);
  while (!bytes.empty()) {
    // A FIFO whose reader has stopped reading, or a stalled printer, blocks here.
    const ssize_t n = Retrying([&] { return SysNoRetry().write(fd_, bytes.data(), bytes.size()); });
    StopOnOsError(n <= 0, name_, FileOp::kWrite, device_, where);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void TextFile::Close(std::source_location where) {
  if (fd_ < 0) StopOnFileError(failure::kNotOpen, name_, FileOp::kClose, 0, where);
  const int fd = fd_;
  fd_ = -1;
  if (owned_) StopOnOsError(Sys().close(fd) != 0 && errno != EINTR, name_, FileOp::kClose, device_, where);
}

}  // namespace cheatfolio
