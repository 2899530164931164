// The user's own terminal behind the console: the controlling terminal in raw mode on its
// alternate screen, given back as it was found on every way out of the program.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "screen/key_decoder.h"
#include "screen/renderer.h"
#include "screen/terminal.h"
#include "screen/terminal_charset.h"
#include "screen/terminal_modes.h"

namespace cheatfolio {

class RealTerminal : public Terminal {
 public:
  // Opens the controlling terminal (/dev/tty, so that standard output stays free), as yet
  // untouched; none when the process has no controlling terminal. One at a time.
  static std::unique_ptr<RealTerminal> Open();
  // Takes it over: raw mode, the alternate screen, the signal handlers that give it back.
  void TakeOver();
  ~RealTerminal() override;
  RealTerminal(const RealTerminal&) = delete;
  RealTerminal& operator=(const RealTerminal&) = delete;

  void Present(const ScreenImage& screen) override;
  KeyEvent ReadKey() override;
  bool BreakRequested() override;
  void Bell() override;
  void Forget() override { renderer_.Invalidate(); }
  void BeginOutsideWait() override;
  void EndOutsideWait(bool ending) override;

  // Gives the terminal back: leaves the alternate screen, shows the cursor, resets colours, the
  // scrolling region, autowrap and the Alt setting, restores the modes and the signal handlers.
  // Idempotent.
  void Restore();
  // Writes bytes to the terminal as they stand.
  void Write(std::string_view bytes);
  // How the cells' characters are written to this terminal.
  const CellCharset& Charset() const { return renderer_.Charset(); }

 private:
  RealTerminal(int fd, int wakeRead, ColourMode mode, CellCharset cells, KeyCharset keys);
  void TakeResize();
  void ReadAvailable();
  void Queue(const std::vector<KeyEvent>& keys, bool behindNotice);
  int QuietMilliseconds() const;  // since the last byte came
  // What the terminal answered to the questions asked at start: noted, and acted on.
  void NoteReplies();
  void TakeReplies();
  void AwaitLastReply();
  // Pushes the keyboard protocol onto the terminal, or pops it, as the program now wants it.
  void PushKeysAsWanted();

  int fd_;
  int wakeRead_;  // the read end of the pipe the signal handlers wake the key loop through
  Renderer renderer_;
  TerminalSize size_{};
  KeyDecoder decoder_;
  std::chrono::steady_clock::time_point lastByte_;
  bool heldBehindNotice_ = false;  // the decoder holds bytes read while the notice showed
  std::deque<KeyEvent> keys_;
  std::optional<ScreenImage> last_;  // the last screen presented, to draw again after a resize
  // Whether the terminal speaks the keyboard protocol: asked at start, and known once it answers.
  enum class KeyProtocol { kAsked, kSpoken, kNotSpoken };
  KeyProtocol keyProtocol_ = KeyProtocol::kAsked;
  int outsideWaits_ = 0;  // nested
  bool restored_ = false;
};

}  // namespace cheatfolio
