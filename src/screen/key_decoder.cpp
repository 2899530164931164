#include "screen/key_decoder.h"

#include <optional>

#include "codepage/cp437.h"
#include "codepage/utf8.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

// Every sequence starts with the byte the Esc key sends alone.
constexpr char kEscape = static_cast<char>(kEscapeKey);
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kDelete = 0x7F;
// Ctrl-@ (Ctrl-Space) gives the PC's NUL key: 0 followed by 3.
constexpr std::uint8_t kNulScan = 3;

struct KeySequence {
  std::string_view bytes;
  KeyEvent key;
};

// The sequences of the special keys, after Canonical() has dropped any modifiers.
// Terminals: xterm; VTE (GNOME Terminal and its kin); tmux and screen (whatever TERM outside);
// the Linux console; rxvt (and urxvt); and, once the program has pushed the keyboard protocol's
// "disambiguate escape codes" onto them, kitty, foot, WezTerm and Ghostty ("the protocol"
// below), which send the keys that make no text as CSI number u (CSI number ; modifiers u with
// a modifier) and the others as above. Character keys with Alt or Ctrl in the protocol's form
// (CSI 97 ; 3 u is Alt-A) are no lines of the table: ProtocolCharacterKey reads them.
constexpr KeySequence kSequences[] = {
    {"\x1b[A", keys::kUp},      // all of them, cursor keys in normal mode
    {"\x1b[B", keys::kDown},    // all of them
    {"\x1b[C", keys::kRight},   // all of them
    {"\x1b[D", keys::kLeft},    // all of them
    {"\x1bOA", keys::kUp},      // xterm, VTE, tmux, screen, rxvt: cursor keys in application mode
    {"\x1bOB", keys::kDown},    // likewise
    {"\x1bOC", keys::kRight},   // likewise
    {"\x1bOD", keys::kLeft},    // likewise
    {"\x1b[a", keys::kUp},      // rxvt: Shift-Up
    {"\x1b[b", keys::kDown},    // rxvt: Shift-Down
    {"\x1b[c", keys::kRight},   // rxvt: Shift-Right
    {"\x1b[d", keys::kLeft},    // rxvt: Shift-Left
    {"\x1bOa", keys::kUp},      // rxvt: Ctrl-Up
    {"\x1bOb", keys::kDown},    // rxvt: Ctrl-Down
    {"\x1bOc", keys::kRight},   // rxvt: Ctrl-Right
    {"\x1bOd", keys::kLeft},    // rxvt: Ctrl-Left
    {"\x1b[H", keys::kHome},    // xterm, VTE, tmux with TERM=tmux-*: normal mode
    {"\x1bOH", keys::kHome},    // xterm, VTE: application mode
    {"\x1b[1~", keys::kHome},   // Linux console, tmux and screen with TERM=screen*
    {"\x1b[7~", keys::kHome},   // rxvt
    {"\x1b[F", keys::kEnd},     // xterm, VTE, tmux with TERM=tmux-*: normal mode
    {"\x1bOF", keys::kEnd},     // xterm, VTE: application mode
    {"\x1b[4~", keys::kEnd},    // Linux console, tmux and screen with TERM=screen*
    {"\x1b[8~", keys::kEnd},    // rxvt
    {"\x1b[2~", KeyEvent::Extended(scan::kIns)},  // all of them
    {"\x1b[3~", keys::kDel},    // all of them
    {"\x1b[5~", keys::kPgUp},   // all of them
    {"\x1b[6~", keys::kPgDn},   // all of them
    {"\x1bOP", KeyEvent::Extended(scan::kF1)},      // xterm, VTE, tmux, screen
    {"\x1bOQ", KeyEvent::Extended(scan::kF1 + 1)},  // likewise, F2
    {"\x1bOR", KeyEvent::Extended(scan::kF1 + 2)},  // likewise, F3
    {"\x1bOS", KeyEvent::Extended(scan::kF1 + 3)},  // likewise, F4
    {"\x1b[P", KeyEvent::Extended(scan::kF1)},      // xterm, VTE: F1 with a modifier (ESC [ 1 ; m P)
    {"\x1b[Q", KeyEvent::Extended(scan::kF1 + 1)},  // likewise, F2
    {"\x1b[R", KeyEvent::Extended(scan::kF1 + 2)},  // likewise, F3
    {"\x1b[S", KeyEvent::Extended(scan::kF1 + 3)},  // likewise, F4
    {"\x1b[11~", KeyEvent::Extended(scan::kF1)},      // rxvt, xterm in VT220 mode
    {"\x1b[12~", KeyEvent::Extended(scan::kF1 + 1)},  // likewise, F2
    {"\x1b[13~", KeyEvent::Extended(scan::kF1 + 2)},  // likewise, F3
    {"\x1b[14~", KeyEvent::Extended(scan::kF1 + 3)},  // likewise, F4
    {"\x1b[[A", KeyEvent::Extended(scan::kF1)},       // Linux console
    {"\x1b[[B", KeyEvent::Extended(scan::kF1 + 1)},   // Linux console, F2
    {"\x1b[[C", KeyEvent::Extended(scan::kF1 + 2)},   // Linux console, F3
    {"\x1b[[D", KeyEvent::Extended(scan::kF1 + 3)},   // Linux console, F4
    {"\x1b[[E", KeyEvent::Extended(scan::kF1 + 4)},   // Linux console, F5
    {"\x1b[15~", KeyEvent::Extended(scan::kF1 + 4)},  // xterm, VTE, tmux, screen, rxvt: F5
    {"\x1b[17~", KeyEvent::Extended(scan::kF1 + 5)},  // all of them, F6
    {"\x1b[18~", KeyEvent::Extended(scan::kF1 + 6)},  // all of them, F7
    {"\x1b[19~", KeyEvent::Extended(scan::kF1 + 7)},  // all of them, F8
    {"\x1b[20~", KeyEvent::Extended(scan::kF1 + 8)},  // all of them, F9
    {"\x1b[21~", KeyEvent::Extended(scan::kF10)},     // all of them, F10
    {"\x1bOM", keys::kEnter},   // xterm, VTE, rxvt: keypad Enter in application keypad mode
    {"\x1b[27u", keys::kEsc},         // the protocol: Esc, at once, with no wait for more
    {"\x1b[13u", keys::kEnter},       // the protocol: Enter with a modifier (alone it is 13)
    {"\x1b[9u", KeyEvent::Char(9)},   // the protocol: Tab with a modifier (alone it is 9)
    {"\x1b[127u", keys::kBackspace},  // the protocol: Backspace with a modifier (alone it is 127)
    {"\x1b[57399u", KeyEvent::Char('0')},  // the protocol: the keypad's keys, each a number of its own
    {"\x1b[57400u", KeyEvent::Char('1')},  // likewise
    {"\x1b[57401u", KeyEvent::Char('2')},  // likewise
    {"\x1b[57402u", KeyEvent::Char('3')},  // likewise
    {"\x1b[57403u", KeyEvent::Char('4')},  // likewise
    {"\x1b[57404u", KeyEvent::Char('5')},  // likewise
    {"\x1b[57405u", KeyEvent::Char('6')},  // likewise
    {"\x1b[57406u", KeyEvent::Char('7')},  // likewise
    {"\x1b[57407u", KeyEvent::Char('8')},  // likewise
    {"\x1b[57408u", KeyEvent::Char('9')},  // likewise
    {"\x1b[57409u", KeyEvent::Char('.')},  // likewise, its decimal point
    {"\x1b[57410u", KeyEvent::Char('/')},  // likewise
    {"\x1b[57411u", KeyEvent::Char('*')},  // likewise
    {"\x1b[57412u", KeyEvent::Char('-')},  // likewise
    {"\x1b[57413u", KeyEvent::Char('+')},  // likewise
    {"\x1b[57414u", keys::kEnter},         // likewise, its Enter
    {"\x1b[57415u", KeyEvent::Char('=')},  // likewise
    {"\x1b[57417u", keys::kLeft},          // likewise, its arrows and page keys
    {"\x1b[57418u", keys::kRight},         // likewise
    {"\x1b[57419u", keys::kUp},            // likewise
    {"\x1b[57420u", keys::kDown},          // likewise
    {"\x1b[57421u", keys::kPgUp},          // likewise
    {"\x1b[57422u", keys::kPgDn},          // likewise
    {"\x1b[57423u", keys::kHome},          // likewise
    {"\x1b[57424u", keys::kEnd},           // likewise
    {"\x1b[57425u", KeyEvent::Extended(scan::kIns)},  // likewise
    {"\x1b[57426u", keys::kDel},           // likewise
};
// Every other sequence is swallowed whole: KeyStep, in the header, says what is swallowed.

constexpr char kBell = '\a';

// The PC scan codes of Alt with a letter, by the letter's place on a PC keyboard.
std::optional<KeyEvent> AltKey(std::uint8_t byte) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
  constexpr std::uint8_t kFirstScan[] = {16, 30, 44, 120};
  if (byte >= 'A' && byte <= 'Z') byte = static_cast<std::uint8_t>(byte - 'A' + 'a');
  for (std::size_t row = 0; row < std::size(kRows); ++row) {
    const std::size_t place = kRows[row].find(static_cast<char>(byte));
    if (place != std::string_view::npos) {
      return KeyEvent::Extended(static_cast<std::uint8_t>(kFirstScan[row] + place));
    }
  }
  return std::nullopt;
}

KeyEvent PlainByteKey(std::uint8_t byte) {
  if (byte == kCtrlC) return KeyEvent::Break();
  if (byte == kDelete) return keys::kBackspace;  // most terminals send 127 for Backspace, some 8
  if (byte == 0) return KeyEvent::Extended(kNulScan);
  return KeyEvent::Char(byte);
}

bool IsParameterByte(char c) { return c >= 0x30 && c <= 0x3F; }
// '$' is left out: rxvt ends sequences with it.
bool IsIntermediateByte(char c) { return c >= 0x20 && c <= 0x2F && c != '$'; }
bool IsFinalByte(char c) { return (c >= 0x40 && c <= 0x7E) || c == '$'; }

struct Extent {
  std::size_t length = 0;  // 0 while the sequence has not ended
  bool wellFormed = true;
};

// The extent of the ESC [ or ESC O sequence at the start of `bytes`.
Extent SequenceExtent(std::string_view bytes) {
  const bool csi = bytes[1] == '[';
  std::size_t i = 2;
  if (csi && i < bytes.size() && bytes[i] == '[') {
    return {bytes.size() >= 4 ? std::size_t{4} : 0};  // Linux console: ESC [ [ and one letter
  }
  while (i < bytes.size() && IsParameterByte(bytes[i])) ++i;
  while (csi && i < bytes.size() && IsIntermediateByte(bytes[i])) ++i;
  if (i == bytes.size()) return bytes.size() >= kLongestSequence ? Extent{i, false} : Extent{};
  if (IsFinalByte(bytes[i])) return {i + 1};
  return {i, false};  // broken off by a byte that cannot end it: what came before is dropped
}

// The sequence with its modifiers dropped, so that Ctrl-Up is Up: ESC [ 1 ; 5 A becomes
// ESC [ A, ESC [ 5 ; 3 ~ becomes ESC [ 5 ~, ESC O 5 P (older xterm) becomes ESC O P, and rxvt's
// Shift, Ctrl and Ctrl-Shift endings $, ^ and @ become ~.
std::string Canonical(std::string_view sequence) {
  const char last = sequence.back();
  if (sequence[1] == 'O') return std::string("\x1bO") + last;
  const std::string_view parameters = sequence.substr(2, sequence.size() - 3);
  if (parameters.starts_with('[')) return std::string(sequence);
  const std::string_view first = parameters.substr(0, parameters.find(';'));
  // The protocol: CSI 27 ; 5 u (Ctrl-Esc) becomes CSI 27 u, CSI 13 : 13 u CSI 13 u.
  if (last == 'u') return "\x1b[" + std::string(first.substr(0, first.find(':'))) + "u";
  if (last == '~' || last == '$' || last == '^' || last == '@') return "\x1b[" + std::string(first) + "~";
  if (first.size() < parameters.size() && (first.empty() || first == "1")) return std::string("\x1b[") + last;
  return std::string(sequence);
}

// A key of the keyboard protocol: CSI key[:alternates] ; modifiers[:event] [; text] u, of
// which only the key's number, the modifiers and the event count here.
struct ProtocolKey {
  std::uint32_t number = 0;
  unsigned modifiers = 0;  // bits: Shift 1, Alt 2, Ctrl 4, Super 8, Hyper 16, Meta 32; locks left out
  bool release = false;
};

constexpr unsigned kShiftBit = 1, kAltBit = 2, kCtrlBit = 4, kLockBits = 64 | 128;
constexpr std::uint32_t kLargestKeyNumber = 0x10FFFF;
constexpr char32_t kFirstCharacterKey = 0x20;
// The protocol numbers the keys that make no text from here on (in Unicode's private use area).
constexpr std::uint32_t kFirstFunctionalKey = 57344;
constexpr unsigned kReleaseEvent = 3;

// The number a field of digits starts with, up to `limit`; none when there are no digits.
std::optional<std::uint32_t> LeadingNumber(std::string_view field, std::uint32_t limit) {
  std::uint32_t number = 0;
  std::size_t i = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    number = number * 10 + static_cast<std::uint32_t>(field[i] - '0');
    if (number > limit) return std::nullopt;
  }
  if (i == 0) return std::nullopt;
  return number;
}

std::optional<ProtocolKey> ParseProtocolKey(std::string_view parameters) {
  const std::string_view keyField = parameters.substr(0, parameters.find(';'));
  const std::optional<std::uint32_t> number = LeadingNumber(keyField, kLargestKeyNumber);
  if (!number) return std::nullopt;
  ProtocolKey key{*number, 0, false};
  if (keyField.size() == parameters.size()) return key;
  std::string_view modifierField = parameters.substr(keyField.size() + 1);
  modifierField = modifierField.substr(0, modifierField.find(';'));
  if (modifierField.empty()) return key;
  const std::optional<std::uint32_t> modifiers = LeadingNumber(modifierField, 256);
  if (!modifiers || *modifiers == 0) return std::nullopt;
  key.modifiers = (*modifiers - 1) & ~kLockBits;
  const std::size_t colon = modifierField.find(':');
  if (colon != std::string_view::npos) {
    key.release = LeadingNumber(modifierField.substr(colon + 1), 256) == kReleaseEvent;
  }
  return key;
}

// The key of Ctrl with a character in the protocol: the control code a terminal of old sends
// for it (Ctrl-C is Ctrl-Break, Ctrl-Space Ctrl-@).
std::optional<KeyEvent> ControlKey(char32_t character) {
  if ((character >= 'a' && character <= 'z') || character == ' ' || (character >= '@' && character <= '_')) {
    return PlainByteKey(static_cast<std::uint8_t>(character & 0x1F));
  }
  return std::nullopt;
}

std::optional<KeyEvent> CharacterKey(char32_t character);

// A character key in the protocol's form, which it takes only with Alt or Ctrl: Alt with it is
// the PC's Alt chord, Ctrl with it the control code. Ctrl and Alt together, Shift alone and the
// Super, Hyper and Meta keys make no PC key.
std::optional<KeyEvent> ProtocolCharacterKey(const ProtocolKey& key) {
  const auto character = static_cast<char32_t>(key.number);
  switch (key.modifiers & ~kShiftBit) {
    case 0:
      if (key.modifiers != 0) return std::nullopt;
      return character < 0x80 ? std::optional(PlainByteKey(static_cast<std::uint8_t>(character)))
                              : CharacterKey(character);
    case kAltBit:
      return character < 0x80 ? AltKey(static_cast<std::uint8_t>(character)) : std::nullopt;
    case kCtrlBit:
      return ControlKey(character);
    default:
      return std::nullopt;
  }
}

std::optional<KeyEvent> SequenceKey(std::string_view sequence) {
  std::optional<ProtocolKey> protocolKey;
  if (sequence.back() == 'u' && sequence[1] == '[') {
    protocolKey = ParseProtocolKey(sequence.substr(2, sequence.size() - 3));
    if (!protocolKey || protocolKey->release) return std::nullopt;
  }
  const std::string canonical = Canonical(sequence);
  for (const KeySequence& entry : kSequences) {
    if (entry.bytes == canonical) return entry.key;
  }
  if (protocolKey && protocolKey->number >= kFirstCharacterKey && protocolKey->number < kFirstFunctionalKey &&
      protocolKey->number != kDelete) {
    return ProtocolCharacterKey(*protocolKey);
  }
  return std::nullopt;  // unknown: swallowed whole
}

// The two replies the real terminal asks for: CSI ? flags u and CSI ? attributes c.
TerminalReply ReplyOf(std::string_view sequence) {
  if (!sequence.starts_with("\x1b[?")) return TerminalReply::kNone;
  if (sequence.back() == 'u') return TerminalReply::kKeyboardFlags;
  if (sequence.back() == 'c') return TerminalReply::kDeviceAttributes;
  return TerminalReply::kNone;
}

// A control string (OSC, DCS, APC, PM): never a key, swallowed up to its end, BEL or ESC \.
// An ESC followed by anything else starts a new sequence (a key pressed after a reply cut
// short), and the string before it is dropped.
KeyStep StringStep(std::string_view bytes, bool waitOver) {
  std::size_t i = 2;
  for (; i < bytes.size() && i < kLongestSequence; ++i) {
    if (bytes[i] == kBell) return KeyStep::Swallowed(i + 1);
    if (bytes[i] != kEscape) continue;
    if (i + 1 == bytes.size()) break;
    return KeyStep::Swallowed(bytes[i + 1] == '\\' ? i + 2 : i);
  }
  if (i >= kLongestSequence) return KeyStep::Swallowed(i);
  if (!waitOver) return KeyStep::Wait(kSequenceWaitMilliseconds);
  // Cut short: the introducer alone was Alt with its character; anything longer is dropped.
  if (bytes.size() == 2) return KeyStep::Taken(2, AltKey(static_cast<std::uint8_t>(bytes[1])));
  return KeyStep::Swallowed(bytes.size());
}

KeyStep NonAsciiStep(std::string_view bytes, bool waitOver, const KeyCharset& charset);

KeyStep EscapeStep(std::string_view bytes, bool waitOver, const KeyCharset& charset) {
  if (bytes.size() == 1) return waitOver ? KeyStep::Key(1, keys::kEsc) : KeyStep::Wait(kLoneByteWaitMilliseconds);
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  if (second == '[' && bytes.size() >= 3 && bytes[2] == 'M') {
    // An X10 mouse report: ESC [ M and three bytes of any value (button, column, row).
    constexpr std::size_t kMouseReport = 6;
    if (bytes.size() >= kMouseReport) return KeyStep::Swallowed(kMouseReport);
    return waitOver ? KeyStep::Swallowed(bytes.size()) : KeyStep::Wait(kSequenceWaitMilliseconds);
  }
  if (second == '[' || second == 'O') {
    const Extent extent = SequenceExtent(bytes);
    if (extent.length != 0) {
      if (!extent.wellFormed) return KeyStep::Swallowed(extent.length);
      const std::string_view sequence = bytes.substr(0, extent.length);
      if (const TerminalReply reply = ReplyOf(sequence); reply != TerminalReply::kNone) {
        return KeyStep::Swallowed(extent.length, reply);
      }
      return KeyStep::Taken(extent.length, SequenceKey(sequence));
    }
    if (!waitOver) return KeyStep::Wait(kSequenceWaitMilliseconds);
    // Cut short: ESC O alone is Alt-O; anything longer is dropped.
    return bytes.size() == 2 ? KeyStep::Taken(2, AltKey(second)) : KeyStep::Swallowed(bytes.size());
  }
  if (second == ']' || second == 'P' || second == '_' || second == '^') return StringStep(bytes, waitOver);
  if (second == static_cast<std::uint8_t>(kEscape)) {
    // rxvt sends Alt with a special key as ESC and the key's sequence: the key counts plain.
    // Otherwise the first ESC is the Esc key on its own.
    if (bytes.size() == 2 && !waitOver) return KeyStep::Wait(kLoneByteWaitMilliseconds);
    if (bytes.size() >= 3 && (bytes[2] == '[' || bytes[2] == 'O')) {
      KeyStep inner = EscapeStep(bytes.substr(1), waitOver, charset);
      if (inner.kind != KeyStep::Kind::kWait) ++inner.length;
      return inner;
    }
    return KeyStep::Key(1, keys::kEsc);
  }
  // Esc followed at once by a control key (a script, a paste): both keys count.
  if (second < 0x20 || second == kDelete) return KeyStep::Key(1, keys::kEsc);
  // Alt with a character key arrives as ESC and the character. Alt with a non-ASCII character
  // has no PC code: ESC and the whole character are dropped.
  if (second >= 0x80) {
    const KeyStep inner = NonAsciiStep(bytes.substr(1), waitOver, charset);
    return inner.kind == KeyStep::Kind::kWait ? inner : KeyStep::Swallowed(inner.length + 1);
  }
  return KeyStep::Taken(2, AltKey(second));
}

// The key of a typed character: only characters of code page 437's upper half, so that a typed
// symbol which code page 437 keeps among the control codes (a smiley is 1) cannot act as a
// control key.
std::optional<KeyEvent> CharacterKey(char32_t character) {
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (code && *code >= 0x80) return KeyEvent::Char(*code);
  return std::nullopt;
}

// In a UTF-8 locale a high byte is UTF-8 and nothing else, however late the rest of its
// character comes. What cannot be a character (a stray continuation byte, an overlong form, a
// surrogate, a character broken off by a byte that cannot continue it) is dropped; the byte
// that broke it off is read afresh.
KeyStep Utf8Step(std::string_view bytes, bool waitOver) {
  const Utf8Character next = DecodeUtf8(bytes);
  if (next.kind == Utf8Character::Kind::kCharacter) return KeyStep::Taken(next.length, CharacterKey(next.character));
  if (next.kind == Utf8Character::Kind::kIncomplete && !waitOver) return KeyStep::Wait(kNoTimeLimit);
  return KeyStep::Swallowed(next.length);
}

// Outside a UTF-8 locale: a UTF-8 character that arrives whole, or a key with the eighth bit
// set by a terminal that sends Meta so: Meta-a is 0xE1, which is no UTF-8 character unless
// its continuation bytes follow at once. A byte that is no part of a character is Meta.
KeyStep EightBitStep(std::string_view bytes, bool waitOver) {
  const Utf8Character next = DecodeUtf8(bytes);
  if (next.kind == Utf8Character::Kind::kCharacter) return KeyStep::Taken(next.length, CharacterKey(next.character));
  if (next.kind == Utf8Character::Kind::kIncomplete && !waitOver) return KeyStep::Wait(kLoneByteWaitMilliseconds);
  return KeyStep::Taken(1, AltKey(static_cast<std::uint8_t>(bytes[0] & 0x7F)));
}

// In a locale of 8-bit characters a high byte is its character, and nothing else.
KeyStep SingleByteStep(std::string_view bytes, const HighByteKeys& highBytes) {
  const std::uint8_t code = highBytes[static_cast<std::uint8_t>(bytes[0]) - 0x80u];
  return KeyStep::Taken(1, code != 0 ? std::optional(KeyEvent::Char(code)) : std::nullopt);
}

KeyStep NonAsciiStep(std::string_view bytes, bool waitOver, const KeyCharset& charset) {
  switch (charset.encoding) {
    case KeyEncoding::kUtf8:
      return Utf8Step(bytes, waitOver);
    case KeyEncoding::kSingleByte:
      return SingleByteStep(bytes, charset.highBytes);
    case KeyEncoding::kEightBit:
      break;
  }
  return EightBitStep(bytes, waitOver);
}

}  // namespace

KeyStep NextKeyStep(std::string_view bytes, bool waitOver, const KeyCharset& charset) {
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first == static_cast<std::uint8_t>(kEscape)) return EscapeStep(bytes, waitOver, charset);
  if (first >= 0x80) return NonAsciiStep(bytes, waitOver, charset);
  return KeyStep::Key(1, PlainByteKey(first));
}

std::vector<KeyEvent> KeyDecoder::Feed(std::string_view bytes) {
  held_ += bytes;
  return Decode(0);
}

std::vector<KeyEvent> KeyDecoder::Pause(int milliseconds) { return Decode(milliseconds); }

int KeyDecoder::WaitMilliseconds() const {
  // What is held is always a wait: every step before it has been taken.
  return held_.empty() ? kNoTimeLimit : NextKeyStep(held_, false, charset_).waitMilliseconds;
}

std::vector<KeyEvent> KeyDecoder::Decode(int quietMilliseconds) {
  std::vector<KeyEvent> keys;
  std::size_t done = 0;
  while (done < held_.size()) {
    const std::string_view rest = std::string_view(held_).substr(done);
    KeyStep step = NextKeyStep(rest, false, charset_);
    if (step.kind == KeyStep::Kind::kWait && step.waitMilliseconds != kNoTimeLimit &&
        quietMilliseconds >= step.waitMilliseconds) {
      step = NextKeyStep(rest, true, charset_);
    }
    if (step.kind == KeyStep::Kind::kWait) break;
    if (step.kind == KeyStep::Kind::kKey) keys.push_back(step.key);
    if (step.reply != TerminalReply::kNone) replies_.push_back(step.reply);
    done += step.length;
  }
  held_.erase(0, done);
  return keys;
}

}  // namespace cheatfolio
