/*
 * Queued keys are read back first in, first out; they must be queued before the read that needs
 * them, since reading throws rather than waits.
 */
#include "screen/headless_terminal.h"

namespace cheatfolio {

HeadlessTerminal& HeadlessTerminal::Keys(std::initializer_list<KeyEvent> keys) {
  script_.insert(script_.end(), keys.begin(), keys.end());
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Key(KeyEvent key) {
  script_.push_back(key);
  return *this;
}

HeadlessTerminal& HeadlessTerminal::Type(std::string_view text) {
  for (const char c : text) script_.push_back(KeyEvent::Char(static_cast<std::uint8_t>(c)));
  return *this;
}

void HeadlessTerminal::Present(const ScreenImage& screen) {
  shown_ = screen;
  ++presents_;
}

KeyEvent HeadlessTerminal::ReadKey() {
  if (script_.empty()) throw ScriptExhausted();
  const KeyEvent key = script_.front();
  script_.pop_front();
  events_.push_back("key");
  // The break flag rises when the key is read, not when it is queued, and nothing here lowers it
  // again.
  if (key.kind == KeyEvent::Kind::kBreak) breakRequested_ = true;
  return key;
}

}  // namespace cheatfolio
