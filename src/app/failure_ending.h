// How cheatfolio tells the user that a file operation failed.
#pragma once

#include <exception>
#include <optional>

#include "db/failure.h"
#include "screen/program_runner.h"

namespace cheatfolio {

// The failure line, the sentence with what to do about cheatfolio's own files, and the code.
EarlyEnd CheatfolioEnding(const FileFailure& failure);

// The ending of a failed file operation, or of memory run out (code 203); nothing for any other
// exception.
std::optional<EarlyEnd> ExplainCheatfolioEnd(std::exception_ptr error);

}  // namespace cheatfolio
