#include "edit/flows.h"

namespace cheatfolio {

// The collection cannot be changed from the screens yet: these keys do nothing.
void AddGame(ProgramState&) {}
void EditGame(ProgramState&, Line78&) {}
void DeleteGame(ProgramState&, Line78&) {}

}  // namespace cheatfolio
