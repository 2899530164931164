// prnsetup: asks which printer port to print to and writes it to "CONFIG.GAM".
#pragma once

#include <exception>
#include <optional>

#include "screen/console.h"
#include "screen/program_runner.h"

namespace cheatfolio {

// The whole run of prnsetup in the current folder; returns its exit code.
int RunPrinterSetup(Console& console);

// The failure line, sentence and code of a failed file operation, or of memory run out (code
// 203); nothing for any other exception.
std::optional<EarlyEnd> ExplainPrnsetupEnd(std::exception_ptr error);

}  // namespace cheatfolio
