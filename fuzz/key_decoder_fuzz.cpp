// The key decoder over any bytes, arriving in any pieces with any quiet time between them.
//
// The input: its first byte picks the locale's encoding (bit 0 set: UTF-8; else bit 1 set:
// Latin-1, a locale of 8-bit characters; else the C locale's), the rest are the
// bytes the terminal sends, in which 0xFF starts a mark: 0xFF 0xFF is the byte 0xFF, 0xFF 0x00
// ends one piece and starts the next, and 0xFF n a quiet time of n x 10 ms. A captured key
// sequence is thus a seed as it stands.
//
// Besides running clean under the sanitizers, the decoder must
// - give the same keys whether the bytes come in the pieces given or one byte at a time: a
//   remote link may split a key's sequence anywhere;
// - say how long held bytes wait only in its two waits, or no limit;
// - hold nothing after a quiet time of its longest wait, except the start of a UTF-8 character
//   in a UTF-8 locale, which waits for its remaining bytes however long they take;
// - hand on Ctrl-Break for Ctrl-C alone (the byte 3, or the keyboard protocol's sequence, which
//   ends in u), and only keys a PC keyboard has.
#include <string>
#include <vector>

#include "screen/key_decoder.h"
#include "screen/terminal_charset.h"
#include "support/fuzz_support.h"

namespace cheatfolio::fuzz {
namespace {

void CheckKeys(const std::vector<KeyEvent>& keys, std::size_t ctrlCs) {
  std::size_t breaks = 0;
  for (const KeyEvent& key : keys) {
    Check(key.kind == KeyEvent::Kind::kChar || key.kind == KeyEvent::Kind::kExtended ||
              key.kind == KeyEvent::Kind::kBreak,
          "a key is a character, an extended key or the break");
    if (key.kind == KeyEvent::Kind::kBreak) ++breaks;
    // Ctrl-C is 3, which no decoded character can be; a character 0 would swallow the next key.
    if (key.kind == KeyEvent::Kind::kChar) Check(key.code != 3 && key.code != 0, "no character 0 or 3");
    if (key.kind == KeyEvent::Kind::kExtended) Check(key.code != 0, "an extended key has a scan code");
  }
  Check(breaks <= ctrlCs, "every break comes from a Ctrl-C byte or the protocol's Ctrl-C");
}

void CheckWait(const KeyDecoder& decoder) {
  const int wait = decoder.WaitMilliseconds();
  Check(wait == kNoTimeLimit || wait == kLoneByteWaitMilliseconds || wait == kSequenceWaitMilliseconds,
        "held bytes wait one of the decoder's waits");
  Check(decoder.Waiting() || wait == kNoTimeLimit, "nothing held, nothing to wait for");
}

struct Step {
  std::string bytes;  // fed when `pause` is 0
  int pause = 0;
};

std::vector<KeyEvent> Run(const KeyCharset& charset, const std::vector<Step>& steps, bool byteByByte) {
  const KeyEncoding encoding = charset.encoding;
  KeyDecoder decoder(charset);
  std::vector<KeyEvent> keys;
  auto take = [&keys](const std::vector<KeyEvent>& more) { keys.insert(keys.end(), more.begin(), more.end()); };
  for (const Step& step : steps) {
    if (step.pause > 0) {
      take(decoder.Pause(step.pause));
      if (step.pause >= kSequenceWaitMilliseconds) {
        Check(!decoder.Waiting() || (encoding == KeyEncoding::kUtf8 && decoder.WaitMilliseconds() == kNoTimeLimit),
              "the longest wait settles everything but a UTF-8 character begun");
      }
    } else if (byteByByte) {
      for (const char byte : step.bytes) {
        take(decoder.Feed(std::string_view(&byte, 1)));
        CheckWait(decoder);
      }
    } else {
      take(decoder.Feed(step.bytes));
    }
    CheckWait(decoder);
  }
  return keys;
}

}  // namespace

void TestOneInput(std::string_view input) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(input.data());
  const std::size_t size = input.size();
  if (size == 0) return;
  static const HighByteKeys kLatin1 = [] {
    HighByteKeys keys{};
    CellCharset::ForCodeset("ISO-8859-1", {}).TypedHighBytes(keys);
    return keys;
  }();
  KeyCharset encoding = (data[0] & 1) != 0 ? KeyEncoding::kUtf8 : KeyEncoding::kEightBit;
  if ((data[0] & 3) == 2) encoding = kLatin1;
  std::vector<Step> steps(1);
  std::size_t ctrlCs = 0;
  constexpr std::uint8_t kMark = 0xFF;
  constexpr int kQuietUnit = 10;
  for (std::size_t i = 1; i < size; ++i) {
    std::uint8_t byte = data[i];
    if (byte == kMark && i + 1 < size) {
      const std::uint8_t what = data[++i];
      if (what != kMark) {
        if (what != 0) steps.push_back(Step{"", what * kQuietUnit});
        steps.push_back(Step{});
        continue;
      }
    }
    steps.back().bytes += static_cast<char>(byte);
    ctrlCs += byte == 3 || byte == 'u';
  }
  const std::vector<KeyEvent> inPieces = Run(encoding, steps, false);
  CheckKeys(inPieces, ctrlCs);
  const std::vector<KeyEvent> byteByByte = Run(encoding, steps, true);
  Check(inPieces == byteByByte, "the keys do not depend on how the bytes were split");
}

}  // namespace cheatfolio::fuzz
