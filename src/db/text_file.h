// Text files: the configuration file and the printer port. Each operation checks its outcome
// and ends the program through StopOnFileError when it fails. A call interrupted by a signal is
// tried again, after the break check (base/break_check.h) has had its chance to end the program.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace cheatfolio {

class TextFile {
 public:
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile();

  // Opens an existing file for reading.
  void OpenForReading(const std::string& name,
                      std::source_location where = std::source_location::current());
  // Creates the file or empties an existing one; a device name opens the device.
  void OpenForWriting(const std::string& name,
                      std::source_location where = std::source_location::current());
  // Writes to an already open descriptor (standard output), which Close leaves open.
  void Attach(int fd, const std::string& name);

  // The first line: up to, not including, the first CR, LF or Ctrl-Z, or to the end of the
  // file; at most `capacity` characters of it are kept. The line's end is looked for only a
  // bounded way behind them, so a file without end (a link to /dev/zero) cannot hold the
  // program; nothing behind the line is needed.
  std::string ReadFirstLine(std::size_t capacity,
                            std::source_location where = std::source_location::current());
  void Write(std::string_view bytes, std::source_location where = std::source_location::current());
  void Close(std::source_location where = std::source_location::current());

 private:
  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  bool device_ = false;
};

}  // namespace cheatfolio
