// ALSA's default device as the speaker's stream. The library is loaded when the first tone
// wants it, not linked: the program then starts and runs, silent or on the console speaker, on
// a machine that has no ALSA library at all, and a run that never beeps does not load it.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "sound/real_speaker.h"

namespace cheatfolio {

namespace {

// Room for the lead, a slice and the fade with a margin; the stream is kept far below it.
constexpr unsigned kBufferMicroseconds = 100'000;
// How long closing waits at most for what is queued to play out.
constexpr auto kLongestPlayOut = std::chrono::milliseconds(200);

struct AlsaLibrary {
  decltype(&::snd_lib_error_set_handler) setErrorHandler;
  decltype(&::snd_pcm_open) open;
  decltype(&::snd_pcm_set_params) setParams;
  decltype(&::snd_pcm_sw_params_malloc) swParamsMalloc;
  decltype(&::snd_pcm_sw_params_free) swParamsFree;
  decltype(&::snd_pcm_sw_params_current) swParamsCurrent;
  decltype(&::snd_pcm_sw_params_set_start_threshold) swParamsSetStartThreshold;
  decltype(&::snd_pcm_sw_params) swParams;
  decltype(&::snd_pcm_writei) writei;
  decltype(&::snd_pcm_recover) recover;
  decltype(&::snd_pcm_delay) delay;
  decltype(&::snd_pcm_drop) drop;
  decltype(&::snd_pcm_close) close;
};

template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// The library's messages would land on the user's screen; they all go through this handler.
void IgnoreMessage(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/,
                   ...) {}

const AlsaLibrary* LoadAlsa() {
  static const AlsaLibrary* const loaded = []() -> const AlsaLibrary* {
    void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static AlsaLibrary alsa{};
    const bool complete =
        Find(library, "snd_lib_error_set_handler", alsa.setErrorHandler) && Find(library, "snd_pcm_open", alsa.open) &&
        Find(library, "snd_pcm_set_params", alsa.setParams) &&
        Find(library, "snd_pcm_sw_params_malloc", alsa.swParamsMalloc) &&
        Find(library, "snd_pcm_sw_params_free", alsa.swParamsFree) &&
        Find(library, "snd_pcm_sw_params_current", alsa.swParamsCurrent) &&
        Find(library, "snd_pcm_sw_params_set_start_threshold", alsa.swParamsSetStartThreshold) &&
        Find(library, "snd_pcm_sw_params", alsa.swParams) && Find(library, "snd_pcm_writei", alsa.writei) &&
        Find(library, "snd_pcm_recover", alsa.recover) && Find(library, "snd_pcm_delay", alsa.delay) &&
        Find(library, "snd_pcm_drop", alsa.drop) && Find(library, "snd_pcm_close", alsa.close);
    if (!complete) return nullptr;  // the library stays loaded: unloading sound plugins is not safe
    alsa.setErrorHandler(IgnoreMessage);
    return &alsa;
  }();
  return loaded;
}

// Standard error pointed at /dev/null for a while. The plugins behind the default device (a sound
// server's client library among them) may print on standard error, which is the user's terminal,
// while they load, connect and disconnect, past ALSA's own message handler.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {
    if (saved_ < 0) return;
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

class AlsaStream : public PcmStream {
 public:
  AlsaStream(const AlsaLibrary& alsa, snd_pcm_t* pcm) : alsa_(alsa), pcm_(pcm) {}
  ~AlsaStream() override {
    // The fade-out of the last tone may still be queued: cutting it off would click.
    snd_pcm_sframes_t queued = 0;
    if (alsa_.delay(pcm_, &queued) == 0 && queued > 0) {
      const auto playOut = std::chrono::microseconds(queued * 1'000'000 / kSoundSampleRate);
      std::this_thread::sleep_for(std::min<std::chrono::microseconds>(playOut, kLongestPlayOut));
    }
    QuietStandardError quiet;
    alsa_.drop(pcm_);
    alsa_.close(pcm_);
  }
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  void Write(std::span<const std::int16_t> samples) override {
    bool recovered = false;
    while (!samples.empty()) {
      const snd_pcm_sframes_t written = alsa_.writei(pcm_, samples.data(), samples.size());
      if (written == -EAGAIN) return;  // the device is full: drop the rest rather than wait
      if (written < 0) {
        // A stream that ran dry (the rest after a cue) or was suspended starts again once.
        if (recovered || alsa_.recover(pcm_, static_cast<int>(written), 1) < 0) return;
        recovered = true;
        continue;
      }
      samples = samples.subspan(static_cast<std::size_t>(written));
    }
  }

 private:
  const AlsaLibrary& alsa_;
  snd_pcm_t* pcm_;
};

// The stream starts on its first sample, not when its buffer is full (ALSA's default): the
// speaker never fills it.
bool StartOnFirstSample(const AlsaLibrary& alsa, snd_pcm_t* pcm) {
  snd_pcm_sw_params_t* params = nullptr;
  if (alsa.swParamsMalloc(&params) < 0) return false;
  const bool set = alsa.swParamsCurrent(pcm, params) == 0 && alsa.swParamsSetStartThreshold(pcm, params, 1) == 0 &&
                   alsa.swParams(pcm, params) == 0;
  alsa.swParamsFree(params);
  return set;
}

}  // namespace

std::unique_ptr<PcmStream> OpenAlsaStream() {
  const AlsaLibrary* alsa = LoadAlsa();
  if (alsa == nullptr) return nullptr;
  QuietStandardError quiet;
  snd_pcm_t* pcm = nullptr;
  // Non-blocking: a device held by another program fails at once instead of waiting for it.
  if (alsa->open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  if (alsa->setParams(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSoundSampleRate, 1,
                      kBufferMicroseconds) < 0 ||
      !StartOnFirstSample(*alsa, pcm)) {
    alsa->close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaStream>(*alsa, pcm);
}

}  // namespace cheatfolio
