// The cells' characters outside a UTF-8 locale: the frames in the terminal's line-drawing set,
// the rest in the locale's own set, and the locale's high bytes as typed characters.
#include "screen/terminal_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/key_decoder.h"
#include "screen/renderer.h"

namespace cheatfolio {
namespace {

// xterm's terminfo entry.
const LineDrawingSet kXterm{"\x1b(0", "\x1b(B", "", "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~"};
// The Linux console's: the set is the console font's own PC characters.
const LineDrawingSet kLinux{"\x1b[11m", "\x1b[10m", "", "+\x10,\x11-\x18.\x19" "0\xdb`\x04" "a\xb1" "f\xf8g\xf1h\xb0i\xce"
                            "j\xd9k\xbfl\xdam\xc0n\xc5o~p\xc4q\xc4r\xc4s_t\xc3u\xb4v\xc1w\xc2x\xb3y\xf3z\xf2{\xe3|\xd8}\x9c~\xfe"};
constexpr const char* kLatin1 = "ISO-8859-1";
constexpr const char* kAscii = "ANSI_X3.4-1968";

// The top of a double frame, a separator, a blank, é, a smiley, the light shade, a letter, and a
// single corner at the end, drawn as one run of a frame.
const std::vector<std::uint8_t> kCells = {0xC9, 0xCD, 0xBB, 0xB3, ' ', 0x82, 0x01, 0xB0, 'A', 0xDA};

std::string Frame(const CellCharset& charset) {
  std::string out;
  bool on = false;
  for (const std::uint8_t code : kCells) charset.AppendCell(out, code, on);
  charset.EndFrame(out, on);
  EXPECT_FALSE(on);
  return out;
}

std::string Plain(const CellCharset& charset) {
  std::string out;
  for (const std::uint8_t code : kCells) charset.AppendPlain(out, code);
  return out;
}

TEST(CellCharset, DrawsLinesInTheLineDrawingSetSingleAndTheRestInTheLocalesSet) {
  struct Case {
    const char* what;
    const char* codeset;
    LineDrawingSet lineDrawing;
    std::string frame, plain;
  };
  const Case cases[] = {
      {"UTF-8 as it always was", "UTF-8", kXterm, "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x94\x82 \xc3\xa9\xe2\x98\xba\xe2\x96\x91" "A\xe2\x94\x8c",
       "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\xe2\x94\x82 \xc3\xa9\xe2\x98\xba\xe2\x96\x91" "A\xe2\x94\x8c"},
      {"Latin-1 in xterm", kLatin1, kXterm, "\x1b(0lqkx\x1b(B \xe9??A\x1b(0l\x1b(B", "+-+| \xe9??A+"},
      {"the C locale in xterm: nothing above 127", kAscii, kXterm, "\x1b(0lqkx\x1b(B ???A\x1b(0l\x1b(B", "+-+| ???A+"},
      {"Latin-1 on the Linux console", kLatin1, kLinux, "\x1b[11m\xda\xc4\xbf\xb3\x1b[10m \xe9??A\x1b[11m\xda\x1b[10m",
       "+-+| \xe9??A+"},
      {"a terminal without a line-drawing set", kAscii, LineDrawingSet{}, "+-+| ???A+", "+-+| ???A+"},
      {"a set that lacks a letter draws that one in ASCII", kAscii, LineDrawingSet{"\x1b(0", "\x1b(B", "", "qqxx"},
       "+\x1b(0q\x1b(B+\x1b(0x\x1b(B ???A+", "+-+| ???A+"},
  };
  for (const Case& c : cases) {
    const CellCharset charset = CellCharset::ForCodeset(c.codeset, c.lineDrawing);
    EXPECT_EQ(Frame(charset), c.frame) << c.what;
    EXPECT_EQ(Plain(charset), c.plain) << c.what;
  }
  EXPECT_EQ(CellCharset::ForCodeset(kLatin1, kXterm).LineDrawingOff(), "\x1b(B");
  EXPECT_EQ(CellCharset::ForCodeset(kAscii, LineDrawingSet{}).LineDrawingOff(), "");
  EXPECT_EQ(CellCharset::ForCodeset("UTF-8", kXterm).LineDrawingOff(), "");
}

TEST(CellCharset, ControlCodesNeverComeFromACell) {
  // Code page 437's symbols in place of the control codes have no form in Latin-1; the C1
  // codes of an 8-bit terminal are never written for a character.
  const CellCharset charset = CellCharset::ForCodeset(kLatin1, kXterm);
  for (int code = 0; code < 256; ++code) {
    std::string out;
    bool on = false;
    charset.AppendCell(out, static_cast<std::uint8_t>(code), on);
    for (const char c : out) {
      const auto byte = static_cast<std::uint8_t>(c);
      if (byte == 0x1b) continue;  // the set's own switch
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && (byte < 0x80 || byte >= 0xA0)) << code;
    }
  }
}

TEST(CellCharset, TheHighBytesOfAnEightBitLocaleAreItsCharacters) {
  HighByteKeys keys{};
  ASSERT_TRUE(CellCharset::ForCodeset(kLatin1, kXterm).TypedHighBytes(keys));
  EXPECT_EQ(keys[0xE9 - 0x80], 130);  // é
  EXPECT_EQ(keys[0xA3 - 0x80], 156);  // £
  EXPECT_EQ(keys[0xC0 - 0x80], 0);    // À: no code page 437 character
  EXPECT_EQ(keys[0x85 - 0x80], 0);    // a C1 code
  // In the C locale a high byte is an 8-bit Meta key, in UTF-8 a part of a character, and in a
  // locale of longer characters neither table applies.
  EXPECT_FALSE(CellCharset::ForCodeset(kAscii, kXterm).TypedHighBytes(keys));
  EXPECT_FALSE(CellCharset::ForCodeset("UTF-8", kXterm).TypedHighBytes(keys));
  EXPECT_FALSE(CellCharset::ForCodeset("EUC-JP", kXterm).TypedHighBytes(keys));

  // The decoder with that table: é and £ are themselves, Alt arrives as Esc and a key.
  ASSERT_TRUE(CellCharset::ForCodeset(kLatin1, kXterm).TypedHighBytes(keys));
  KeyDecoder decoder(keys);
  std::vector<KeyEvent> typed = decoder.Feed("\xe9\xa3\xc0\x1b" "a\xe1");
  const std::vector<KeyEvent> expected = {KeyEvent::Char(130), KeyEvent::Char(156), KeyEvent::Extended(30),
                                          KeyEvent::Char(160)};
  EXPECT_EQ(typed, expected);
  EXPECT_FALSE(decoder.Waiting());  // a high byte waits for nothing
}

// A frame in Latin-1: the line-drawing set on only for the lines, and off at the frame's end.
TEST(CellCharset, TheRendererWritesAFrameInTheTerminalsSets) {
  Renderer renderer(ColourMode::kSixteen, CellCharset::ForCodeset(kLatin1, kXterm));
  ScreenImage screen;
  screen.At(1, 1).ch = 0xC9;
  screen.At(2, 1).ch = 0xCD;
  screen.At(3, 1).ch = 0x82;
  screen.At(80, 25).ch = 0xBC;
  screen.cursorVisible = false;
  std::string expected = "\x1b[?25l\x1b[0m\x1b[2J\x1b[1;1H\x1b[37;40m\x1b(0lq\x1b(B\xe9" + std::string(77, ' ');
  for (int row = 2; row <= 24; ++row) expected += "\x1b[" + std::to_string(row) + ";1H" + std::string(80, ' ');
  expected += "\x1b[25;1H" + std::string(79, ' ') + "\x1b(0j\x1b(B";
  EXPECT_EQ(renderer.Frame(screen, {80, 25}), expected);
  screen.At(2, 1).ch = 0xC4;
  EXPECT_EQ(renderer.Frame(screen, {80, 25}), "\x1b[1;2H\x1b(0q\x1b(B");
}

}  // namespace
}  // namespace cheatfolio
