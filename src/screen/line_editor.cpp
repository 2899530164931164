/*
 * Edits one line of text key by key. EditLine makes an editor for a single call; Run prepares the
 * cursor and the row, writes the prompt and hands over to Edit, which loops on GetKey and passes
 * plain keys that do not end the line to Take. The text grows only through Echo and shrinks only
 * through EraseLast, so the held line and its glyphs change together.
 */
#include "screen/line_editor.h"

#include "screen/furniture.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr std::uint8_t kCtrlD = 4;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kDelete = 127;

bool Printable(std::uint8_t key) { return key >= ' ' && key != kDelete; }

}  // namespace

// A friend of the console: the echo steps back over what it wrapped (EraseBack), and a pending
// scan code is the console's own.
class LineEditor {
 public:
  LineEditor(Console& console, const LinePrompt& how) : console_(console), how_(how) {}

  std::optional<std::string> Run() {
    console_.pendingScan_ = -1;
    const CursorShape shapeBefore = console_.ReadCursorShape();
    if (how_.showCursor) ShowCursor(console_);
    if (how_.row != 0) {
      console_.SetWindow(how_.column, how_.row, kScreenColumns, how_.row);
      console_.ClearWindow();
    }
    if (!how_.prompt.empty()) console_.WriteGlyphs(how_.prompt);
    const std::optional<std::string> typed = Edit();
    if (how_.showCursor) console_.WriteCursorShape(shapeBefore);
    return typed;
  }

 private:
  std::optional<std::string> Edit() {
    for (;;) {
      const std::uint8_t key = console_.GetKey();
      if (key == 0) {
        console_.GetKey();  // the scan code of an extended key, which the editor ignores
        continue;
      }
      if (key == kEnterKey) return line_;
      if (key == kEscapeKey && how_.escape == LinePrompt::Escape::kCancels) return std::nullopt;
      Take(key);
      console_.CheckBreak();
    }
  }

  void Take(std::uint8_t key) {
    const std::string* previous = how_.previous;
    if (key == kBackspaceKey) {
      if (!line_.empty()) EraseLast();
    } else if (key == kEscapeKey) {
      while (!line_.empty()) EraseLast();
    } else if (key == kCtrlD && previous != nullptr) {
      // Position alone picks the character: with "menu" as the previous line and "xy" typed, the
      // next one is its third, n.
      if (line_.size() < previous->size()) Echo(static_cast<std::uint8_t>((*previous)[line_.size()]));
    } else if (key == kCtrlF && previous != nullptr) {
      // Both limits are needed: Echo refuses a character once the line is full, so without the
      // room test a longer previous line would keep this loop running for ever.
      while (line_.size() < previous->size() && line_.size() < how_.room) {
        Echo(static_cast<std::uint8_t>((*previous)[line_.size()]));
      }
    } else if (Printable(key)) {
      Echo(key);
    }
  }

  void Echo(std::uint8_t ch) {
    if (line_.size() >= how_.room) return;
    line_ += static_cast<char>(ch);
    console_.PutGlyph(ch);
  }

  void EraseLast() {
    // pop_back on an empty string is undefined, so callers test for that first.
    line_.pop_back();
    console_.EraseBack();
  }

  Console& console_;
  const LinePrompt& how_;
  std::string line_;
};

std::optional<std::string> EditLine(Console& console, const LinePrompt& how) {
  return LineEditor(console, how).Run();
}

}  // namespace cheatfolio
