// The real speaker with its devices replaced: each cue rendered into a buffer and measured as a
// signal (pitch, length, fades, phase, spectrum), the clock that pauses keep, and which device
// the speaker falls back to when the ones before it are missing.
#include "sound/real_speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "screen/furniture.h"
#include "screen/headless_terminal.h"

namespace cheatfolio {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = kSoundSampleRate;
constexpr int kSamplesPerMs = kRate / 1000;
constexpr int kLeadSamples = RealSpeaker::kLeadMilliseconds * kSamplesPerMs;
constexpr int kToneSamples = 100 * kSamplesPerMs;
constexpr double kPeak = SquareWave::kPeakLevel * 32767;

class FakeClock : public SoundClock {
 public:
  SoundTime Now() override { return now; }
  void SleepUntil(SoundTime when) override { now = std::max(now, when); }
  SoundTime now = 5s;  // any origin
};

// Every sample written, and how far ahead of the clock the stream was at each write.
struct StreamLog {
  std::vector<std::int16_t> samples;
  std::vector<double> aheadMs;  // queued minus elapsed, in milliseconds, after each write
  SoundTime firstWrite{-1};
  int opened = 0;
  int closed = 0;
};

class RecordingStream : public PcmStream {
 public:
  RecordingStream(StreamLog& log, FakeClock& clock) : log_(log), clock_(clock) {}
  ~RecordingStream() override { ++log_.closed; }
  void Write(std::span<const std::int16_t> samples) override {
    if (log_.firstWrite < SoundTime{0}) log_.firstWrite = clock_.Now();
    log_.samples.insert(log_.samples.end(), samples.begin(), samples.end());
    const double elapsedMs = std::chrono::duration<double, std::milli>(clock_.Now() - log_.firstWrite).count();
    log_.aheadMs.push_back(static_cast<double>(log_.samples.size()) / kSamplesPerMs - elapsedMs);
  }

 private:
  StreamLog& log_;
  FakeClock& clock_;
};

class RecordingBeeper : public ConsoleBeeper {
 public:
  explicit RecordingBeeper(std::vector<std::string>& log) : log_(log) {}
  ~RecordingBeeper() override { log_.push_back("closed"); }
  void Sound(int hertz, int milliseconds) override {
    log_.push_back("sound " + std::to_string(hertz) + " for " + std::to_string(milliseconds));
  }
  void Off() override { log_.push_back("off"); }

 private:
  std::vector<std::string>& log_;
};

// A speaker on the headless console whose devices are the recorders above, or missing.
struct SpeakerRig {
  explicit SpeakerRig(bool withStream = true, bool withBeeper = true) {
    SoundDevices devices;
    if (withStream) {
      devices.openStream = [this] {
        ++stream.opened;
        return std::make_unique<RecordingStream>(stream, clock);
      };
    } else {
      devices.openStream = [this]() -> std::unique_ptr<PcmStream> {
        ++streamTries;
        return nullptr;
      };
    }
    devices.openBeeper = [this, withBeeper]() -> std::unique_ptr<ConsoleBeeper> {
      ++beeperTries;
      if (!withBeeper) return nullptr;
      return std::make_unique<RecordingBeeper>(beeper);
    };
    speaker = std::make_unique<RealSpeaker>(std::move(devices), clock);
    console = std::make_unique<Console>(terminal, *speaker);
  }
  SoundTime Elapsed() const { return clock.now - 5s; }

  FakeClock clock;
  StreamLog stream;
  std::vector<std::string> beeper;
  int streamTries = 0;
  int beeperTries = 0;
  HeadlessTerminal terminal;
  std::unique_ptr<RealSpeaker> speaker;
  std::unique_ptr<Console> console;
};

// Where the signal crosses zero between `from` and `to`, to a fraction of a sample.
std::vector<double> ZeroCrossings(const std::vector<std::int16_t>& s, int from, int to) {
  std::vector<double> crossings;
  for (int i = from + 1; i < to; ++i) {
    const double a = s[static_cast<std::size_t>(i - 1)];
    const double b = s[static_cast<std::size_t>(i)];
    if ((a < 0 && b >= 0) || (a >= 0 && b < 0)) crossings.push_back(i - 1 + a / (a - b));
  }
  return crossings;
}

double FrequencyBetween(const std::vector<std::int16_t>& s, int from, int to) {
  const std::vector<double> c = ZeroCrossings(s, from, to);
  if (c.size() < 3) return 0;
  return static_cast<double>(c.size() - 1) / (2 * (c.back() - c.front())) * kRate;
}

double PeakBetween(const std::vector<std::int16_t>& s, int from, int to) {
  double peak = 0;
  for (int i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<double>(s[static_cast<std::size_t>(i)])));
  return peak;
}

int FirstNonZero(const std::vector<std::int16_t>& s) {
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != 0) return static_cast<int>(i);
  return -1;
}

int LastNonZero(const std::vector<std::int16_t>& s) {
  for (std::size_t i = s.size(); i-- > 0;)
    if (s[i] != 0) return static_cast<int>(i);
  return -1;
}

struct Cue {
  const char* name;
  void (*play)(Console&);
  std::vector<int> tones;
};

const std::vector<Cue> kCues = {
    {"beep", CueBeep, {440}},
    {"fanfare", CueFanfare, {256, 440, 512, 880}},
    {"start", CueStart, {256, 512}},
    {"exit", CueExit, {512, 256}},
};

TEST(SpeakerSound, EachCueSoundsItsTonesOneHundredMillisecondsEachThenFallsSilent) {
  for (const Cue& cue : kCues) {
    SCOPED_TRACE(cue.name);
    SpeakerRig rig;
    cue.play(*rig.console);
    const std::vector<std::int16_t>& s = rig.stream.samples;
    const int tones = static_cast<int>(cue.tones.size());
    const int fade = SquareWave(kRate).RampSamples();

    // The cue blocks for exactly its tones, and every sample of it was written in that time.
    EXPECT_EQ(rig.Elapsed(), tones * 100ms);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(kLeadSamples + tones * kToneSamples + fade));
    // The stream never runs dry and never holds more than the lead, a slice and the fade-out.
    for (const double ahead : rig.stream.aheadMs) {
      EXPECT_GE(ahead, RealSpeaker::kLeadMilliseconds - 0.01);
      EXPECT_LE(ahead, RealSpeaker::kLeadMilliseconds + RealSpeaker::kSliceMilliseconds + 5 + 0.01);
    }

    // The sound starts after the lead and lasts the tones and the fade-out, to a millisecond.
    const int first = FirstNonZero(s);
    EXPECT_NEAR(first, kLeadSamples, 2);
    EXPECT_NEAR(LastNonZero(s) + 1 - first, tones * kToneSamples + fade, kSamplesPerMs);

    for (int k = 0; k < tones; ++k) {
      SCOPED_TRACE(cue.tones[static_cast<std::size_t>(k)]);
      const int start = kLeadSamples + k * kToneSamples;
      const int end = start + kToneSamples;
      const double hertz = cue.tones[static_cast<std::size_t>(k)];
      EXPECT_NEAR(FrequencyBetween(s, start + fade, end - 50), hertz, 0.5);
      // Each half period, from the first crossing in the tone to the last one before the next
      // tone, has this tone's length: the tone begins and ends where it should, to within a
      // half period (under 1.2 ms for every cue tone).
      const std::vector<double> c = ZeroCrossings(s, start + 2, end);
      ASSERT_GE(c.size(), 2u);
      for (std::size_t i = 1; i < c.size(); ++i) EXPECT_NEAR(c[i] - c[i - 1], kRate / (2 * hertz), 0.5) << i;
    }

    // No click: the tone rises from nothing and sinks back to nothing over the fades.
    EXPECT_LE(std::abs(s[static_cast<std::size_t>(first)]), 2);
    EXPECT_LT(PeakBetween(s, first, first + kSamplesPerMs), 0.15 * kPeak);
    const int fadeStart = kLeadSamples + tones * kToneSamples;
    EXPECT_GT(PeakBetween(s, fadeStart - 200, fadeStart), 0.95 * kPeak);
    EXPECT_LT(PeakBetween(s, fadeStart + fade - kSamplesPerMs, fadeStart + fade), 0.15 * kPeak);
    EXPECT_EQ(std::abs(s.back()), 0);

    // After Silence nothing more is written, however long the program waits.
    rig.console->Pause(500);
    EXPECT_EQ(s.size(), static_cast<std::size_t>(kLeadSamples + tones * kToneSamples + fade));
    EXPECT_EQ(rig.Elapsed(), tones * 100ms + 500ms);
  }
}

TEST(SpeakerSound, APitchChangeGoesOnFromThePhaseTheWaveHasReached) {
  // At each change the wave has run a whole number of tones at their own pitch; the zero
  // crossings on both sides sit where one continuous phase puts them, so the wave neither jumps
  // nor restarts. A restart puts a crossing at the change itself.
  SpeakerRig rig;
  CueFanfare(*rig.console);
  const std::vector<std::int16_t>& s = rig.stream.samples;
  const std::vector<int> tones = kCues[1].tones;
  double phase = 0;  // in cycles since the first tone began
  for (std::size_t k = 1; k < tones.size(); ++k) {
    SCOPED_TRACE(tones[k]);
    phase += tones[k - 1] * 0.1;
    const double change = kLeadSamples + static_cast<double>(k) * kToneSamples;
    const double intoHalf = phase * 2 - std::floor(phase * 2);  // how far into its half period
    const double before = change - intoHalf / 2 / tones[k - 1] * kRate;
    const double after = change + (1 - intoHalf) / 2 / tones[k] * kRate;
    const std::vector<double> c = ZeroCrossings(s, static_cast<int>(change) - 200, static_cast<int>(change) + 200);
    const auto next = std::lower_bound(c.begin(), c.end(), change);
    ASSERT_TRUE(next != c.begin() && next != c.end());
    if (intoHalf < 1e-9) {  // the change falls on a crossing of its own
      EXPECT_NEAR(*next, change, 0.5);
      continue;
    }
    EXPECT_NEAR(*(next - 1), before, 0.5);
    EXPECT_NEAR(*next, after, 0.5);
  }
}

// The amplitude of the DFT bin `bin` of `n` samples from `from`.
double BinAmplitude(const std::vector<std::int16_t>& s, int from, int n, int bin) {
  std::complex<double> sum = 0;
  const double w = -2 * std::numbers::pi * bin / n;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(s[static_cast<std::size_t>(from + i)]) * std::polar(1.0, w * i);
  return std::abs(sum) * 2 / n;
}

TEST(SpeakerSound, The880HertzToneHoldsItsOddHarmonicsBelowTheBandLimitAndNothingElse) {
  SpeakerRig rig;
  CueFanfare(*rig.console);
  // 4200 samples of the steady 880 Hz tone are 77 whole periods: bin 77 is 880 Hz, and each
  // harmonic falls on a bin of its own. A plain square wave's harmonics above the Nyquist
  // frequency would fold back onto bins between them (multiples of 80 Hz here).
  constexpr int n = 4200;
  constexpr int fundamentalBin = 77;
  const int from = kLeadSamples + 3 * kToneSamples + 300;
  const double fundamental = BinAmplitude(rig.stream.samples, from, n, fundamentalBin);
  EXPECT_NEAR(fundamental, 4 / std::numbers::pi * kPeak, 0.01 * kPeak);
  double strongestOther = 0;
  int strongestOtherBin = 0;
  for (int bin = 1; bin < n / 2; ++bin) {
    const double amplitude = BinAmplitude(rig.stream.samples, from, n, bin);
    const int harmonic = bin % fundamentalBin == 0 ? bin / fundamentalBin : 0;
    if (harmonic % 2 == 1 && harmonic * 880 < SquareWave::kHighestHarmonicHertz) {
      // A square wave's odd harmonic h has 1/h of the fundamental.
      EXPECT_NEAR(amplitude / fundamental, 1.0 / harmonic, 0.01) << harmonic;
    } else if (amplitude > strongestOther) {
      strongestOther = amplitude;
      strongestOtherBin = bin;
    }
  }
  EXPECT_LT(20 * std::log10(strongestOther / fundamental), -60)
      << "at " << strongestOtherBin * kRate / n << " Hz";
}

TEST(SpeakerChoice, TheStreamFirstThenTheConsoleSpeakerThenSilenceAllKeepingTime) {
  struct Case {
    const char* what;
    bool stream, beeper;
    RealSpeaker::Output chosen;
    int streamTries, beeperTries;
    std::vector<std::string> beeperLog;
  };
  const std::vector<Case> cases = {
      {"sound system", true, true, RealSpeaker::Output::kStream, 1, 0, {}},
      {"console speaker only",
       false,
       true,
       RealSpeaker::Output::kConsoleSpeaker,
       1,
       1,
       {"sound 256 for 1000", "sound 512 for 1000", "off"}},
      {"neither", false, false, RealSpeaker::Output::kSilent, 1, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SpeakerRig rig(c.stream, c.beeper);
    // Nothing is opened before the first tone: a pause alone only waits.
    rig.console->Pause(50);
    EXPECT_EQ(RealSpeaker::Output::kUndecided, rig.speaker->Chosen());
    EXPECT_EQ(0, rig.stream.opened + rig.streamTries + rig.beeperTries);
    CueStart(*rig.console);
    CueExit(*rig.console);  // the choice is made once
    EXPECT_EQ(c.chosen, rig.speaker->Chosen());
    EXPECT_EQ(c.streamTries, rig.stream.opened + rig.streamTries);
    EXPECT_EQ(c.beeperTries, rig.beeperTries);
    EXPECT_EQ(rig.Elapsed(), 50ms + 400ms);
    std::vector<std::string> expected = c.beeperLog;
    if (!expected.empty()) expected.insert(expected.end(), {"sound 512 for 1000", "sound 256 for 1000", "off"});
    EXPECT_EQ(expected, rig.beeper);
  }
}

TEST(SpeakerChoice, AToneLeftSoundingStopsWithTheSpeaker) {
  {
    SpeakerRig rig(true, false);
    rig.console->Tone(440);
    rig.console->Pause(20);
    rig.speaker.reset();
    // The fade-out went to the stream before it was closed.
    EXPECT_EQ(1, rig.stream.closed);
    ASSERT_EQ(rig.stream.samples.size(), static_cast<std::size_t>(kLeadSamples + 20 * kSamplesPerMs + 240));
    EXPECT_EQ(0, rig.stream.samples.back());
  }
  {
    SpeakerRig rig(false, true);
    rig.console->Tone(440);
    rig.console->Pause(20);
    rig.speaker.reset();
    EXPECT_EQ((std::vector<std::string>{"sound 440 for 1000", "off", "closed"}), rig.beeper);
  }
}

TEST(SpeakerChoice, AConsoleSpeakerToneIsAlwaysBoundedByTheDeviceItself) {
  // The device stops a tone by itself once its length has passed, so a program that dies without
  // a word leaves no tone behind; a pause longer than that length arms it again to cover it.
  SpeakerRig rig(false, true);
  rig.console->Tone(300);
  rig.console->Pause(900);
  rig.console->Pause(2000);
  rig.console->Silence();
  EXPECT_EQ((std::vector<std::string>{"sound 300 for 1000", "sound 300 for 3000", "off"}), rig.beeper);
}

TEST(SpeakerChoice, TheMachinesSoundSystemOpensQuietlyAndAtOnce) {
  // Whatever this machine has (here: no sound card), opening it writes nothing on standard error,
  // which is the user's terminal, and does not hold up the first tone noticeably.
  std::FILE* captured = std::tmpfile();
  ASSERT_NE(captured, nullptr);
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(::fileno(captured), STDERR_FILENO);
  const auto started = std::chrono::steady_clock::now();
  { const std::unique_ptr<PcmStream> stream = OpenAlsaStream(); }
  const auto took = std::chrono::steady_clock::now() - started;
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  EXPECT_EQ(0, std::ftell(captured));
  std::fseek(captured, 0, SEEK_END);
  EXPECT_EQ(0, std::ftell(captured));
  std::fclose(captured);
  EXPECT_LT(took, 300ms);
}

void EarlierHook() {}

// The programs' speaker puts the console speaker's silencer in the way of the signals that end
// the program for as long as it lives, and then the hook there was before it back.
TEST(SpeakerChoice, TheMachineSpeakerSilencesTheConsoleSpeakerOnAnEndingSignalWhileItLives) {
  const EndingSignalHook outside = SetEndingSignalHook(EarlierHook);
  {
    const MachineSpeaker speaker;
    const EndingSignalHook installed = SetEndingSignalHook(nullptr);
    EXPECT_EQ(installed, &SilenceConsoleSpeakerNow);
    SetEndingSignalHook(installed);
  }
  EXPECT_EQ(SetEndingSignalHook(outside), &EarlierHook);
}

}  // namespace
}  // namespace cheatfolio
