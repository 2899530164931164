// A mark of an unfinished copy of any bytes: read as the parser reads it, then found beside the
// scratch file ("Deter.pee.copy") by a run that opens the collection.
//
// A text the parser takes is exactly the text its fields give, and names an absolute scratch file
// without a NUL. Whatever the mark says, the run writes no file but the collection's own: a file
// beside it keeps its bytes, and the collection either opens or is refused as a collection that
// may be half copied (code 100), with a sentence that shows no control byte.
#include <optional>
#include <string>
#include <string_view>

#include "collection/collection.h"
#include "db/copy_mark.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "support/fuzz_support.h"

namespace cheatfolio::fuzz {

void TestOneInput(std::string_view input) {
  if (const std::optional<CopyMark> mark = ParseMark(input)) {
    Check(MarkText(*mark) == input, "a mark is exactly the text its fields give");
    Check(!mark->from.empty() && mark->from.front() == '/', "a mark names an absolute scratch file");
    Check(mark->from.find('\0') == std::string::npos, "a mark's path holds no NUL");
  }
  const std::string games(2 * kRecordSize, 'G');
  WriteFile("Game.dat", games);
  WriteFile("Deter.pee", "scratch");
  WriteFile("outside", "kept");
  WriteFile("Deter.pee.copy", input);
  Collection collection;
  try {
    collection.Open("Game.dat", ".", Collection::Use::kRead);
  } catch (const FileFailure& failure) {
    Check(failure.Code() == failure::kDamagedFile, "a mark that proves nothing refuses the collection as damaged");
    CheckPrintable(FailureSentence(failure, "cheatfolio"), "the sentence shows no control byte");
  }
  Check(ReadFile("outside") == "kept", "no file but the collection is written");
  Check(ReadFile("Game.dat") == games, "no scratch file here proves a mark");
}

}  // namespace cheatfolio::fuzz
