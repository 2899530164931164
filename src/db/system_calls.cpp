#include "db/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace cheatfolio {

namespace {

// open(2) is variadic; the table holds a plain three-argument form.
int OpenFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const SystemCalls kRealCalls = {
    .open = OpenFile,
    .close = ::close,
    .pread = ::pread,
    .pwrite = ::pwrite,
    .copy_file_range = ::copy_file_range,
    .fstat = ::fstat,
    .lstat = ::lstat,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .ftruncate = ::ftruncate,
    .fallocate = ::fallocate,
    .rename = ::rename,
    .unlink = ::unlink,
    .realpath = ::realpath,
    .flock = ::flock,
};

// The one piece of program-wide state of the record layer: which calls it makes. It is the
// seam for tests and nothing else.
const SystemCalls* current = &kRealCalls;

}  // namespace

const SystemCalls& RealSystemCalls() { return kRealCalls; }

const SystemCalls& Sys() { return *current; }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& replacement) : previous_(current) {
  current = &replacement;
}

ScopedSystemCalls::~ScopedSystemCalls() { current = previous_; }

}  // namespace cheatfolio
