// The version of cheatfolio, prnsetup and cheatfolio-tool, one for all three.
#pragma once

namespace cheatfolio {

// "1.1.0": the build's project version, which the manual pages carry too.
extern const char* const kProgramVersion;

}  // namespace cheatfolio
