// prnsetup: asks which printer port to print to and writes it to "CONFIG.GAM".
#pragma once

#include "screen/console.h"

namespace cheatfolio {

inline constexpr std::size_t kPortAnswerCapacity = 80;

// The whole run of prnsetup in the current folder; returns its exit code.
int RunPrinterSetup(Console& console);

}  // namespace cheatfolio
