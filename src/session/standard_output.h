// The two places standard output can lead: a file or pipe the user redirected it to, or the
// terminal the screens are drawn on.
#pragma once

#include "session/program_state.h"
#include "db/text_file.h"

namespace cheatfolio {

// Standard output as the descriptor the program was started with.
class DescriptorOutput : public StandardOutput {
 public:
  DescriptorOutput();
  void Write(std::string_view bytes) override;
  bool IsScreen() const override { return false; }

 private:
  TextFile stream_;
};

// Standard output that is the screen itself: the bytes land on the console at its cursor, over
// the whole screen, scrolling it, and are shown at once. Whatever screen they covered is drawn
// again by its own loop.
class ScreenOutput : public StandardOutput {
 public:
  explicit ScreenOutput(Console& console) : console_(console) {}
  void Write(std::string_view bytes) override;
  bool IsScreen() const override { return true; }

 private:
  Console& console_;
};

}  // namespace cheatfolio
