#include "screen/key_sequences.h"

#include <string>

#include "codepage/cp437.h"
#include "screen/keyboard_protocol.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

constexpr std::uint8_t kCtrlC = 0x03;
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

}  // namespace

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

std::optional<KeyEvent> CharacterKey(char32_t character) {
  const std::optional<std::uint8_t> code = UnicodeToCp437(character);
  if (code && *code >= 0x80) return KeyEvent::Char(*code);
  return std::nullopt;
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

}  // namespace cheatfolio
