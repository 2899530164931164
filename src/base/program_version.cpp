#include "base/program_version.h"

namespace cheatfolio {

// Defined for this file alone by the build, so that a new version recompiles only it.
const char* const kProgramVersion = CHEATFOLIO_VERSION;

}  // namespace cheatfolio
