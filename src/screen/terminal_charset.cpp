#include "screen/terminal_charset.h"

#include <iconv.h>

#include <cerrno>
#include <optional>

#include "codepage/cp437.h"
#include "codepage/utf8.h"

namespace cheatfolio {

namespace {

constexpr std::string_view kUtf8Codeset = "UTF-8";
// What nl_langinfo calls the character set of the C and POSIX locales.
constexpr std::string_view kAsciiCodeset = "ANSI_X3.4-1968";
constexpr char kMissing = '?';

// Code page 437's line characters, 0xB3 to 0xDA, as the VT100 line-drawing letter of the same
// shape, the double lines taken as single: x is a vertical line, q a horizontal one, l k m j
// the corners (top left, top right, bottom left, bottom right), t u w v the tees (pointing
// right, left, down, up) and n the cross.
constexpr std::uint8_t kFirstLine = 0xB3;
constexpr std::uint8_t kLastLine = 0xDA;
constexpr std::string_view kLineLetters = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(kLineLetters.size() == kLastLine - kFirstLine + 1);

// The letter's ASCII stand-in where the terminal cannot draw it.
char AsciiLine(char letter) {
  if (letter == 'q') return '-';
  if (letter == 'x') return '|';
  return '+';
}

// One character through iconv: none where the target set lacks it. `incomplete`: the bytes
// only begin a character.
std::optional<std::string> Convert(iconv_t converter, std::string_view from, bool* incomplete = nullptr) {
  std::string input(from);
  char out[16];
  char* inPointer = input.data();
  std::size_t inLeft = input.size();
  char* outPointer = out;
  std::size_t outLeft = sizeof out;
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  if (::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
    if (incomplete != nullptr) *incomplete = errno == EINVAL;
    return std::nullopt;
  }
  if (::iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out, static_cast<std::size_t>(outPointer - out));
}

// Bytes that are plain characters: no control code of the terminal's (C0, DEL, and the C1
// codes that an 8-bit terminal acts on) can come from a cell.
bool Printable(std::string_view bytes) {
  if (bytes.empty()) return false;
  for (const char c : bytes) {
    if (IsControlCode(static_cast<std::uint8_t>(c))) return false;
  }
  return bytes.size() > 1 || static_cast<std::uint8_t>(bytes[0]) < 0x80 || static_cast<std::uint8_t>(bytes[0]) >= 0xA0;
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : handle_(::iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Open()) ::iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Open() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t Handle() const { return handle_; }

 private:
  iconv_t handle_;
};

}  // namespace

CellCharset CellCharset::ForCodeset(const std::string& codeset, const LineDrawingSet& lineDrawing) {
  CellCharset charset;
  if (codeset == kUtf8Codeset) return charset;
  charset.utf8_ = false;
  charset.enter_ = lineDrawing.enter;
  charset.exit_ = lineDrawing.exit;
  const bool hasSet = !lineDrawing.enter.empty() && !lineDrawing.exit.empty();

  const Converter toLocale(codeset, std::string(kUtf8Codeset));
  for (int code = 0; code < 256; ++code) {
    Glyph& glyph = charset.glyphs_[static_cast<std::size_t>(code)];
    if (code < kFirstLine || code > kLastLine) {
      std::string utf8;
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(code)));
      const std::optional<std::string> local =
          utf8.size() == 1 ? std::optional(utf8) : toLocale.Open() ? Convert(toLocale.Handle(), utf8) : std::nullopt;
      glyph.plain = local && Printable(*local) ? *local : std::string(1, kMissing);
      glyph.bytes = glyph.plain;
      continue;
    }
    const char letter = kLineLetters[static_cast<std::size_t>(code - kFirstLine)];
    glyph.plain = std::string(1, AsciiLine(letter));
    glyph.bytes = glyph.plain;
    // acsc: pairs of a VT100 letter and the terminal's byte for it.
    for (std::size_t i = 0; hasSet && i + 1 < lineDrawing.pairs.size(); i += 2) {
      if (lineDrawing.pairs[i] != letter) continue;
      glyph.bytes = std::string(1, lineDrawing.pairs[i + 1]);
      glyph.lineDrawing = true;
      charset.lineDrawing_ = true;
      break;
    }
  }
  if (charset.lineDrawing_) charset.enable_ = lineDrawing.enable;

  // The locale's high bytes as typed characters, where each is a character of its own.
  const Converter fromLocale(std::string(kUtf8Codeset), codeset);
  charset.singleByte_ = codeset != kAsciiCodeset && fromLocale.Open();
  for (int byte = 0x80; byte < 0x100 && charset.singleByte_; ++byte) {
    bool incomplete = false;
    const std::optional<std::string> utf8 =
        Convert(fromLocale.Handle(), std::string(1, static_cast<char>(byte)), &incomplete);
    // The start of a longer character: the locale's characters are not one byte each.
    if (incomplete) charset.singleByte_ = false;
    if (!utf8) continue;
    const Utf8Character character = DecodeUtf8InWholeText(*utf8);
    if (character.kind != Utf8Character::Kind::kCharacter || character.length != utf8->size()) continue;
    const std::optional<std::uint8_t> cp437 = UnicodeToCp437(character.character);
    if (cp437 && *cp437 >= 0x80) charset.highBytes_[static_cast<std::size_t>(byte - 0x80)] = *cp437;
  }
  if (!charset.singleByte_) charset.highBytes_ = {};
  return charset;
}

void CellCharset::AppendCell(std::string& out, std::uint8_t code, bool& lineDrawingOn) const {
  if (utf8_) {
    AppendUtf8(out, Cp437ToUnicode(code));
    return;
  }
  const Glyph& glyph = glyphs_[code];
  if (glyph.lineDrawing != lineDrawingOn) {
    out += glyph.lineDrawing ? enter_ : exit_;
    lineDrawingOn = glyph.lineDrawing;
  }
  out += glyph.bytes;
}

void CellCharset::EndFrame(std::string& out, bool& lineDrawingOn) const {
  if (!lineDrawingOn) return;
  out += exit_;
  lineDrawingOn = false;
}

void CellCharset::AppendPlain(std::string& out, std::uint8_t code) const {
  if (utf8_) {
    AppendUtf8(out, Cp437ToUnicode(code));
    return;
  }
  out += glyphs_[code].plain;
}

bool CellCharset::TypedHighBytes(HighByteKeys& keys) const {
  if (!singleByte_) return false;
  keys = highBytes_;
  return true;
}

}  // namespace cheatfolio
