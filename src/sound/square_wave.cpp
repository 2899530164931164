#include "sound/square_wave.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cheatfolio {

namespace {

constexpr double kFullScale = 32767;

// A gain curve with a flat start and end, so that the fade itself adds no corner to the wave.
double Smooth(double gain) { return gain * gain * (3 - 2 * gain); }

}  // namespace

SquareWave::SquareWave(int sampleRate)
    : sampleRate_(sampleRate), rampSamples_(std::max(1, static_cast<int>(std::lround(kRampSeconds * sampleRate)))) {}

void SquareWave::Start(double hertz) {
  if (hertz <= 0) return;
  if (!Sounding()) phase_ = 0;
  on_ = true;
  hertz_ = hertz;
  const double ceiling = std::min(kHighestHarmonicHertz, sampleRate_ / 2.0);
  // Odd harmonics 1, 3, 5, ... strictly below the ceiling.
  oddHarmonics_ = std::max(1, static_cast<int>(std::ceil((ceiling / hertz - 1) / 2)));
}

void SquareWave::Stop() { on_ = false; }

// The square wave's Fourier series, 4/pi * sum of sin(h x)/h over the odd harmonics h. The sines
// of the odd multiples come from one sine and one cosine by the recurrence
// sin((h + 2)x) = 2 cos(2x) sin(hx) - sin((h - 2)x).
double SquareWave::NextSample() {
  const double x = 2 * std::numbers::pi * phase_;
  const double twoCos2x = 2 * std::cos(2 * x);
  double current = std::sin(x);
  double previous = -current;  // sin(-x)
  double sum = 0;
  for (int k = 0; k < oddHarmonics_; ++k) {
    sum += current / (2 * k + 1);
    const double next = twoCos2x * current - previous;
    previous = current;
    current = next;
  }
  phase_ += hertz_ / sampleRate_;
  phase_ -= std::floor(phase_);
  return 4 / std::numbers::pi * sum;
}

void SquareWave::Render(std::span<std::int16_t> samples) {
  for (std::int16_t& sample : samples) {
    if (!Sounding()) {
      sample = 0;
      continue;
    }
    // The fade-in's first sample and the fade-out's last are at gain 0.
    if (!on_) --gainSteps_;
    const double gain = Smooth(static_cast<double>(gainSteps_) / rampSamples_);
    const double value = kPeakLevel * kFullScale * gain * NextSample();
    sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -kFullScale, kFullScale)));
    if (on_) gainSteps_ = std::min(rampSamples_, gainSteps_ + 1);
  }
}

}  // namespace cheatfolio
