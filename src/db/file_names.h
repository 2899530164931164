// The files a collection's folder holds, named once for every program that works on it.
#pragma once

#include <cstddef>

namespace cheatfolio {

// The collection, and the scratch copy that every rewrite of it is built in.
inline constexpr const char* kGameFileName = "Game.dat";
inline constexpr const char* kScratchFileName = "Deter.pee";
// Beside the scratch file: the next, empty scratch file, made before a rename puts the built one
// in the collection's place.
inline constexpr const char* kNextScratchSuffix = ".next";
// One text line naming where printouts go; cheatfolio reads it, prnsetup writes it.
inline constexpr const char* kConfigFileName = "CONFIG.GAM";
// Beside a file that is replaced by a new one (the collection's real file where the scratch file
// cannot be renamed into its place, the configuration): the new file is built under the old
// one's name and this, then renamed over it.
inline constexpr const char* kNewFileSuffix = ".cheatfolio-new";
// The printer port's name holds at most this many characters; a longer line is cut.
inline constexpr std::size_t kPrinterPortCapacity = 80;

}  // namespace cheatfolio
