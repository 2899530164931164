/*
 * Defines the single state object shared with the signal handlers.
 */
#include "screen/signal_state.h"

namespace cheatfolio {

// Constant-initialized, so it is ready before any constructor or handler runs.
constinit SignalState signalState{};

}  // namespace cheatfolio
