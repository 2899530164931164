/*
 * Checks that DescriptorOutput sends bytes unchanged to file descriptor 1 and throws FileFailure
 * when a write fails, with that descriptor pointed elsewhere inside an inner block.
 */
#include "session/standard_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "db/failure.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;

// Points file descriptor 1 at `path` for the life of the object.
class RedirectedStdout {
 public:
  explicit RedirectedStdout(const char* path) {
    // Text still in the stdio buffer would otherwise be flushed into `path` later, among the bytes
    // under test.
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~RedirectedStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  RedirectedStdout(const RedirectedStdout&) = delete;
  RedirectedStdout& operator=(const RedirectedStdout&) = delete;

 private:
  int saved_ = -1;
};

TEST(DescriptorOutput, WritesBytesToDescriptorOne) {
  ScratchFolder folder;
  {
    RedirectedStdout redirect("out.txt");
    DescriptorOutput output;
    EXPECT_FALSE(output.IsScreen());
    output.Write("Codes: \r\n");
    // The explicit length keeps the zero byte and what follows: without it the string would end
    // after 1 byte, not 5.
    output.Write(std::string("\xE1\0x\r\n", 5));
  }
  EXPECT_EQ(ReadBytes("out.txt"), std::string("Codes: \r\n\xE1\0x\r\n", 14));
}

TEST(DescriptorOutput, AFailedWriteEndsTheProgram) {
  int code = 0;
  // Not empty, so the check for an empty name fails if nothing is thrown.
  std::string name = "unset";
  {
    // Linux opens this device normally but fails writes to it with "no space left".
    RedirectedStdout redirect("/dev/full");
    DescriptorOutput output;
    try {
      output.Write("x\r\n");
    } catch (const FileFailure& failure) {
      code = failure.Code();
      name = failure.FileName();
    }
  }
  EXPECT_EQ(code, 159);
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace cheatfolio
