// The text files (the configuration file and the printer port) through the system-call seam:
// each failure of their open, read, write or close ends with its code, an interruption is tried
// again, and between tries Ctrl-C has its chance to end the program.
#include "db/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/break_check.h"
#include "db/failure.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::Call;
using testing::FaultyCalls;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr const char* kText = "From Cheatfolio V1\r\nby id\r\n";

void WriteText() {
  TextFile file;
  file.OpenForWriting("printout.txt");
  file.Write(kText);
  file.Close();
}

std::string ReadLine() {
  TextFile file;
  file.OpenForReading("CONFIG.GAM");
  const std::string line = file.ReadFirstLine(80);
  file.Close();
  return line;
}

struct FaultCase {
  const char* name;
  Call call;
  int error;
  bool reading;  // the configuration read rather than the printout written
  int code;      // 0: the operation goes through all the same
};

TEST(TextFile, EachCallGoesThroughTheSeam) {
  const std::vector<FaultCase> cases = {
      {"open refused", Call::kOpen, EACCES, false, 5},
      {"open interrupted", Call::kOpen, EINTR, false, 0},
      {"write on a full disk", Call::kWrite, ENOSPC, false, 101},
      {"write fault", Call::kWrite, EIO, false, 160},
      {"write interrupted", Call::kWrite, EINTR, false, 0},
      {"write moving fewer bytes", Call::kWrite, testing::kShortTransfer, false, 0},
      {"close reporting a late write error", Call::kClose, EIO, false, 162},
      {"read fault", Call::kRead, EIO, true, 161},
      {"read interrupted", Call::kRead, EINTR, true, 0},
      {"read moving fewer bytes", Call::kRead, testing::kShortTransfer, true, 0},
  };
  for (const FaultCase& test : cases) {
    SCOPED_TRACE(test.name);
    testing::ScratchFolder folder;
    WriteBytes("CONFIG.GAM", "LPT1\r\n");
    std::string line;
    FaultyCalls calls;
    calls.FailNth(test.call, 1, test.error);
    const int code = testing::FailureCode([&] {
      if (test.reading) {
        line = ReadLine();
      } else {
        WriteText();
      }
    });
    EXPECT_TRUE(calls.Struck());
    EXPECT_EQ(code, test.code);
    if (test.code == 0 && test.reading) {
      EXPECT_EQ(line, "LPT1");
    } else if (test.code == 0) {
      EXPECT_EQ(ReadBytes("printout.txt"), kText);
    }
  }
}

struct Break {};

// The calls of one test below: the first try of the chosen call is interrupted, and the signal
// that interrupted it was Ctrl-C.
struct Interruption {
  Call call = Call::kCount;
  int tries = 0;
  bool breakAsked = false;
};
Interruption interruption;

bool Interrupt(Call call) {
  if (interruption.call != call) return false;
  if (++interruption.tries > 1) return false;
  interruption.breakAsked = true;
  errno = EINTR;
  return true;
}

SystemCalls InterruptingCalls() {
  SystemCalls calls = RealSystemCalls();
  calls.open = [](const char* path, int flags, mode_t mode) {
    return Interrupt(Call::kOpen) ? -1 : RealSystemCalls().open(path, flags, mode);
  };
  calls.read = [](int fd, void* buffer, std::size_t size) {
    return Interrupt(Call::kRead) ? ssize_t{-1} : RealSystemCalls().read(fd, buffer, size);
  };
  calls.write = [](int fd, const void* buffer, std::size_t size) {
    return Interrupt(Call::kWrite) ? ssize_t{-1} : RealSystemCalls().write(fd, buffer, size);
  };
  return calls;
}

// Ctrl-C interrupts a call that waits (the open of a FIFO nobody reads, a write to a stalled
// printer): the break check runs before the call is tried again, and ends the program there.
// Tried again first, the call would wait on.
TEST(TextFile, CtrlCThatInterruptsACallEndsItBeforeItIsTriedAgain) {
  for (const Call call : {Call::kOpen, Call::kWrite, Call::kRead}) {
    SCOPED_TRACE(testing::CallName(call));
    testing::ScratchFolder folder;
    WriteBytes("CONFIG.GAM", "LPT1\r\n");
    interruption = {call, 0, false};
    const SystemCalls calls = InterruptingCalls();  // the scope keeps a pointer to it
    const ScopedSystemCalls interrupting(calls);
    const ScopedBreakCheck breakCheck([] {
      if (interruption.breakAsked) throw Break{};
    });
    EXPECT_THROW(
        {
          if (call == Call::kRead) {
            ReadLine();
          } else {
            WriteText();
          }
        },
        Break);
    EXPECT_EQ(interruption.tries, 1);
  }
  interruption = {};
}

}  // namespace
}  // namespace cheatfolio
