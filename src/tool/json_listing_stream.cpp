/*
 * Fills the buffer from the file or the input stream, and marks the listing's end with a '\0',
 * which the parser takes as the end of its input.
 */
#include "tool/json_listing_stream.h"

#include <fcntl.h>

#include "base/system_calls.h"
#include "db/failure.h"

namespace cheatfolio {

ListingStream::ListingStream(const std::string& path)
    : path_(path), file_(Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC, 0)) {
  StopOnOsError(file_.Get() < 0, path_, FileOp::kOpen);
  Fill();
}

void ListingStream::End(Stop why) {
  stop_ = why;
  // Taken before SetEnd moves current_ back to the buffer's start, or the position would be lost.
  before_ = Tell();
  SetEnd();
}

void ListingStream::SetEnd() {
  ended_ = true;
  filled_ = 0;
  buffer_[0] = '\0';
  current_ = last_ = buffer_.data();
}

void ListingStream::Fill() {
  before_ += filled_;
  std::size_t n = 0;
  if (in_ != nullptr) {
    in_->read(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    n = static_cast<std::size_t>(in_->gcount());
  } else {
    const ssize_t got = Sys().read(file_.Get(), buffer_.data(), buffer_.size());
    StopOnOsError(got < 0, path_, FileOp::kRead);
    n = static_cast<std::size_t>(got);
  }
  // A short read is no end; only zero bytes are.
  if (n == 0) return SetEnd();
  filled_ = n;
  current_ = buffer_.data();
  last_ = buffer_.data() + n - 1;
}

}  // namespace cheatfolio
