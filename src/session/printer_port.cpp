#include "session/printer_port.h"

#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <climits>
#include <cstdio>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "db/failure.h"
#include "db/failure_codes.h"
#include "db/file_names.h"
#include "base/quoted_name.h"
#include "db/record_file.h"
#include "codepage/cp437.h"

namespace cheatfolio {

namespace {

constexpr const char* kPrintTo = "print to";
constexpr const char* kChooseAnother = "; choose another port with prnsetup";
// /dev/tty: whichever terminal controls the process that opens it.
constexpr unsigned kTtyMajor = 5;
constexpr unsigned kTtyMinor = 0;

// The files of the collection's folder that a printout must never write over, and why.
struct FolderFile {
  const char* name;
  const char* refusal;
};
constexpr FolderFile kFolderFiles[] = {
    {kGameFileName, "it is the collection itself"},
    {kScratchFileName, "it is the collection's scratch file"},
    // Printed over, it would name the next run's port after the printout's first line.
    {kConfigFileName, "it is the configuration file, which says where printouts go"},
};

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The device number of the process's controlling terminal, 0 when it has none: field 7 of
// /proc/self/stat, after the command name in parentheses (which may itself hold blanks).
dev_t ControllingTerminal() {
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  int terminal = 0;
  if (std::sscanf(stat.c_str() + close + 1, " %*c %*d %*d %*d %d", &terminal) != 1) return 0;
  return static_cast<dev_t>(static_cast<unsigned>(terminal));
}

// A byte of a port name as a character: ASCII below 128 (a name's letters, digits and slashes),
// code page 437 above.
char32_t CharacterOf(char byte) {
  const auto code = static_cast<std::uint8_t>(byte);
  return code < 0x80 ? code : Cp437ToUnicode(code);
}

// The locale's multibyte form of `text`, or its UTF-8 when the locale cannot write one of the
// characters (the C locale writes ASCII only).
std::string InLocaleForm(std::string_view text) {
  std::string utf8;
  for (const char c : text) AppendUtf8(utf8, CharacterOf(c));
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return utf8;
  const locale_t previous = ::uselocale(locale);
  std::string converted;
  std::mbstate_t state{};
  bool whole = true;
  for (const char c : text) {
    char bytes[MB_LEN_MAX];
    // glibc's wchar_t holds the character's code point.
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(CharacterOf(c)), &state);
    if (length == static_cast<std::size_t>(-1)) {
      whole = false;
      break;
    }
    converted.append(bytes, length);
  }
  ::uselocale(previous);
  ::freelocale(locale);
  return whole ? converted : utf8;
}

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// What a name that does not exist yet would become: "Game.dat", "Deter.pee" or "CONFIG.GAM" of
// the current folder when its folder is this one and its last part is one of theirs in any case.
bool WouldBeInThisFolder(const std::string& path, const char* fileName) {
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (::strcasecmp(base.c_str(), fileName) != 0) return false;
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat there {}, here {};
  return ::stat(folder.c_str(), &there) == 0 && ::stat(".", &here) == 0 && SameFile(there, here);
}

// True when printing to `path` would write over the folder's file `fileName`.
bool IsFolderFile(const std::string& path, const char* fileName) {
  struct stat port {};
  if (::stat(path.c_str(), &port) != 0) return WouldBeInThisFolder(path, fileName);
  struct stat file {};
  return ::stat(ExistingNameFor(fileName).c_str(), &file) == 0 && SameFile(port, file);
}

}  // namespace

std::string PortPathFor(std::string_view port) {
  if (IsAscii(port) || IsValidUtf8(port)) return std::string(port);
  return InLocaleForm(port);
}

bool NamesTheTerminal(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  if (info.st_rdev == makedev(kTtyMajor, kTtyMinor)) return true;
  const dev_t terminal = ControllingTerminal();
  return terminal != 0 && info.st_rdev == terminal;
}

PrinterDestination ChoosePrinterDestination(const std::string& port) {
  if (port.empty()) return {PrinterDestination::Kind::kStandardOutput, "", {}};
  if (port.find('\0') != std::string::npos) {
    RefuseFile(failure::kPathNotFound, port, FileOp::kCreate, kPrintTo,
               std::string("the name holds a NUL byte, which no file name can hold") + kChooseAnother);
  }
  if (std::optional<PrintQueue> queue = QueueOfPort(port)) {
    return {PrinterDestination::Kind::kQueue, "", std::move(*queue)};
  }
  const std::string path = PortPathFor(port);
  for (const FolderFile& file : kFolderFiles) {
    if (IsFolderFile(path, file.name)) {
      RefuseFile(failure::kAccessDenied, port, FileOp::kCreate, kPrintTo, std::string(file.refusal) + kChooseAnother);
    }
  }
  if (NamesTheTerminal(path)) return {PrinterDestination::Kind::kScreen, path, {}};
  return {PrinterDestination::Kind::kFile, path, {}};
}

}  // namespace cheatfolio
