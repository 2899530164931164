/*
 * Decides whether a port name stands for a print queue, trying the fixed printer names before the
 * prefix, and makes job titles. Queue names and titles both come out as UTF-8, but only a queue
 * name may arrive in it already; a title is converted byte by byte.
 */
#include "print_queue/queue_name.h"

#include <strings.h>

#include <array>

#include "codepage/cp437.h"
#include "base/quoted_name.h"

namespace cheatfolio {

namespace {

constexpr std::array kPrinterNames = {"PRN", "LPT1", "LPT2", "LPT3"};
constexpr std::string_view kQueuePrefix = "lp:";

bool IsPrinterName(std::string_view port) {
  while (!port.empty() && port.back() == ' ') port.remove_suffix(1);
  // Blanks go first, then a single colon, so "LPT1: " matches while "LPT1 :" keeps its inner blank
  // and does not.
  if (!port.empty() && port.back() == ':') port.remove_suffix(1);
  for (const char* name : kPrinterNames) {
    const std::string_view printer(name);
    if (port.size() == printer.size() && ::strncasecmp(port.data(), name, printer.size()) == 0) return true;
  }
  return false;
}

std::string InUtf8(std::string_view text) { return IsValidUtf8(text) ? std::string(text) : Cp437ToUtf8(text); }

}  // namespace

std::optional<PrintQueue> QueueOfPort(std::string_view port) {
  if (IsPrinterName(port)) return PrintQueue{};
  if (port.size() < kQueuePrefix.size() ||
      ::strncasecmp(port.data(), kQueuePrefix.data(), kQueuePrefix.size()) != 0) {
    return std::nullopt;
  }
  const std::string named = InUtf8(port.substr(kQueuePrefix.size()));
  const auto slash = named.find('/');
  if (slash == std::string::npos) return PrintQueue{named, ""};
  // Only the first slash splits: "lp:a/b/c" gives the name "a" and the instance "b/c".
  return PrintQueue{named.substr(0, slash), named.substr(slash + 1)};
}

std::string JobTitleOf(std::string_view name) {
  std::string title;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControlCode(byte)) continue;
    AppendUtf8(title, byte < 0x80 ? char32_t{byte} : Cp437ToUnicode(byte));
  }
  return title;
}

}  // namespace cheatfolio
