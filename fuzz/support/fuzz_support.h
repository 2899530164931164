// What the fuzz targets share: a scratch folder to work in, keys made from fuzz bytes, a console
// on the headless terminal, and a check that stops the run with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/program_state.h"
#include "screen/console.h"
#include "screen/headless_terminal.h"

namespace cheatfolio::fuzz {

// One run of a target over one input. Each target defines it; the entry point that libFuzzer
// calls is here, and it first makes the scratch folder (EnterScratchFolder).
void TestOneInput(std::string_view input);

// Stops the run (libFuzzer keeps the input) when `holds` is false.
void Check(bool holds, std::string_view what);

// Makes a fresh folder, in memory where the machine has /dev/shm, and works in it until the
// process ends, when it is removed. Every call after the first only returns its path.
const std::string& EnterScratchFolder();

// Stops the run unless `text` is valid UTF-8 without a C0 control, DEL or C1 control (as a
// byte or as UTF-8): what a message may show the user's terminal.
void CheckPrintable(std::string_view text, std::string_view what);

void WriteFile(const std::string& name, std::string_view bytes);
std::string ReadFile(const std::string& name);

// Keys as the console hands them on: each byte a plain key, except that 0 is an extended key
// whose scan code is the byte after it. No Ctrl-Break: that only ends the program.
std::vector<KeyEvent> KeysFromBytes(std::string_view bytes);

// Standard output that keeps nothing.
class DiscardedOutput : public StandardOutput {
 public:
  void Write(std::string_view) override {}
  bool IsScreen() const override { return false; }
};

// The headless terminal with a look at each screen as a key is about to be read, and keys that
// a screen opened from another one reads before the rest of the script.
class WatchedTerminal : public HeadlessTerminal {
 public:
  std::function<void(const ScreenImage&)> beforeKey;
  void KeysFirst(std::initializer_list<KeyEvent> keys) { first_.insert(first_.begin(), keys); }
  void KeysFirst(const std::vector<KeyEvent>& keys) { first_.insert(first_.begin(), keys.begin(), keys.end()); }
  std::size_t KeysLeftInAll() const { return first_.size() + KeysLeft(); }
  KeyEvent ReadKey() override;

 private:
  std::deque<KeyEvent> first_;
};

// A program state on the headless terminal, as the screens receive it.
struct HeadlessProgram {
  WatchedTerminal terminal;
  Console console{terminal, terminal};
  DiscardedOutput output;
  ProgramState state{console, output};
};

}  // namespace cheatfolio::fuzz
