#include "sound/real_speaker.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace cheatfolio {

namespace {

static_assert(kSoundSampleRate % 1000 == 0, "a whole number of samples a millisecond keeps pauses exact");
constexpr int kSamplesPerMillisecond = kSoundSampleRate / 1000;
constexpr int kLongestBeeperMilliseconds = 0xFFFF;  // the device takes the length in 16 bits
constexpr int kSliceSamples = RealSpeaker::kSliceMilliseconds * kSamplesPerMillisecond;

class MonotonicClock : public SoundClock {
 public:
  SoundTime Now() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  }
  void SleepUntil(SoundTime when) override {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when);
    const timespec until{static_cast<time_t>(seconds.count()), static_cast<long>((when - seconds).count())};
    // A signal (a resize, Ctrl-C) wakes the sleep early; the pause goes on to its end.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
  }
};

}  // namespace

SoundDevices MachineSoundDevices() { return {OpenAlsaStream, OpenConsoleBeeper}; }

SoundClock& MachineClock() {
  static MonotonicClock clock;
  return clock;
}

MachineSpeaker::MachineSpeaker()
    : RealSpeaker(MachineSoundDevices(), MachineClock()), before_(SetEndingSignalHook(SilenceConsoleSpeakerNow)) {}

MachineSpeaker::~MachineSpeaker() { SetEndingSignalHook(before_); }

RealSpeaker::RealSpeaker(SoundDevices devices, SoundClock& clock) : devices_(std::move(devices)), clock_(clock) {}

RealSpeaker::~RealSpeaker() { Silence(); }

void RealSpeaker::Choose() {
  if (devices_.openStream) stream_ = devices_.openStream();
  if (stream_) {
    output_ = Output::kStream;
    return;
  }
  if (devices_.openBeeper) beeper_ = devices_.openBeeper();
  output_ = beeper_ ? Output::kConsoleSpeaker : Output::kSilent;
}

void RealSpeaker::Tone(int hertz) {
  if (hertz <= 0) return;
  if (output_ == Output::kUndecided) Choose();
  if (output_ == Output::kStream) {
    if (!wave_.Sounding()) {
      const std::array<std::int16_t, kLeadMilliseconds * kSamplesPerMillisecond> lead{};
      stream_->Write(lead);
    }
    wave_.Start(hertz);
  } else if (output_ == Output::kConsoleSpeaker) {
    beeper_->Sound(hertz, kBeeperGuardMilliseconds);
    beeperHertz_ = hertz;
    beeperArmedUntil_ = clock_.Now() + std::chrono::milliseconds(kBeeperGuardMilliseconds);
  }
}

void RealSpeaker::Silence() {
  if (output_ == Output::kStream && wave_.Sounding()) {
    wave_.Stop();
    WriteSamples(wave_.RampSamples());  // the fade-out; the stream runs dry behind it
  } else if (output_ == Output::kConsoleSpeaker && beeperHertz_ != 0) {
    beeper_->Off();
    beeperHertz_ = 0;
  }
}

void RealSpeaker::Pause(int milliseconds) {
  if (milliseconds <= 0) return;
  const SoundTime start = clock_.Now();
  const SoundTime end = start + std::chrono::milliseconds(milliseconds);
  if (output_ == Output::kStream && wave_.Sounding()) {
    // The tone sounds for exactly the pause: its samples go out a slice at a time, each slice
    // when the one before it is due to have been played, so the stream stays a lead ahead of
    // the clock and never needs a bigger buffer, however long the pause.
    const int total = milliseconds * kSamplesPerMillisecond;
    for (int done = 0; done < total;) {
      const int count = std::min(kSliceSamples, total - done);
      WriteSamples(count);
      done += count;
      clock_.SleepUntil(start + std::chrono::milliseconds(done / kSamplesPerMillisecond) +
                        std::chrono::nanoseconds(done % kSamplesPerMillisecond * 1'000'000 / kSamplesPerMillisecond));
    }
    return;
  }
  if (output_ == Output::kConsoleSpeaker && beeperHertz_ != 0 && end >= beeperArmedUntil_) {
    const int armed = std::min(kLongestBeeperMilliseconds, milliseconds + kBeeperGuardMilliseconds);
    beeper_->Sound(beeperHertz_, armed);
    beeperArmedUntil_ = start + std::chrono::milliseconds(armed);
  }
  clock_.SleepUntil(end);
}

void RealSpeaker::WriteSamples(int count) {
  std::array<std::int16_t, kSliceSamples> slice{};
  while (count > 0) {
    const auto n = static_cast<std::size_t>(std::min(count, kSliceSamples));
    wave_.Render({slice.data(), n});
    stream_->Write({slice.data(), n});
    count -= static_cast<int>(n);
  }
}

}  // namespace cheatfolio
