// Turns the bytes a Unix terminal sends for its keys into the keys of a PC keyboard: where a key's
// bytes begin and end, here; which key they are, in key_sequences.h and keyboard_protocol.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/terminal.h"

namespace cheatfolio {

// What a byte of 0x80 or above stands for, which only the locale can tell: in a UTF-8 locale
// it is part of a UTF-8 character; in a locale of 8-bit characters (Latin-1, say) it is one of
// them; otherwise (the C and POSIX locales) a terminal may also send Alt by setting the eighth
// bit of the key (xterm with eightBitInput, rxvt with meta8).
enum class KeyEncoding { kUtf8, kEightBit, kSingleByte };

// The code page 437 byte (128 to 255) of each byte from 128 to 255 that a key of an 8-bit locale
// sends, 0 for a byte whose character code page 437 lacks or keeps below 128.
using HighByteKeys = std::array<std::uint8_t, 128>;

struct KeyCharset {
  KeyCharset(KeyEncoding e) : encoding(e) {}  // NOLINT: a plain encoding is a charset
  KeyCharset(const HighByteKeys& keys) : encoding(KeyEncoding::kSingleByte), highBytes(keys) {}  // NOLINT
  KeyEncoding encoding;
  HighByteKeys highBytes{};  // of kSingleByte
};

// How long held bytes wait for the next one. A lone ESC is the Esc key after a short wait (a
// remote link may split a sequence after its ESC); once a sequence has begun (ESC [, ESC O, a
// terminal's reply), nothing but the rest of it can follow, so it waits much longer.
inline constexpr int kLoneByteWaitMilliseconds = 100;
inline constexpr int kSequenceWaitMilliseconds = 1500;
// Held bytes that only further bytes can settle (a UTF-8 character begun in a UTF-8 locale).
inline constexpr int kNoTimeLimit = -1;
// A sequence or string still unfinished at this length is swallowed: whatever a terminal sends
// is far shorter (a colour reply is two dozen bytes), so its end was lost.
inline constexpr std::size_t kLongestSequence = 512;

// One step of decoding: what the bytes at the front of those held make.
//
// kKey: the first `length` bytes are one key.
//
// kSwallowed: the first `length` bytes are no key and are dropped whole, wherever they come
// among the keys, never read as letters:
// - CSI (ESC [) and SS3 (ESC O) sequences that are no key of the table: focus events, the marks
//   of a bracketed paste, SGR mouse reports, and any other a terminal sends when a program
//   before this one asked for it;
// - X10 mouse reports: ESC [ M and three bytes of any value;
// - the control strings OSC (ESC ]), DCS (ESC P), APC (ESC _) and PM (ESC ^), up to BEL or to
//   the string terminator ESC \ (a reply to a query that another program sent may arrive after
//   that program has ended);
// - a sequence or string broken off by a byte that cannot continue it (the bytes before that
//   byte, which is read afresh), or unfinished when its wait runs out or at kLongestSequence
//   bytes (all of it; ESC O alone is Alt-O);
// - Alt with a key that has no PC code, such as Alt with a non-ASCII character (ESC and the
//   whole character);
// - in a UTF-8 locale, bytes that are no UTF-8 character (as far as the character got before a
//   byte broke it off, which is read afresh), and characters that code page 437 does not have
//   or keeps among its control codes;
// - in a locale of 8-bit characters, a high byte whose character code page 437 lacks.
//
// kWait: the bytes so far could still grow into a longer key, so none is taken yet; they wait
// `waitMilliseconds` for the next byte, or without limit (kNoTimeLimit) where only a byte can
// settle them. Once the wait has run out they are taken as they stand.
//
// Two of the terminal's replies are swallowed like any other, and also told (`reply`): the
// keyboard protocol's flags and the device attributes, the answers to the questions the real
// terminal asks at start.
enum class TerminalReply : std::uint8_t {
  kNone,
  kKeyboardFlags,     // CSI ? flags u: the terminal speaks the keyboard protocol
  kDeviceAttributes,  // CSI ? ... c: every terminal's answer to CSI c
};

struct KeyStep {
  enum class Kind : std::uint8_t { kWait, kKey, kSwallowed };
  Kind kind = Kind::kWait;
  std::size_t length = 0;  // the bytes taken; none for a wait
  KeyEvent key{};          // of kKey
  int waitMilliseconds = kNoTimeLimit;  // of kWait
  TerminalReply reply = TerminalReply::kNone;  // of kSwallowed

  static constexpr KeyStep Wait(int milliseconds) { return {Kind::kWait, 0, {}, milliseconds}; }
  static constexpr KeyStep Key(std::size_t length, KeyEvent key) { return {Kind::kKey, length, key, kNoTimeLimit}; }
  static constexpr KeyStep Swallowed(std::size_t length, TerminalReply reply = TerminalReply::kNone) {
    return {Kind::kSwallowed, length, {}, kNoTimeLimit, reply};
  }
  // The key where there is one, otherwise swallowed.
  static constexpr KeyStep Taken(std::size_t length, std::optional<KeyEvent> key) {
    return key ? Key(length, *key) : Swallowed(length);
  }
};

// The step for `bytes` (not empty), the front of the bytes held. With `waitOver` (no byte has
// come for the wait the bytes had) it is never a wait: the bytes stand as they are, and a lone
// ESC is the Esc key.
KeyStep NextKeyStep(std::string_view bytes, bool waitOver, const KeyCharset& charset);

// Stateful: bytes may arrive in any pieces, and a piece that ends inside a sequence or a UTF-8
// character is held until the next piece or until its wait has run out. The decoder keeps no
// clock: the caller tells it how long no byte has come.
class KeyDecoder {
 public:
  explicit KeyDecoder(KeyCharset charset) : charset_(charset) {}

  // Takes the bytes that have arrived and gives the keys they complete, in order.
  std::vector<KeyEvent> Feed(std::string_view bytes);
  // No byte has come for `milliseconds` since the last one: gives the keys of held bytes whose
  // wait that has run out, as they stand on their own (a lone ESC is Esc); the rest is dropped.
  std::vector<KeyEvent> Pause(int milliseconds);
  // How long the held bytes wait for the next byte; kNoTimeLimit when nothing is held or no
  // pause can settle them.
  int WaitMilliseconds() const;
  // True while bytes are held that a following byte could still complete.
  bool Waiting() const { return !held_.empty(); }
  // The terminal's replies among the bytes decoded since the last call, in the order they came.
  std::vector<TerminalReply> TakeReplies() { return std::exchange(replies_, {}); }

 private:
  std::vector<KeyEvent> Decode(int quietMilliseconds);
  KeyCharset charset_;
  std::string held_;
  std::vector<TerminalReply> replies_;
};

}  // namespace cheatfolio
