#include "app/failure_ending.h"

#include <new>
#include <string>

#include "db/failure_codes.h"
#include "db/file_names.h"

namespace cheatfolio {

namespace {

constexpr const char* kProgramName = "cheatfolio";

// What the user can do about a missing file of the collection's folder, or a folder that may not
// be written (the installed sample's, say).
std::string AdviceFor(const FileFailure& failure) {
  const bool refused = failure.Code() == failure::kAccessDenied || failure.Code() == failure::kWriteProtected;
  if (refused && failure.Op() == FileOp::kCreate && failure.FileName() == kScratchFileName) {
    return " Cheatfolio writes beside Game.dat: copy this folder to one of your own first, and start"
           " cheatfolio there.";
  }
  if (failure.Code() != failure::kFileNotFound || failure.Op() != FileOp::kOpen) return "";
  if (failure.FileName() == kGameFileName) {
    // CONFIG.GAM is read first, so it is there: cheatfolio-tool init would refuse this folder.
    return " Start cheatfolio in the folder that holds your collection, or begin a new one in an"
           " empty folder with cheatfolio-tool init (here, touch Game.dat makes an empty one).";
  }
  if (failure.FileName() == kConfigFileName) {
    return " Run prnsetup in this folder first to say where printouts go, or begin a new collection"
           " in an empty folder with cheatfolio-tool init.";
  }
  return "";
}

}  // namespace

EarlyEnd CheatfolioEnding(const FileFailure& failure) {
  return {failure.Code(), FailureLine(failure), FailureSentence(failure, kProgramName) + AdviceFor(failure)};
}

std::optional<EarlyEnd> ExplainCheatfolioEnd(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const FileFailure& failure) {
    return CheatfolioEnding(failure);
  } catch (const std::bad_alloc&) {
    return EarlyEnd{failure::kOutOfMemory, OutOfMemoryLine(), OutOfMemorySentence(kProgramName)};
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace cheatfolio
