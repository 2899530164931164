// Turns the bytes a Unix terminal sends for its keys into the keys of a PC keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace cheatfolio {

// What a byte of 0x80 or above stands for, which only the locale can tell: in a UTF-8 locale
// it is part of a UTF-8 character; otherwise a terminal may also send Alt by setting the
// eighth bit of the key (xterm with eightBitInput, rxvt with meta8).
enum class KeyEncoding { kUtf8, kEightBit };

// How long held bytes wait for the next one. A lone ESC is the Esc key after a short wait (a
// remote link may split a sequence after its ESC); once a sequence has begun (ESC [, ESC O, a
// terminal's reply), nothing but the rest of it can follow, so it waits much longer.
inline constexpr int kLoneByteWaitMilliseconds = 100;
inline constexpr int kSequenceWaitMilliseconds = 1500;
// Held bytes that only further bytes can settle (a UTF-8 character begun in a UTF-8 locale).
inline constexpr int kNoTimeLimit = -1;

// Stateful: bytes may arrive in any pieces, and a piece that ends inside a sequence or a UTF-8
// character is held until the next piece or until its wait has run out. The decoder keeps no
// clock: the caller tells it how long no byte has come.
class KeyDecoder {
 public:
  explicit KeyDecoder(KeyEncoding encoding) : encoding_(encoding) {}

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

 private:
  std::vector<KeyEvent> Decode(int quietMilliseconds);
  KeyEncoding encoding_;
  std::string held_;
};

}  // namespace cheatfolio
