// A headless terminal that keeps every screen it was shown, and a standard output that keeps
// what was written to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"
#include "screen/headless_terminal.h"

namespace cheatfolio::testing {

class RecordingTerminal : public HeadlessTerminal {
 public:
  void Present(const ScreenImage& screen) override {
    images.push_back(screen);
    HeadlessTerminal::Present(screen);
  }
  KeyEvent ReadKey() override {
    screens_.push_back(Shown());
    return HeadlessTerminal::ReadKey();
  }
  // The screen when key `index` (from 0) was read: what the keys before it left.
  const ScreenImage& AtKey(std::size_t index) const { return screens_.at(index); }
  std::size_t KeysRead() const { return screens_.size(); }

  // Every screen shown, in order.
  std::vector<ScreenImage> images;

 private:
  std::vector<ScreenImage> screens_;
};

// Standard output as a redirected file would receive it.
class CapturedOutput : public StandardOutput {
 public:
  void Write(std::string_view bytes) override { bytes_ += bytes; }
  bool IsScreen() const override { return false; }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace cheatfolio::testing
