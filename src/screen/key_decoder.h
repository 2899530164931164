// Turns the bytes a Unix terminal sends for its keys into the keys of a PC keyboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "screen/terminal.h"

namespace cheatfolio {

// How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
inline constexpr int kEscapeWaitMilliseconds = 25;

// Stateful: bytes may arrive in any pieces, and a piece that ends inside a sequence or a UTF-8
// character is held until the next piece or until Timeout().
class KeyDecoder {
 public:
  // Takes the bytes that have arrived and gives the keys they complete, in order.
  std::vector<KeyEvent> Feed(std::string_view bytes);
  // No further byte came within the wait: gives the keys the held bytes stand for on their own
  // (a lone ESC is Esc) and drops the rest.
  std::vector<KeyEvent> Timeout();
  // True while bytes are held that a following byte could still complete.
  bool Waiting() const { return !held_.empty(); }

 private:
  std::vector<KeyEvent> Decode(bool noMoreBytes);
  std::string held_;
};

}  // namespace cheatfolio
