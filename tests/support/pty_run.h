// Runs a program's body in a child whose controlling terminal is a fresh 80 x 25
// pseudo-terminal, through the real terminal and the runner, and keeps what it left behind.
#pragma once

#include <termios.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/program_runner.h"

namespace cheatfolio::testing {

inline constexpr std::string_view kTakeOver = "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b[?7l";
inline constexpr std::string_view kGiveBack = "\x1b[0m\x1b[r\x1b[?25h\x1b[?7h\x1b[?1036r\x1b[?1049l";

struct PtyRun {
  int exitCode = -1;     // when the child exited
  int signal = 0;        // when a signal ended it (SIGKILL: it hung and the harness ended it)
  std::string terminal;  // every byte the child wrote to its terminal
  std::string standardOutput;
  std::string standardError;
  termios modesAfter{};
};

struct PtyScript {
  // Typed once the terminal is taken over, one after another with a pause between them, so a
  // later piece (a Ctrl-C) reaches a program that has got where the earlier ones led.
  std::vector<std::string> keys;
  int pauseMilliseconds = 400;
  // Sent once the keys are typed, when not 0.
  int signal = 0;
  // Runs in the parent before the keys, with the name of the child's terminal (/dev/pts/N).
  std::function<void(const std::string&)> beforeKeys;
  // The terminal answers the questions of the start as one that speaks the keyboard protocol
  // (kitty's) would, and the keys are typed once the program has pushed it; otherwise it
  // answers as xterm does.
  bool keyboardProtocol = false;
};

// What a terminal that speaks the keyboard protocol answers to the start's questions: its flags
// (none pushed yet), then its device attributes.
inline constexpr std::string_view kKeyboardProtocolAnswer = "\x1b[?0u\x1b[?62;22c";
// What every other terminal answers: only its device attributes (xterm's).
inline constexpr std::string_view kDeviceAttributesAnswer = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
inline constexpr std::string_view kAskKeyboardProtocol = "\x1b[?u\x1b[c";
inline constexpr std::string_view kPushKeyboardProtocol = "\x1b[>1u";
inline constexpr std::string_view kPopKeyboardProtocol = "\x1b[<u";

// Runs `body` as the programs' mains do, as a program named "prog": in the real terminal, with
// the machine's speaker.
int RunAsMainDoes(const std::function<int(Console&)>& body, const EndExplainer& explain);

// Everything left to read on `fd`, up to its end.
std::string Drain(int fd);

// Standard output and standard error are pipes. A child still running ten seconds after the last
// key is ended by its pid.
PtyRun RunInPty(const std::function<int(Console&)>& body, const EndExplainer& explain, const PtyScript& script);

}  // namespace cheatfolio::testing
