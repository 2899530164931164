/*
 * Checks the reading of cheat files from their text to descriptions, codes and memory addresses,
 * with notes on what was skipped or read otherwise than written. TextsOf folds a cheat into two
 * strings, so that one expected value covers the code and the address together. A line that cannot
 * be read becomes a note while the file yields a cheat; when it yields none, `badLine` and
 * `problem` give the reason instead. Some tests read fixtures below CHEATFOLIO_SOURCE_DIR, so the
 * source tree must be there when they run.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/fixtures.h"
#include "tool/cht_address.h"
#include "tool/cht_game.h"

namespace cheatfolio {
namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;

// Each cheat's description, and its code with its address text (between braces after a code).
Texts TextsOf(const ChtFile& file) {
  Texts texts;
  for (const ChtCheat& cheat : file.cheats) {
    std::string body = cheat.code;
    // A cheat without an address shows its code alone, and one without a code shows the bare
    // address text; braces appear when it has both. AddressText is told whether a code stands
    // beside the address.
    if (HoldsAddress(cheat.address)) {
      const std::string address = AddressText(cheat.address, !cheat.code.empty());
      body = body.empty() ? address : body + " {" + address + "}";
    }
    texts.emplace_back(cheat.description, body);
  }
  return texts;
}

// Puts a CR before each LF, so the text passed in must have LF alone; one that had CR LF already
// would get two CRs.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The address keys that the front-end writes beside a code stay with it, as an address text.
TEST(ChtRead, NewerFrontEndFileKeepsDescriptionsCodesAndKeys) {
  const std::string text =
      testing::ReadBytes(std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/Ys L\u00e9gende (Japan) [T+Eng].cht");
  const Texts expected = {{"Infinite HP & MP", "7E0DBE:09+7E0DBF:09 {0=00 8-bit}"},
                          {"\u00c9p\u00e9e \"Flame\" in shop", "DD6B-0F07"},
                          {"Gold <99999>", "7E1F20:FF"}};
  // Line ends must make no difference: the same cheats and no notes from either form.
  for (const std::string& variant : {text, WithCrLf(text)}) {
    const ChtFile file = ReadChtText(variant);
    EXPECT_EQ(file.badLine, 0u) << file.problem;
    EXPECT_EQ(TextsOf(file), expected);
    EXPECT_TRUE(file.notes.empty());
  }
}

// Named entities are HTML 4's, looked up in libxml2's table (their case counts); numeric ones
// in decimal and hexadecimal; anything else stays as written, and an unknown name is noted.
TEST(ChtRead, DecodesEntities) {
  struct Case {
    std::string written;
    std::string read;
    std::vector<std::string> notes;
  };
  const auto unknown = [](const std::string& entity) {
    return "Line 1 holds \"" + entity + "\", which HTML does not name; it stays as written.";
  };
  // A number that is no character stays as written and gets no note: 0, the surrogate D800, and
  // 110000, which is past the last code point, 10FFFF. "&amp C" lacks its ";" and stays too.
  // "R&D;" has the form of a named entity and is noted, while "&1a;" is not. Three unknown names
  // on one line make one note, which quotes the first and counts no further lines.
  const Case cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry", {}},
      {"&lt;&gt;&quot;&apos;", "<>\"'", {}},
      {"Pok&eacute;mon &Eacute;p&eacute;e &nbsp;&copy; &thetasym; &euro;", "Pok\u00e9mon \u00c9p\u00e9e \u00a0\u00a9 \u03d1 \u20ac", {}},
      {"Pok&Atilde;&copy;mon", "Pok\u00c3\u00a9mon", {}},  // as a file that was UTF-8 twice wrote it
      {"&amp;lt;", "&lt;", {}},                             // one pass only
      {"Pok&#233;mon &#x2665; &#X41;", "Pok\u00e9mon \u2665 A", {}},
      {"&#; &#x; &#0; &#xD800; &#x110000; &#00000000065;", "&#; &#x; &#0; &#xD800; &#x110000; &#00000000065;", {}},
      {"A & B &amp C; R&D; &1a;", "A & B &amp C; R&D; &1a;", {unknown("&D;")}},
      {"&foo; &EACUTE; &foo;", "&foo; &EACUTE; &foo;", {unknown("&foo;")}},
  };
  for (const Case& c : cases) {
    const ChtFile file = ReadChtText("cheat0_desc = \"" + c.written + "\"\n");
    // The parentheses around Texts{...} are needed: braces do not shield commas from the
    // preprocessor, which would split the macro's arguments there.
    EXPECT_EQ(TextsOf(file), (Texts{{c.read, ""}})) << c.written;
    EXPECT_EQ(file.notes, c.notes) << c.written;
  }
  // The same in codes; each kind of note once per file, with how many more lines it holds for.
  const ChtFile file = ReadChtText("cheat0_code = \"&copy;&foo;\"\ncheat1_code = \"&bar;\"\ncheat2_code = \"&baz;\"\n");
  EXPECT_EQ(TextsOf(file), (Texts{{"", "\u00a9&foo;"}, {"", "&bar;"}, {"", "&baz;"}}));
  EXPECT_EQ(file.notes, (std::vector<std::string>{
                            "Line 1 holds \"&foo;\", which HTML does not name; it stays as written (2 more lines alike)."}));
}

TEST(ChtRead, ValuesRunOverLines) {
  // In a description, a line break with the blanks around it becomes one blank, and an empty line
  // adds none. In a code, no blank is left beside a "+", whether it ends one line or starts the
  // next. A break just inside a quote leaves nothing.
  const std::string text =
      "cheats = 2\n"
      "cheat0_desc = \"Infinite   \n"
      "   lives\n"
      "\n"
      "  for both  \"  # players 1 and 2\n"
      "cheat0_code = \"7E0DBE:09+\n"
      "  7E0DBF:09\n"
      "  +7E0DC0:09\"\n"
      "cheat1_desc = \"\n"
      "Walk through walls\n"
      "\"\n";
  for (const std::string& variant : {text, WithCrLf(text)}) {
    const ChtFile file = ReadChtText(variant);
    EXPECT_EQ(file.badLine, 0u) << file.problem;
    EXPECT_EQ(TextsOf(file), (Texts{{"Infinite lives for both", "7E0DBE:09+7E0DBF:09+7E0DC0:09"},
                                    {"Walk through walls", ""}}));
  }
}

TEST(ChtRead, UntidyButReadableFiles) {
  struct Case {
    const char* what;
    std::string text;
    Texts cheats;
    std::vector<std::string> notes;
  };
  const std::string good = "cheats = 1\ncheat0_desc = \"Infinite lives\"\ncheat0_code = \"7E0DBE:09\"\n";
  // The last quote on a line closes the value: "Max "money" now gives Max "money, and " now" is
  // the text left out. An enable key alone yields no cheat, but its number counts against
  // `cheats`, so numbers 0, 1 and 2 make 3. An empty description key is enough to yield a cheat.
  // Keys such as title or cheatx_desc are passed over without a note.
  const Case cases[] = {
      {"no count, keys in any order, numbers sorted",
       "cheat2_code = \"C\"\ncheat0_desc = \"Zero\"\ncheat2_desc = \"Two\"\ncheat0_code = \"A\"\n",
       {{"Zero", "A"}, {"Two", "C"}},
       {}},
      {"comments, blanks, a byte order mark, keys in capitals, unquoted values",
       "\xEF\xBB\xBF# made by hand\n\n  \t\nCHEATS=1\n   # indented comment\nCheat0_Desc =  Max money \n"
       "cheat0_code=7E0000:FF\ncheat0_enable = false\n",
       {{"Max money", "7E0000:FF"}},
       {}},
      {"a description alone, a code alone, a number with nothing to keep",
       "cheats = 3\ncheat0_desc = \"-- Player 1 --\"\ncheat1_code = \"DD6B-0F07\"\ncheat2_enable = true\n",
       {{"-- Player 1 --", ""}, {"", "DD6B-0F07"}},
       {}},
      {"an empty value, keys of others, quotes inside an unquoted value",
       "title = \"whatever\"\ncheat0_desc =\ncheat0_code = \"\"\ncheat1_desc = Say \"hi\"\ncheatx_desc = \"no\"\n",
       {{"", ""}, {"Say \"hi\"", ""}},
       {}},
      {"a count above the cheats found",
       "cheats = 140\ncheat0_desc = \"A\"\ncheat0_code = \"1\"\n",
       {{"A", "1"}},
       {"Line 1 says the file holds 140 cheats, but it holds 1; every cheat found is imported."}},
      {"a count below the cheats found, which are counted by any of their keys",
       "\ncheats = \"1\"\ncheat0_desc = \"A\"\ncheat1_desc = \"B\"\ncheat2_enable = true\n",
       {{"A", ""}, {"B", ""}},
       {"Line 2 says the file holds 1 cheat, but it holds 3; every cheat found is imported."}},
      // What a strict reader refused, cut out of the real files: each is read as far as it can
      // be, and what could not be read is noted at its line.
      {"quotes inside a value whose line ends in a quote",
       "cheat7_desc = \"\"Ready\" status and appear HP9999/9999\"\ncheat8_desc = \"Max \"L\"\"\n"
       "cheat9_desc = \"A \"B\" C\" # a comment\n",
       {{"\"Ready\" status and appear HP9999/9999", ""}, {"Max \"L\"", ""}, {"A \"B\" C", ""}},
       {}},
      {"text behind the last quote",
       "cheats = 2\ncheat0_desc = \"Infinite lives\"\ncheat0_code = \"7E0DBE:09\"\ncheat1_desc = \"Max \"money\" now\n",
       {{"Infinite lives", "7E0DBE:09"}, {"Max \"money", ""}},
       {"Line 4 has text after the closing quote, which is left out."}},
      {"a stray tail of a value, a trailing EOF, a stray word, a pasted header",
       "cheats = 2\n\ncheat0_desc = \"Float Up When Hovering\"\ncheat0_code = \"280-E5E-80A\"\n\n"
       "Each Defeated Enemy Worth 2\"\ncheat1_code = \"023-218-E6E\"\n false\n[Cheats]\nEOF\n",
       {{"Float Up When Hovering", "280-E5E-80A"}, {"", "023-218-E6E"}},
       {"Line 6 is neither a comment nor \"key = value\" and is skipped (3 more lines alike)."}},
      {"keys that cannot be keys",
       good + " = \"x\"\ncheat 1_desc = \"x\"\ncheat99999999999999999999_code = \"x\"\n",
       {{"Infinite lives", "7E0DBE:09"}},
       {"Line 4 has no key before \"=\" and is skipped.", "Line 5 has a key that holds a blank or a quote and is skipped.",
        "Line 6 names a cheat by a number too large to hold and is skipped."}},
      {"a key given again for the same cheat: the first stands",
       good + "CHEAT0_DESC = \"again\"\ncheats = 3\ncheat0_code = \"x\"\n",
       {{"Infinite lives", "7E0DBE:09"}},
       {"Line 4 gives cheat0_desc again, which line 2 gave; the first stands (2 more lines alike)."}},
      {"a value never closed, before the next key and at the end",
       "cheat1_desc = \"Infinite First Gun\ncheat1_code = \"1f0942:48\"\ncheat2_desc = \"Max\n money",
       {{"Infinite First Gun", "1f0942:48"}, {"Max money", ""}},
       {"Line 1 opens a quoted value that is never closed; it is read to line 1 (1 more line alike)."}},
      {"a multi-line value closed with text after its quote",
       "cheat1_desc = \"Max\nmoney\" and more\n",
       {{"Max money", ""}},
       {"Line 2 has text after the closing quote, which is left out."}},
      {"lines ending in CR alone, a comment after a number",
       "cheats = 1 # one cheat\rcheat0_desc = \"Max money\"\r\rcheat0_code = \"7E0000:FF\"\r",
       {{"Max money", "7E0000:FF"}},
       {}},
      {"a count that is no whole number",
       "cheats = two\ncheat0_desc = \"A\"\n",
       {{"A", ""}},
       {"Line 1 gives a number of cheats that is not a whole number, which is left out."}},
  };
  for (const Case& c : cases) {
    const ChtFile file = ReadChtText(c.text);
    // However untidy, none of these files is refused: one cheat found is enough to keep `badLine`
    // at 0.
    EXPECT_EQ(file.badLine, 0u) << c.what << ": " << file.problem;
    EXPECT_EQ(TextsOf(file), c.cheats) << c.what;
    EXPECT_EQ(file.notes, c.notes) << c.what;
  }
}

// A file that yields no cheat, one of another format, is refused at its first line that could
// not be read; a tidy file without cheats is not.
TEST(ChtRead, FileWithoutCheatsIsRefusedWithItsReason) {
  struct Case {
    std::string text;
    std::size_t line;
    std::string problem;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>\n<cheats>\n<cheat name=\"x\"/>\n</cheats>\n", 1,
       "the line has a key that holds a blank or a quote, and the file holds no cheat"},
      {"# Nestopia\n\n[Game]\nname = Contra\n", 3, "the line is neither a comment nor \"key = value\", and the file holds no cheat"},
      {"cheats = 1\n = \"x\"\ncheat0_enable = true\n", 2, "the line has no key before \"=\", and the file holds no cheat"},
  };
  for (const Case& c : cases) {
    const ChtFile file = ReadChtText(c.text);
    EXPECT_EQ(file.badLine, c.line) << c.text;
    EXPECT_EQ(file.problem, c.problem) << c.text;
    // The reason is given once, in `problem`; a refused file carries no notes beside it.
    EXPECT_TRUE(file.cheats.empty() && file.notes.empty()) << c.text;
  }
  // Without a line that could not be read there is nothing to refuse, so `badLine` stays 0 though
  // no cheat was found.
  for (const std::string& tidy : {std::string(), std::string("cheats = 0\n"), std::string("# nothing yet\ntitle = x\n")}) {
    const ChtFile file = ReadChtText(tidy);
    EXPECT_EQ(file.badLine, 0u) << tidy;
    EXPECT_TRUE(file.cheats.empty()) << tidy;
  }
}

// `path` starts below cht-real/, with the folder of the system.
std::string RealFile(const std::string& path) {
  return testing::ReadBytes(std::string(CHEATFOLIO_SOURCE_DIR) + "/tests/tool/fixtures/cht-real/" + path);
}

// A cheat's address keys are read as the front-end reads them and written as one text: address
// and value in hexadecimal, the width, the mask where it is not 0, the byte order, the kind where
// it does not set the value, the repeat, the handler where it is not the one the form implies,
// the rumble; beside a code, between braces.
TEST(ChtRead, MemoryAddressCheatsAsText) {
  EXPECT_EQ(TextsOf(ReadChtText(RealFile("Atari - 7800/Dig Dug.cht"))),
            (Texts{{"Unlimited Lives (Player 1)", "209E=06 8-bit"}, {"Unlimited Lives (Player 2)", "209F=06 8-bit"}}));
  // The value is padded to its width: one digit for 4 bits, two for 8, four for 16, as in 0187.
  EXPECT_EQ(TextsOf(ReadChtText(RealFile("Nintendo - Nintendo DS/Castlevania - Order of Ecclesia (RetroArch).cht"))),
            (Texts{{"Infinite Potions. Quantity will always replenish to 6 each time the player opens the inventory menu.",
                    "10045E=6 4-bit mask 0F"},
                   {"Infinite heart energy for special moves", "1002BC=46 8-bit mask FF"},
                   {"Infinite Health.", "1002B4=0187 16-bit mask FF"}}));
  const Texts rumble = TextsOf(ReadChtText(RealFile("Sega - Mega Drive - Genesis/Rocket Knight Adventures (Rumbles).cht")));
  // Each rumble pair is strength, then duration, in hexadecimal.
  EXPECT_EQ(rumble, (Texts{{"Rumble on energie loss",
                            "C040=17 8-bit disabled rumble type 0 value 0 port 1 primary 9696/96 secondary 9696/96"},
                           {"Rumble on booster use",
                            "C05C=3D 8-bit disabled rumble type 0 value 0 port 1 primary 5050/64 secondary 5050/64"}}));
  const Texts wrestling = TextsOf(ReadChtText(RealFile("Sega - Dreamcast/WWF Royal Rumble.cht")));
  // Stops the test here if the count is wrong, because the lines below index up to element 6.
  ASSERT_EQ(wrestling.size(), 13u);
  EXPECT_EQ(wrestling[0], (std::pair<std::string, std::string>{"Enable Vince McMahon",
                                                               "77F960=0001 16-bit repeat 1 address+0 value+0"}));
  EXPECT_EQ(wrestling[6], (std::pair<std::string, std::string>{"Exhibition Mode Codes-P1 Infinite A+B Special (Continued)",
                                                               "4C23BA=00014270 32-bit repeat 1 address+0 value+0"}));
  // A code keeps the address keys the front-end wrote beside it.
  EXPECT_EQ(TextsOf(ReadChtText(RealFile("Nintendo - Nintendo 64 (Aleck64)/Kuru Kuru Fever (Aleck64).cht")))[0],
            (std::pair<std::string, std::string>{"Infinite 9 Credits", "802D9DDF 0009 {0=00 8-bit}"}));

  struct Case {
    std::string keys;  // of cheat 0 (cheat0_...), given before its address, value, handler 1, size 3, type 1
    std::string text;
  };
  // Address 49216 is C040 and value 23 is 17 in hexadecimal. A size or type outside the known ones
  // is shown by its number, as in "size 9 type 8". Counts are hexadecimal too: 20 repeats show as
  // 14, and a duration of 200 as C8. A step of 1 stands in for a missing repeat_add_to_address,
  // but 0 for a missing repeat_add_to_value. With a leading 0 the address is octal: 0100 is 64,
  // hence 40.
  const Case cases[] = {
      {"", "C040=17 8-bit"},
      {"memory_search_size = 0\naddress_bit_position = 4", "C040=17 1-bit mask 04"},
      {"memory_search_size = 1\ncheat_type = 2", "C040=17 2-bit increase"},
      {"memory_search_size = 4\nbig_endian = true\ncheat_type = 3", "C040=0017 16-bit big-endian decrease"},
      {"memory_search_size = 3\nbig_endian = 1\ncheat_type = 4", "C040=17 8-bit big-endian next-if-equal"},
      {"memory_search_size = 5\nbig_endian = \"false\"\ncheat_type = 5", "C040=00000017 32-bit next-if-not-equal"},
      {"cheat_type = 6", "C040=17 8-bit next-if-less"},
      {"cheat_type = 7\ncheat_type = 1", "C040=17 8-bit next-if-greater"},
      {"cheat_type = 8\nmemory_search_size = 9", "C040=17 size 9 type 8"},
      {"repeat_count = 20\nrepeat_add_to_value = 5", "C040=17 8-bit repeat 14 address+1 value+5"},
      {"repeat_count = 1\nrepeat_add_to_address = 3", "C040=17 8-bit repeat 1 address+3 value+0"},
      {"handler = 0", "C040=17 8-bit handler 0"},
      {"value = 0x1F\naddress = 0100", "40=1F 8-bit"},  // as C's strtoul reads them
      {"value = -2", "C040=FFFFFFFE 8-bit"},            // wrapped round, and noted
      {"rumble_port = 2\nrumble_secondary_duration = 200", "C040=17 8-bit rumble type 0 value 0 port 2 primary 0/0 secondary 0/C8"},
  };
  for (const Case& c : cases) {
    std::string text = "cheat0_desc = \"X\"\ncheat0_code = \"\"\n";
    std::size_t start = 0;
    while (start < c.keys.size()) {
      // The last key has no line break behind it: find then gives npos, and the minimum turns that
      // into the end of the text. Empty `keys` never enter the loop.
      const std::size_t end = std::min(c.keys.find('\n', start), c.keys.size());
      text += "cheat0_" + c.keys.substr(start, end - start) + "\n";
      start = end + 1;
    }
    // These come after the case's own keys because the first of two equal keys stands: a case that
    // gives cheat_type = 2 keeps it, and what it leaves out is filled in here.
    text += "cheat0_address = \"49216\"\ncheat0_value = 23\ncheat0_handler = 1\ncheat0_memory_search_size = 3\n"
            "cheat0_cheat_type = 1\n";
    EXPECT_EQ(TextsOf(ReadChtText(text)), (Texts{{"X", c.text}})) << c.keys;
  }
  // Missing keys are what the front-end makes of them: 0 (1-bit, disabled, handler 0); a value
  // it reads otherwise than written is noted.
  const ChtFile bare = ReadChtText("cheat0_desc = \"X\"\ncheat0_address = \"0x40\"\ncheat0_value = \"-1\"\n");
  // Handler 0 is spelled out because an address without a code implies handler 1. The value -1
  // wraps round to 32 bits, hence FFFFFFFF, and is shown whole although the width is 1 bit.
  EXPECT_EQ(TextsOf(bare), (Texts{{"X", "40=FFFFFFFF 1-bit disabled handler 0"}}));
  EXPECT_EQ(bare.notes, (std::vector<std::string>{
                            "Line 3 gives \"cheat0_value\" as \"-1\", which the front-end reads as 4294967295; it is "
                            "imported so."}));
  // An address alone is enough for a cheat; the missing value is 0, written with one digit at this
  // width.
  EXPECT_EQ(TextsOf(ReadChtText("cheat0_address = \"64\"\n")), (Texts{{"", "40=0 1-bit disabled handler 0"}}));
  // An address of 0 with nothing else beside it counts as no address, and being enabled does not
  // make it a cheat.
  EXPECT_EQ(TextsOf(ReadChtText("cheat0_address = \"0\"\ncheat0_enable = true\n")), Texts{});
}

}  // namespace
}  // namespace cheatfolio
