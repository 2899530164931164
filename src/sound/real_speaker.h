// The speaker of the real terminal: the square wave played through the sound system, or, where
// there is none, the console's own speaker, or, where neither is there, silence that keeps the
// same time. The device is chosen on the first tone, so a run that never beeps opens none and
// start-up does not wait for one.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "screen/terminal.h"
#include "screen/terminal_signals.h"
#include "sound/square_wave.h"

namespace cheatfolio {

using SoundTime = std::chrono::nanoseconds;

// The wall clock that pauses keep: monotonic, from any origin.
class SoundClock {
 public:
  virtual ~SoundClock() = default;
  virtual SoundTime Now() = 0;
  virtual void SleepUntil(SoundTime when) = 0;
};

// A playing stream of mono 16-bit samples at kSoundSampleRate. Closing it (the destructor) lets
// what was written play out first, for a moment at most.
class PcmStream {
 public:
  virtual ~PcmStream() = default;
  // Queues samples and returns at once: what the device cannot take now is dropped, never waited
  // for. After the last sample written the stream runs dry and rests until the next write.
  virtual void Write(std::span<const std::int16_t> samples) = 0;
};

// The console's own speaker, a square wave from the timer chip.
class ConsoleBeeper {
 public:
  virtual ~ConsoleBeeper() = default;
  // Sounds `hertz` until Off, or for `milliseconds` at most: the device stops by itself then,
  // so that a tone outlives no program, however it ended.
  virtual void Sound(int hertz, int milliseconds) = 0;
  virtual void Off() = 0;
};

// How the speaker reaches the machine; each opener gives none when its device is not there.
struct SoundDevices {
  std::function<std::unique_ptr<PcmStream>()> openStream;
  std::function<std::unique_ptr<ConsoleBeeper>()> openBeeper;
};

// ALSA's default device, which also reaches a sound server; none when the library or the device
// is missing or busy. Never blocks, and no message of the library reaches the terminal.
std::unique_ptr<PcmStream> OpenAlsaStream();
// The speaker of the controlling terminal when that is a Linux virtual console this program may
// sound; none anywhere else.
std::unique_ptr<ConsoleBeeper> OpenConsoleBeeper();
// Both, the sound system first.
SoundDevices MachineSoundDevices();
SoundClock& MachineClock();

class RealSpeaker : public Speaker {
 public:
  enum class Output { kUndecided, kStream, kConsoleSpeaker, kSilent };

  // Silence before the first tone of a cue, so that a device that starts late or a short delay
  // of this program cannot make the stream run dry in the middle of a tone.
  static constexpr int kLeadMilliseconds = 30;
  // Pauses feed the stream in slices of this length, each when its time comes.
  static constexpr int kSliceMilliseconds = 10;
  // How long a console speaker tone may outlast its pause before the device ends it itself.
  static constexpr int kBeeperGuardMilliseconds = 1000;

  RealSpeaker(SoundDevices devices, SoundClock& clock);
  ~RealSpeaker() override;
  RealSpeaker(const RealSpeaker&) = delete;
  RealSpeaker& operator=(const RealSpeaker&) = delete;

  void Tone(int hertz) override;
  void Silence() override;
  void Pause(int milliseconds) override;

  Output Chosen() const { return output_; }

 private:
  void Choose();
  void WriteSamples(int count);

  SoundDevices devices_;
  SoundClock& clock_;
  Output output_ = Output::kUndecided;
  std::unique_ptr<PcmStream> stream_;
  std::unique_ptr<ConsoleBeeper> beeper_;
  SquareWave wave_;
  int beeperHertz_ = 0;
  SoundTime beeperArmedUntil_{};
};

// Switches the console speaker off. Async-signal-safe (one ioctl), for the handlers of the
// signals that end the program; does nothing when no console speaker is open.
void SilenceConsoleSpeakerNow();

// The speaker of the programs: RealSpeaker on the machine's devices and clock. While it lives,
// a signal that ends the program switches the console speaker off before the terminal is given
// back, so that a tone does not sound on after the program until the device's guard ends it.
class MachineSpeaker : public RealSpeaker {
 public:
  MachineSpeaker();
  ~MachineSpeaker() override;

 private:
  EndingSignalHook before_;
};

}  // namespace cheatfolio
