/*
 * Queues all keys before the program starts, runs it to its end on a headless terminal, and turns
 * a FileFailure into the code and sentence of the result.
 */
#include "support/headless_run.h"

#include "app/startup.h"
#include "session/program_state.h"
#include "db/failure.h"
#include "screen/headless_terminal.h"
#include "support/recording.h"

namespace cheatfolio::testing {

RunEnding RunCheatfolioWith(const std::vector<KeyEvent>& keys) {
  HeadlessTerminal terminal;
  terminal.Type("x");
  for (const KeyEvent& key : keys) terminal.Key(key);
  Console console(terminal, terminal);
  CapturedOutput output;
  ProgramState state(console, output);
  RunEnding run;
  try {
    run.code = RunCheatfolio(state);
  } catch (const FileFailure& failure) {
    // Other exceptions are not caught and reach the test.
    run.code = failure.Code();
    run.sentence = FailureSentence(failure, "cheatfolio");
  }
  return run;
}

}  // namespace cheatfolio::testing
