// The speaker's sound as samples: a square wave like the PC speaker's, band-limited so that no
// harmonic above the Nyquist frequency folds back as a whistle, faded in and out over a few
// milliseconds so that the tone starts and stops without a click. Pure: no device, no clock.
#pragma once

#include <cstdint>
#include <span>

namespace cheatfolio {

inline constexpr int kSoundSampleRate = 48000;  // what every sound system takes without resampling

class SquareWave {
 public:
  static constexpr double kRampSeconds = 0.005;
  // Harmonics stop below this, or below the Nyquist frequency when that is lower; a little
  // headroom keeps resamplers in the sound system from folding the top harmonic back.
  static constexpr double kHighestHarmonicHertz = 20000;
  static constexpr double kPeakLevel = 0.3;  // of full scale: about as loud as a beep should be

  explicit SquareWave(int sampleRate = kSoundSampleRate);

  // Starts the tone, fading in from silence, or changes its pitch where it stands: the wave goes
  // on from the phase it has reached, so a change of frequency does not jump.
  void Start(double hertz);
  // Fades the tone out; it is silent after RampSamples() more samples.
  void Stop();
  // True while there is sound left to render: the tone is on or still fading out.
  bool Sounding() const { return on_ || gainSteps_ > 0; }
  int RampSamples() const { return rampSamples_; }
  int SampleRate() const { return sampleRate_; }

  void Render(std::span<std::int16_t> samples);

 private:
  double NextSample();

  int sampleRate_;
  int rampSamples_;
  double hertz_ = 0;
  double phase_ = 0;  // in cycles, 0 to 1; 0 is the rising zero crossing
  int oddHarmonics_ = 0;
  int gainSteps_ = 0;  // the gain in ramp steps, 0 to RampSamples(): one step a sample
  bool on_ = false;
};

}  // namespace cheatfolio
