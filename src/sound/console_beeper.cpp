// The console speaker of a Linux virtual console, sounded through the console's own ioctls.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "sound/real_speaker.h"

namespace cheatfolio {

namespace {

constexpr int kTimerHertz = 1193182;  // the clock of the PC's timer chip, which divides it down

// The open console, for the signal handlers: they have no other way to reach it.
volatile std::sig_atomic_t soundingConsole = -1;

class VirtualConsoleBeeper : public ConsoleBeeper {
 public:
  explicit VirtualConsoleBeeper(int fd) : fd_(fd) { soundingConsole = fd; }
  ~VirtualConsoleBeeper() override {
    Off();
    soundingConsole = -1;
    ::close(fd_);
  }
  VirtualConsoleBeeper(const VirtualConsoleBeeper&) = delete;
  VirtualConsoleBeeper& operator=(const VirtualConsoleBeeper&) = delete;

  // KDMKTONE takes the timer's divisor in the low 16 bits and the length in milliseconds in the
  // high 16; the kernel switches the tone off when the length has passed.
  void Sound(int hertz, int milliseconds) override {
    const unsigned divisor = static_cast<unsigned>(kTimerHertz / hertz) & 0xFFFFu;
    const unsigned length = static_cast<unsigned>(milliseconds) & 0xFFFFu;
    ::ioctl(fd_, KDMKTONE, static_cast<unsigned long>(length << 16 | divisor));
  }
  void Off() override { ::ioctl(fd_, KIOCSOUND, 0UL); }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<ConsoleBeeper> OpenConsoleBeeper() {
  const int fd = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // Switching the speaker off is harmless, and it fails wherever sounding it would: on a terminal
  // that is not a virtual console, or one this process may not use.
  if (::ioctl(fd, KIOCSOUND, 0UL) != 0) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<VirtualConsoleBeeper>(fd);
}

void SilenceConsoleSpeakerNow() {
  const int fd = soundingConsole;
  if (fd < 0) return;
  const int savedErrno = errno;
  ::ioctl(fd, KIOCSOUND, 0UL);
  errno = savedErrno;
}

}  // namespace cheatfolio
