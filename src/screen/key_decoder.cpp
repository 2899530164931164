#include "screen/key_decoder.h"

#include <optional>

#include "codepage/utf8.h"
#include "screen/key_sequences.h"
#include "screen/pc_keys.h"

namespace cheatfolio {

namespace {

// Every sequence starts with the byte the Esc key sends alone.
constexpr char kEscape = static_cast<char>(kEscapeKey);
constexpr char kBell = '\a';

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
