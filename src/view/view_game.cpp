#include "view/view_game.h"

namespace cheatfolio {

void ViewGame(ProgramState&, Line78) {}

}  // namespace cheatfolio
