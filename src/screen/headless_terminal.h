// A terminal with no device behind it: keys come from a script, the screen is kept as the last
// image shown, and the speaker's tones and pauses are logged instead of played and slept.
#pragma once

#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace cheatfolio {

// Thrown when a screen waits for a key the script does not have.
class ScriptExhausted : public std::runtime_error {
 public:
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

class HeadlessTerminal : public Terminal, public Speaker {
 public:
  // Queues keys in order.
  HeadlessTerminal& Keys(std::initializer_list<KeyEvent> keys);
  HeadlessTerminal& Key(KeyEvent key);
  // Queues each byte of `text` as a plain character.
  HeadlessTerminal& Type(std::string_view text);
  std::size_t KeysLeft() const { return script_.size(); }

  void Present(const ScreenImage& screen) override;
  KeyEvent ReadKey() override;
  bool BreakRequested() override { return breakRequested_; }
  void Bell() override { events_.push_back("bell"); }
  void Forget() override { ++forgets_; }
  void BeginOutsideWait() override { events_.push_back("outside wait"); }
  void EndOutsideWait(bool ending) override { events_.push_back(ending ? "outside wait ended" : "outside wait over"); }

  void Tone(int hertz) override { events_.push_back("tone " + std::to_string(hertz)); }
  void Silence() override { events_.push_back("silence"); }
  void Pause(int milliseconds) override { events_.push_back("pause " + std::to_string(milliseconds)); }

  // "tone 440", "pause 100", "silence", "bell", "key" (each key read), "outside wait" and its end
  // ("outside wait over", or "outside wait ended" by an exception), in order.
  const std::vector<std::string>& Events() const { return events_; }
  void ClearEvents() { events_.clear(); }
  const ScreenImage& Shown() const { return shown_; }
  int Presents() const { return presents_; }
  // How often the console said that the device's own picture was lost (RedrawInFull).
  int Forgets() const { return forgets_; }

 private:
  std::deque<KeyEvent> script_;
  std::vector<std::string> events_;
  ScreenImage shown_{};
  int presents_ = 0;
  int forgets_ = 0;
  bool breakRequested_ = false;
};

}  // namespace cheatfolio
