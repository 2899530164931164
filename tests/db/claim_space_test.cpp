// The claim of disk space before a copy over the collection's own bytes: a full disk stops it,
// a file system that claims no space ahead lets the copy go on, and the file keeps its length.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "db/durable_io.h"
#include "db/failure_codes.h"
#include "support/faulty_calls.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using testing::Call;
using testing::FaultyCalls;

TEST(ClaimSpace, EndsOnAFullDiskAndGoesOnWhereNoSpaceIsClaimedAhead) {
  struct Case {
    const char* what;
    off_t size;
    int error;  // of the fallocate, 0 for none
    int code;
    int calls;
  };
  const Case cases[] = {
      {"room claimed", 3 * 4266, 0, 0, 1},
      {"nothing to claim", 0, 0, 0, 0},
      {"a full disk", 4266, ENOSPC, failure::kDiskFull, 1},
      {"a file-size limit", 4266, EFBIG, failure::kDiskFull, 1},
      {"a device error", 4266, EIO, failure::kWriteFault, 1},
      {"no claim on this file system", 4266, EOPNOTSUPP, 0, 1},
      {"no claim in this kernel", 4266, ENOSYS, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScratchFolder folder;
    testing::WriteBytes("Game.dat", "abc");
    FaultyCalls calls;
    if (c.error != 0) calls.FailNth(Call::kFallocate, 1, c.error);
    Descriptor fd(::open("Game.dat", O_RDWR | O_CLOEXEC));
    ASSERT_GE(fd.Get(), 0);
    EXPECT_EQ(c.code, testing::FailureCode([&] { ClaimSpace(fd.Get(), c.size, "Game.dat"); }));
    EXPECT_EQ(c.calls, calls.Count(Call::kFallocate));
    struct stat info {};
    ASSERT_EQ(0, ::fstat(fd.Get(), &info));
    EXPECT_EQ(3, info.st_size);
  }
}

}  // namespace
}  // namespace cheatfolio
