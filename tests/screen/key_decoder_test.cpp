/*
 * Feeds raw terminal input to a KeyDecoder and compares the resulting keys with the expected ones,
 * both turned into text by Describe. The decoder is driven in a fixed rhythm: Feed takes bytes and
 * returns the keys they complete, WaitMilliseconds tells how long unfinished bytes may still wait,
 * and Pause reports a silence and returns the keys it settles. Time is only an argument, so an
 * hour of silence costs the tests nothing. A table covers the key families with a fresh decoder
 * for each run, while the later tests keep one decoder across many steps, where each step starts
 * from what the one before left pending.
 */
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/pc_keys.h"

namespace cheatfolio {
namespace {

// The cast through an unsigned byte keeps codes above 127 positive where char is signed.
KeyEvent Ch(char c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); }
// An extended key, told by its scan code instead of a character: Ext(59) is F1 and Ext(30) is
// Alt-A.
KeyEvent Ext(int scan) { return KeyEvent::Extended(static_cast<std::uint8_t>(scan)); }

// Gives each key a distinct spelling, so that comparing two strings compares two key lists and a
// failure is readable. The "0 " prefix keeps extended keys apart from characters with the same
// number: Ch(';') becomes "[59]" and F1 becomes "[0 59]". An empty list gives an empty string.
std::string Describe(const std::vector<KeyEvent>& keys) {
  std::string text;
  for (const KeyEvent& key : keys) {
    // A break is written by its kind alone; its code takes no part in the comparison.
    if (key.kind == KeyEvent::Kind::kBreak) {
      text += "[break]";
      continue;
    }
    text += key.kind == KeyEvent::Kind::kExtended ? "[0 " : "[";
    text += std::to_string(key.code);
    text += ']';
  }
  return text;
}

constexpr KeyEncoding kUtf8 = KeyEncoding::kUtf8;
constexpr KeyEncoding kEightBit = KeyEncoding::kEightBit;

// One row of the table: the bytes a terminal sends and the keys they must give, whatever the
// timing.
struct DecodeCase {
  const char* what;
  // Two traps when adding rows. A hex escape swallows every hex digit after it, so ESC followed by
  // a, d, e or a digit is written as two literals, "\x1b" "a", because "\x1ba" would be a single
  // escape. A literal also ends at its first NUL when it is turned into a string, so the Ctrl-@
  // row builds its byte with std::string(1, '\0').
  std::string bytes;
  // Empty where the bytes must be swallowed without a trace. For Ctrl with a character, the
  // expected code is the low five bits of the character: in "\x1b[100;5u" 100 is 'd', and 100 & 31
  // gives 4. Ctrl with a space would give 0, which is expected as Ext(3), the same key as Ctrl-@.
  std::vector<KeyEvent> keys;
  // Rows that leave this out are decoded as UTF-8. It matters for a byte above 127: 0xE1 before
  // "\xc3\xa9" is Alt-A in the eight-bit rows, but a broken character that is dropped in the UTF-8
  // ones.
  KeyEncoding encoding = kUtf8;  // the locale's
};

// Each case is decoded from one read of all its bytes, again from one byte at a time, and again
// from one byte at a time with each byte as late as the decoder still waits for it (a slow
// link; an hour where it waits without limit). All three end with a long silence and must give
// the same keys.
const DecodeCase kCases[] = {
    {"arrows, normal mode", "\x1b[A\x1b[B\x1b[C\x1b[D", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
    {"arrows, application mode", "\x1bOA\x1bOB\x1bOC\x1bOD", {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
    {"arrows with Ctrl (xterm)", "\x1b[1;5A\x1b[1;2B\x1b[1;3C\x1b[1;8D",
     {keys::kUp, keys::kDown, keys::kRight, keys::kLeft}},
    {"arrows with Shift and Ctrl (rxvt)", "\x1b[a\x1bOd", {keys::kUp, keys::kLeft}},
    {"Home in every form", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[1;5H\x1b[7^",
     {keys::kHome, keys::kHome, keys::kHome, keys::kHome, keys::kHome, keys::kHome}},
    {"End in every form", "\x1b[F\x1bOF\x1b[4~\x1b[8~\x1b[1;2F\x1b[8$",
     {keys::kEnd, keys::kEnd, keys::kEnd, keys::kEnd, keys::kEnd, keys::kEnd}},
    {"page keys, Ins, Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~\x1b[3;5~",
     {keys::kPgUp, keys::kPgDn, Ext(82), keys::kDel, keys::kDel}},
    {"F1-F4, xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"F1-F4 with modifiers, xterm", "\x1b[1;2P\x1b[1;5S\x1bO5Q", {Ext(59), Ext(62), Ext(60)}},
    {"the game list's search keys: / and F3 in each terminal's form, Shift-F3 among them",
     "/\x1bOR\x1b[13~\x1b[[C\x1b[1;2R", {Ch('/'), Ext(61), Ext(61), Ext(61), Ext(61)}},
    {"F1-F4, rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"F1-F5, Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68)}},
    {"Alt-letters as ESC prefix, PC layout", "\x1bq\x1bp\x1b" "a\x1bS\x1b" "d\x1bl\x1bz\x1bM\x1b" "e\x1bh",
     {Ext(16), Ext(25), Ext(30), Ext(31), Ext(32), Ext(38), Ext(44), Ext(50), keys::kAltE, keys::kAltH}},
    {"Alt-digits", "\x1b" "1\x1b" "9\x1b" "0", {Ext(120), Ext(128), Ext(129)}},
    {"Alt-letters as 8-bit meta outside a UTF-8 locale", "\xf1\xe1\xe4\xc1", {Ext(16), Ext(30), Ext(32), Ext(30)},
     kEightBit},
    {"8-bit meta next to a real UTF-8 character outside a UTF-8 locale", "\xe1\xc3\xa9",
     {Ext(30), KeyEvent::Char(130)}, kEightBit},
    {"no 8-bit meta in a UTF-8 locale: a lead byte broken off is dropped", "\xf1x\xe1\x1b[A\xe4\xc3\xa9",
     {Ch('x'), keys::kUp, KeyEvent::Char(130)}},
    {"a UTF-8 lead byte waits for its character, whatever the pause (no Alt-D, no Alt-A)",
     "\xe4\xbd\xa0\xe1\x88\xb4\xe2\x95\x90\xc3\xa9", {KeyEvent::Char(205), KeyEvent::Char(130)}},
    {"what is no UTF-8 character is dropped: an overlong form, a surrogate, past U+10FFFF, a stray byte",
     "\xe0\x80\xaf\xed\xa0\x80\xf4\x90\x80\x80\x80\xfe" "a", {Ch('a')}},
    {"a character broken off by a new lead byte", "\xe2\x95\xc3\xa9", {KeyEvent::Char(130)}},
    {"control keys", "\x7f\x08\r\t\n\x04\x06", {keys::kBackspace, keys::kBackspace, keys::kEnter, Ch('\t'),
                                                Ch('\n'), Ch('\x04'), Ch('\x06')}},
    {"Ctrl-C is Break", "a\x03" "b", {Ch('a'), KeyEvent::Break(), Ch('b')}},
    {"printable ASCII", "Zy 9~", {Ch('Z'), Ch('y'), Ch(' '), Ch('9'), Ch('~')}},
    {"UTF-8 characters of code page 437", "\xc3\xa9\xc3\x87\xc2\xa3\xe2\x96\x91",
     {KeyEvent::Char(130), KeyEvent::Char(128), KeyEvent::Char(156), KeyEvent::Char(176)}},
    {"UTF-8 characters outside code page 437 are ignored", "\xe2\x82\xac" "x\xf0\x9f\x98\x80",
     {Ch('x')}},
    {"a typed symbol is no control key", "\xe2\x98\xba\xe2\x8c\x82", {}},
    {"unknown sequences swallowed whole", "\x1b[200~x\x1b[?1;2c\x1b[27;5;13~\x1bOZ\x1b[1;5X",
     {Ch('x')}},
    {"a broken sequence gives way to the next key", "\x1b[1\x03", {KeyEvent::Break()}},
    {"a long unknown sequence is swallowed whole", "\x1b[" + std::string(40, '1') + "A", {}},
    {"Alt with a special key (rxvt)", "\x1b\x1b[A\x1b\x1bOP", {keys::kUp, Ext(59)}},
    {"Esc then a control key", "\x1b\r\x1b\x7f", {keys::kEsc, keys::kEnter, keys::kEsc, keys::kBackspace}},
    {"Esc Esc", "\x1b\x1b", {keys::kEsc, keys::kEsc}},
    {"lone Esc at the end", "a\x1b", {Ch('a'), keys::kEsc}},
    {"ESC O alone is Alt-O", "\x1bO", {Ext(24)}},
    {"an unfinished sequence is dropped", "\x1b[1;5", {}},
    {"Alt with a non-ASCII character is dropped", "\x1b\xc3\xa9x", {Ch('x')}},
    {"Ctrl-@", std::string(1, '\0'), {Ext(3)}},
    {"OSC replies, ended by BEL or ESC \\", "\x1b]11;rgb:0000/0000/0000\x07x\x1b]10;rgb:ffff/ffff/ffff\x1b\\y",
     {Ch('x'), Ch('y')}},
    {"DCS, APC and PM strings", "\x1bP>|xterm(390)\x1b\\\x1b_Gi=1;OK\x1b\\\x1b^note\x07z", {Ch('z')}},
    {"a string cut short by a key's sequence", "\x1b]11;rgb:00\x1b[Aq", {keys::kUp, Ch('q')}},
    // Its first 512 bytes are dropped; what follows is read afresh.
    {"a string that never ends is dropped at its bound", "\x1b]" + std::string(510, 'r') + "st", {Ch('s'), Ch('t')}},
    {"X10 mouse reports, any byte values", "\x1b[M !!\x1b[M#\xff\xc3" "d", {Ch('d')}},
    {"SGR mouse reports, press and release", "\x1b[<0;12;5M\x1b[<0;12;5m\x1b[<64;300;100M" "e", {Ch('e')}},
    {"focus in and out", "\x1b[I\x1b[Of", {Ch('f')}},
    {"paste markers around pasted text", "\x1b[200~g\x1b[201~", {Ch('g')}},
    // The keyboard protocol (kitty and its kin, once "disambiguate escape codes" is pushed).
    {"protocol: Esc at once, with modifiers too, and among other keys", "\x1b[27u\x1b[27;5u" "a\x1b[27u",
     {keys::kEsc, keys::kEsc, Ch('a'), keys::kEsc}},
    {"protocol: Alt chords, Shift making no difference", "\x1b[97;3u\x1b[101;3u\x1b[100;4u\x1b[104;3u\x1b[49;3u\x1b[61;3u",
     {keys::kAltA, keys::kAltE, keys::kAltD, keys::kAltH, Ext(120), Ext(131)}},
    {"protocol: Ctrl-C is Break, Ctrl with Shift too", "\x1b[99;5u" "b\x1b[99;6u", {KeyEvent::Break(), Ch('b'), KeyEvent::Break()}},
    {"protocol: Ctrl with a character is its control code", "\x1b[100;5u\x1b[102;5u\x1b[122;5u\x1b[92;5u\x1b[32;5u",
     {Ch('\x04'), Ch('\x06'), Ch('\x1a'), Ch('\x1c'), Ext(3)}},
    {"protocol: Enter, Tab and Backspace with modifiers", "\x1b[13;5u\x1b[9;2u\x1b[127;5u\x1b[13;3u",
     {keys::kEnter, Ch('\t'), keys::kBackspace, keys::kEnter}},
    {"protocol: function keys plain and with modifiers (F3 as CSI 13 ~)", "\x1b[P\x1b[1;5Q\x1b[13~\x1b[13;2~\x1b[1;3S\x1b[15;5~\x1b[21~",
     {Ext(59), Ext(60), Ext(61), Ext(61), Ext(62), Ext(63), Ext(68)}},
    {"protocol: arrows, Home, End and the page keys as before", "\x1b[A\x1b[1;5B\x1b[H\x1b[1;2F\x1b[5;3~\x1b[3~",
     {keys::kUp, keys::kDown, keys::kHome, keys::kEnd, keys::kPgUp, keys::kDel}},
    {"protocol: the keypad's own numbers", "\x1b[57399u\x1b[57408u\x1b[57414u\x1b[57419;5u\x1b[57426u",
     {Ch('0'), Ch('9'), keys::kEnter, keys::kUp, keys::kDel}},
    {"protocol: sub-fields (alternate keys, events, text) and a repeat count as a press", "\x1b[97:65;4u\x1b[97;3:2u\x1b[27;1:1u\x1b[97;3;97u",
     {keys::kAltA, keys::kAltA, keys::kEsc, keys::kAltA}},
    {"protocol: what makes no PC key is swallowed whole (releases, Ctrl-Alt, Super, Shift alone, locks, Alt-e acute)",
     "\x1b[97;3:3u\x1b[97;7u\x1b[97;9u\x1b[97;2u\x1b[57358u\x1b[233;3u\x1b[99999999999u" "x", {Ch('x')}},
    {"protocol: a character key without modifiers is the character", "\x1b[97u\x1b[233u", {Ch('a'), KeyEvent::Char(130)}},
    {"the replies to the start's questions are no keys", "\x1b[?1u\x1b[?62;22c\x1b[?0u" "y", {Ch('y')}},
};

// Long enough for every wait to run out but one without limit.
constexpr int kLongSilence = 60 * 60 * 1000;

// Decodes all bytes from a single read. The closing silence brings out what only time can settle:
// for "a\x1b" Feed returns the 'a', and the Esc comes from Pause, since the ESC might have begun a
// sequence.
std::string DecodeWhole(const DecodeCase& c) {
  KeyDecoder decoder(c.encoding);
  std::vector<KeyEvent> keys = decoder.Feed(c.bytes);
  for (const KeyEvent& key : decoder.Pause(kLongSilence)) keys.push_back(key);
  return Describe(keys);
}

// Decodes with a read for every byte, so the decoder has to carry its state across each possible
// split. With asLateAsWaited a silence follows each byte, as long as the decoder accepts without
// giving up. After the ESC of "\x1b[A" that is one millisecond less than the wait for a lone byte,
// so the three bytes must still join into Up and not fall apart into Esc, '[' and 'A'.
std::string DecodeByteByByte(const DecodeCase& c, bool asLateAsWaited) {
  KeyDecoder decoder(c.encoding);
  std::vector<KeyEvent> keys;
  for (const char byte : c.bytes) {
    // The count-and-character constructor keeps a NUL byte, which a C string would lose.
    for (const KeyEvent& key : decoder.Feed(std::string(1, byte))) keys.push_back(key);
    // Asked anew after every byte, because the limit depends on what is now pending: short after a
    // lone ESC, longer inside a sequence, none when nothing waits or when a UTF-8 character has
    // begun.
    const int wait = decoder.WaitMilliseconds();
    if (asLateAsWaited) {
      // Keys returned here are kept as well, so a decoder that gave up too early would show extra
      // keys in the comparison.
      for (const KeyEvent& key : decoder.Pause(wait == kNoTimeLimit ? kLongSilence : wait - 1)) keys.push_back(key);
    }
  }
  for (const KeyEvent& key : decoder.Pause(kLongSilence)) keys.push_back(key);
  return Describe(keys);
}

TEST(KeyDecoder, DecodesEveryFamilyWholeSplitAndSlow) {
  // EXPECT and not ASSERT, so one broken row does not hide the others; the row's description and
  // the way of reading identify the failure.
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(DecodeWhole(c), Describe(c.keys)) << c.what << " (whole)";
    EXPECT_EQ(DecodeByteByByte(c, false), Describe(c.keys)) << c.what << " (one byte at a time)";
    EXPECT_EQ(DecodeByteByByte(c, true), Describe(c.keys)) << c.what << " (one byte at a time, each late)";
  }
}

// Replies to the program's own queries arrive mixed with typed keys. They must not turn into keys,
// but are collected apart, in order of arrival, until TakeReplies fetches them.
TEST(KeyDecoder, TellsTheRepliesToTheStartsQuestionsInTheirOrder) {
  KeyDecoder decoder(kUtf8);
  // The read ends in the middle of the second reply. The 'a' and Up around the first reply come
  // out at once, and the unfinished tail stays pending.
  EXPECT_EQ(Describe(decoder.Feed("a\x1b[?1u\x1b[A\x1b[?62;")), Describe({Ch('a'), keys::kUp}));
  EXPECT_EQ(decoder.TakeReplies(), std::vector<TerminalReply>{TerminalReply::kKeyboardFlags});
  // "22c" completes the reply begun in the previous read, and "\x1b[?6c" is another of the same
  // kind. The last two only resemble replies: "\x1b[1u" lacks the question mark and "\x1b[?1;2R"
  // ends in a different letter, so they yield neither a key nor a reply.
  EXPECT_EQ(Describe(decoder.Feed("22c\x1b[?6c\x1b[1u\x1b[?1;2R")), "");
  EXPECT_EQ(decoder.TakeReplies(),
            (std::vector<TerminalReply>{TerminalReply::kDeviceAttributes, TerminalReply::kDeviceAttributes}));
  // Taking the replies empties the list, so none is reported twice.
  EXPECT_TRUE(decoder.TakeReplies().empty());
}

TEST(KeyDecoder, HoldsUnfinishedBytesUntilTheRestOrTheirWaitRunsOut) {
  KeyDecoder decoder(kUtf8);
  // With nothing pending there is nothing to time out, so a reader may block until the next byte.
  EXPECT_EQ(decoder.WaitMilliseconds(), kNoTimeLimit);
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(decoder.WaitMilliseconds(), kLoneByteWaitMilliseconds);
  EXPECT_TRUE(decoder.Feed("[1;").empty());
  // The third piece of one sequence: ESC, "[1;" and "5A" join into Up with Ctrl, which counts as
  // plain Up. The 'x' in the same read is decoded after it.
  EXPECT_EQ(Describe(decoder.Feed("5Ax")), Describe({keys::kUp, Ch('x')}));
  EXPECT_FALSE(decoder.Waiting());

  // A complete key is given at once, without waiting for the timeout.
  EXPECT_EQ(Describe(decoder.Feed("\x1bOP")), Describe({Ext(59)}));
  // Both bytes come in one read, so the 'a' settles the ESC as its Alt prefix at once.
  EXPECT_EQ(Describe(decoder.Feed("\x1b" "a")), Describe({keys::kAltA}));
  // The keyboard protocol's Esc needs no wait: a lone ESC waits a tenth of a second.
  EXPECT_EQ(Describe(decoder.Feed("\x1b[27u")), Describe({keys::kEsc}));
  EXPECT_FALSE(decoder.Waiting());

  // The wait runs out after a lone ESC: it is Esc, and what comes later is read afresh.
  EXPECT_TRUE(decoder.Feed("\x1b").empty());
  // One millisecond short of the limit must yield nothing; the full limit on the next line makes
  // it Esc.
  EXPECT_TRUE(decoder.Pause(kLoneByteWaitMilliseconds - 1).empty());
  EXPECT_EQ(Describe(decoder.Pause(kLoneByteWaitMilliseconds)), Describe({keys::kEsc}));
  // The ESC has been spent as a key, so a late "[A" is two typed characters and no arrow.
  EXPECT_EQ(Describe(decoder.Feed("[A")), Describe({Ch('['), Ch('A')}));

  // Once a sequence has begun, a pause far longer than the Esc wait does not break it.
  for (const std::string_view begun : {"\x1b[", "\x1bO", "\x1b[1;5", "\x1b]11;rgb", "\x1bP", "\x1b[M", "\x1b[<0;1"}) {
    // A fresh decoder for each beginning, so nothing from an earlier one is pending. The messages
    // leave out the leading ESC, which would otherwise act on the terminal that shows them.
    KeyDecoder slow(kUtf8);
    EXPECT_TRUE(slow.Feed(begun).empty()) << begun.substr(1);
    EXPECT_GE(slow.WaitMilliseconds(), 1000) << begun.substr(1);
    // Stays just inside the limit that the decoder itself reports, so the check holds if that
    // limit changes, as long as it is at least a second.
    EXPECT_TRUE(slow.Pause(slow.WaitMilliseconds() - 1).empty()) << begun.substr(1);
    EXPECT_TRUE(slow.Waiting()) << begun.substr(1);
  }
  // ... but when the rest never comes it is dropped (ESC O alone was Alt-O).
  EXPECT_TRUE(decoder.Feed("\x1b[1;5").empty());
  // The cut-off sequence vanishes without giving its bytes out as typed characters.
  EXPECT_TRUE(decoder.Pause(kSequenceWaitMilliseconds).empty());
  EXPECT_EQ(Describe(decoder.Feed("\x1bO")), "");
  // ESC O is both the start of a sequence and a complete chord, so only the silence decides, and
  // unlike "\x1b[1;5" it leaves a key.
  EXPECT_EQ(Describe(decoder.Pause(kSequenceWaitMilliseconds)), Describe({Ext(24)}));
  EXPECT_EQ(Describe(decoder.Feed("\x1b]11;rgb:0000/0000/0000")), "");
  EXPECT_EQ(Describe(decoder.Pause(kSequenceWaitMilliseconds)), "");
  // Shows that the decoder has left the abandoned string: were it still inside, the 'x' would be
  // swallowed as part of the text.
  EXPECT_EQ(Describe(decoder.Feed("x")), Describe({Ch('x')}));

  // In a UTF-8 locale the first byte of a character waits for the rest without limit.
  EXPECT_TRUE(decoder.Feed("\xe4").empty());
  EXPECT_EQ(decoder.WaitMilliseconds(), kNoTimeLimit);
  // An hour passes and the byte is neither dropped nor read as Alt-D.
  EXPECT_TRUE(decoder.Pause(kLongSilence).empty());
  EXPECT_TRUE(decoder.Waiting());
  EXPECT_EQ(Describe(decoder.Feed("\xbd")), "");
  // The byte 0xA0 completes a three-byte character that code page 437 lacks, so no key comes out.
  // The 0xC3 in the same read already begins the next character, which 0xA9 completes as é, code
  // 130.
  EXPECT_EQ(Describe(decoder.Feed("\xa0\xc3")), "");
  EXPECT_EQ(Describe(decoder.Feed("\xa9")), Describe({KeyEvent::Char(130)}));
  EXPECT_FALSE(decoder.Waiting());

  // Outside a UTF-8 locale it is 8-bit meta once the short wait has run out.
  KeyDecoder eightBit(kEightBit);
  // The same byte that waited without limit above. Here it may be a letter with its top bit set:
  // 0xE4 less 0x80 is 0x64, 'd', hence Alt-D. It still waits briefly, because the bytes of a real
  // UTF-8 character could follow.
  EXPECT_TRUE(eightBit.Feed("\xe4").empty());
  EXPECT_EQ(eightBit.WaitMilliseconds(), kLoneByteWaitMilliseconds);
  EXPECT_EQ(Describe(eightBit.Pause(kLoneByteWaitMilliseconds)), Describe({keys::kAltD}));
  EXPECT_FALSE(eightBit.Waiting());
}

}  // namespace
}  // namespace cheatfolio
