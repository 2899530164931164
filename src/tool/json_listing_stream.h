// The bytes of a JSON listing as the import's parser (RapidJSON's reader) takes them, bounded
// whatever the listing: a string longer than any field can hold, or values nested deeper than
// any listing of games, end the listing where they are met, before the parser has gathered them.
#pragma once

#include <array>
#include <cstddef>
#include <istream>
#include <string>

#include "db/durable_io.h"
#include "db/game_record.h"

namespace cheatfolio {

// A field's 78 characters written in the longest JSON form a storable character has (the escape
// \uXXXX, 6 bytes); a string of more bytes than that has more characters than a field holds.
inline constexpr std::size_t kLongestString = kLineCapacity * 6;
// A listing nests three deep (the array of games, a game, a page); deeper values are never
// imported, and a bound keeps the parser's own stack small.
inline constexpr int kDeepest = 100;

// The listing's bytes as RapidJSON's reader takes them, a buffer at a time, from a file (through
// the system-call seam; read, not pread: it may be a pipe, /dev/stdin, a process substitution)
// or from standard input. It follows the strings and the nesting as the bytes go by, and ends
// the listing early (as if it ended there, which the reader then reports) where a string grows
// past kLongestString or the nesting past kDeepest.
class ListingStream {
 public:
  using Ch = char;
  enum class Stop { kNo, kLongString, kTooDeep };

  explicit ListingStream(const std::string& path);
  explicit ListingStream(std::istream& in) : file_(-1), in_(&in) { Fill(); }

  Ch Peek() const { return *current_; }
  Ch Take() {
    const Ch c = *current_;
    Follow(c);
    if (current_ < last_) {
      ++current_;
    } else if (!ended_) {
      Fill();
    }
    return c;
  }
  std::size_t Tell() const { return before_ + static_cast<std::size_t>(current_ - buffer_.data()); }
  // A reader never writes into its stream.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  std::size_t PutEnd(Ch*) { return 0; }

  Stop Stopped() const { return stop_; }
  // Where the byte the reading stopped at is (the next one to take), counted from 1.
  std::size_t Line() const { return line_; }
  std::size_t Column() const { return Tell() - lineStart_ + 1; }

 private:
  void Follow(Ch c) {
    if (inString_) {
      if (escaped_) {
        escaped_ = false;
      } else if (c == '\\') {
        escaped_ = true;
      } else if (c == '"') {
        inString_ = false;
        return;
      }
      if (++stringBytes_ > kLongestString) End(Stop::kLongString);
    } else if (c == '"') {
      inString_ = true;
      stringBytes_ = 0;
    } else if (c == '[' || c == '{') {
      if (++depth_ > kDeepest) End(Stop::kTooDeep);
    } else if (c == ']' || c == '}') {
      --depth_;
    } else if (c == '\n') {
      ++line_;
      lineStart_ = Tell() + 1;
    }
  }

  // The listing ends at the byte being taken, where Line and Column point.
  void End(Stop why);

  void SetEnd();

  void Fill();

  std::string path_;
  Descriptor file_;
  std::istream* in_ = nullptr;
  std::array<Ch, 1 << 16> buffer_{};
  Ch* current_ = buffer_.data();
  Ch* last_ = buffer_.data();  // the buffer's last byte, or its end mark ('\0') once the listing ends
  std::size_t filled_ = 0;     // the bytes in the buffer
  std::size_t before_ = 0;     // the listing's bytes before them
  bool ended_ = false;
  Stop stop_ = Stop::kNo;
  bool inString_ = false;
  bool escaped_ = false;
  std::size_t stringBytes_ = 0;
  int depth_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

}  // namespace cheatfolio
