/*
 * Carries each libFuzzer input to the target's TestOneInput, from inside a scratch folder that is
 * made and entered before the first input. The folder is the working directory, so files written
 * and read by bare names land there. Input bytes can also become keys, and WatchedTerminal hands
 * out the queued ones before the script's. A failed check aborts, which skips the exit handler, so
 * the folder then stays.
 */
#include "support/fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/quoted_name.h"

namespace cheatfolio::fuzz {

namespace {

// Empty until the folder exists. The string is built before the removal is registered, so at exit
// the removal still finds it.
std::string& ScratchPath() {
  static std::string path;
  return path;
}

void RemoveScratchFolder() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(ScratchPath(), ignored);
}

}  // namespace

void Check(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void CheckPrintable(std::string_view text, std::string_view what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    Check(byte >= 0x20 && byte != 0x7F, what);
    // UTF-8 writes the C1 controls as C2 80 to C2 9F: C2 85 fails here, C2 A9 passes. A lone 85 or
    // a final C2 is left to the validity check.
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<std::uint8_t>(text[i + 1]);
      Check(next < 0x80 || next > 0x9F, what);
    }
  }
  Check(IsValidUtf8(text), what);
}

const std::string& EnterScratchFolder() {
  std::string& path = ScratchPath();
  if (!path.empty()) return path;
  struct stat info {};
  const std::string base = ::stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode)
                               ? std::string("/dev/shm")
                               : std::filesystem::temp_directory_path().string();
  // mkdtemp replaces the X's in place, so afterwards this string holds the real folder name.
  std::string pattern = base + "/cheatfolio-fuzz-XXXXXX";
  Check(::mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
  path = pattern;
  std::filesystem::current_path(path);
  std::atexit(RemoveScratchFolder);
  return path;
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Check(out.good(), "the scratch file is written");
}

std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<KeyEvent> KeysFromBytes(std::string_view bytes) {
  std::vector<KeyEvent> keys;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == 0) {
      // Bytes 41 00 3B 00 give the plain key 41 and the extended key 3B; the last 0 has no scan
      // code and is dropped.
      if (i + 1 < bytes.size()) keys.push_back(KeyEvent::Extended(static_cast<std::uint8_t>(bytes[++i])));
    } else {
      keys.push_back(KeyEvent::Char(byte));
    }
  }
  return keys;
}

KeyEvent WatchedTerminal::ReadKey() {
  // Called before the key is taken, so KeysLeftInAll still counts it.
  if (beforeKey && KeysLeftInAll() > 0) beforeKey(Shown());
  if (first_.empty()) return HeadlessTerminal::ReadKey();
  const KeyEvent key = first_.front();
  first_.pop_front();
  return key;
}

}  // namespace cheatfolio::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cheatfolio::fuzz::EnterScratchFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cheatfolio::fuzz::TestOneInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
