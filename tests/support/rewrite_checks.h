// Collections for tests of the whole-file rewrites, what a rewrite should make of them, and the
// checks that a collection file is exactly one of two collections.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "db/game_record.h"
#include "db/record_file.h"
#include "collection/collection.h"
#include "db/durable_io.h"

namespace cheatfolio::testing {

// A record with every byte set, those behind each line's length too, and the given name.
GameRecord Filled(const std::string& name, unsigned seed);
std::vector<GameRecord> FilledGames(const std::vector<std::string>& names);
// `count` filled games named "GAME 0000", "GAME 0002" and so on: odd numbers go between.
std::vector<GameRecord> ManyGames(int count);

// The names of a file's records, each with a short print of its bytes: what a failure shows.
std::string Describe(const std::string& bytes);

// kWhole is the replacement of the whole collection by records streamed from the collection
// itself, with the record put in its place: the collection tool's merge of one game. kEditInPlace
// is the edit's replace with a record that comes back to the game's own place, which is written
// over the old record's bytes (KeepingItsPlace gives one).
enum class Kind { kInsert, kRemove, kReplace, kEditInPlace, kWhole };
const char* KindName(Kind kind);
// The game at `position` of `old` with its name kept and every other byte changed.
GameRecord KeepingItsPlace(const std::vector<GameRecord>& old, RecordNumber position);

// What a rewrite of `old` should give, worked out on records in memory: the position (when it
// names a record) taken out, then the record (for an insert or a replace) put in front of the
// first greater name (kWhole: as an insert; kEditInPlace: as a replace).
std::vector<GameRecord> Rewritten(Kind kind, std::vector<GameRecord> old, RecordNumber position,
                                  const GameRecord& record);

class FaultyCalls;

// The ways a rewrite puts the new collection in place: on a file system that shares blocks (the
// copies share what they can), through the copy buffer alone where it cannot, by way of a file
// beside the collection where the scratch file cannot be renamed over it, and as the last resort
// copying it back over the old one in place, under a mark that is an attribute of the collection
// or, where the file system keeps none, a file beside the scratch file. Every way but the buffer's
// shares blocks, whatever the file system of the test folder.
enum class Way { kSharedBlocks, kBufferCopy, kThroughNeighbour, kCopyBack, kCopyBackMarkBeside };
const char* WayName(Way way);
// Plans the failures that make a rewrite go `way`.
void PlanWay(FaultyCalls& calls, Way way);
// The way as the name of a parameterised test.
std::string WayTestName(const ::testing::TestParamInfo<Way>& param);

// "Game.dat" and "Deter.pee" in the current folder, and the collection they make, opened as a
// run opens it (which finishes a marked copy) when it is first changed or by Open, with the
// copy buffer given; the files are the collection's own, bound by its opening.
struct CollectionFiles {
  cheatfolio::Collection collection;
  RecordFile& gameFile = collection.GameFile();
  RecordFile& scratchFile = collection.ScratchFile();
  std::size_t copyBufferBytes;
  explicit CollectionFiles(std::size_t bufferBytes = kCopyBufferBytes);
  void Open();
  void Apply(Kind kind, RecordNumber position, const GameRecord& record);

 private:
  static RecordSource MergeOf(const GameRecord& record);
};

// Whether the file at `path` holds exactly `bytes`; read a piece at a time, so that checking a
// collection of thousands of records many times over stays quick.
bool FileHolds(const std::string& path, const std::string& bytes);

// Which of two collections the file at `path` holds byte for byte, if either.
enum class Holds { kOld, kNew, kNeither };
Holds WhichCollection(const std::string& path, const std::string& oldBytes, const std::string& newBytes);

// Success when the file at `path` is byte for byte `oldBytes` or `newBytes`; otherwise what the
// file holds instead.
::testing::AssertionResult OldOrNew(const std::string& path, const std::string& oldBytes,
                                    const std::string& newBytes);

// What a run that was killed while it copied the new collection `copied` back over the old one
// leaves in the current folder: "Game.dat" holding `torn`, "Deter.pee" holding the copy, and the
// mark of the copy, on "Game.dat" or (`beside`) in "Deter.pee.copy".
void LeaveAMarkedCopy(const std::string& torn, const std::string& copied, bool beside);
// The mark such a run makes for the copy `copied`, which "Deter.pee" of the current folder holds:
// for the attribute of "Game.dat", or (`beside`) for "Deter.pee.copy", naming its inode.
std::string MarkFor(const std::string& copied, bool beside);
// Whether the file carries the mark of a copy under way.
bool HasCopyMark(const std::string& path);

// Not a user of this machine: the owner of what "another user" leaves in a shared folder (the
// tests that make such files run as root).
inline constexpr uid_t kAnotherUser = 54321;
// A path as a mark writes it: its length, a colon, the path.
std::string WithLength(const std::string& path);
// A mark as version 1.1.0 wrote it, which named the file to write: `kind` ("whole 4266",
// "record 0"), the scratch file `from` and the collection `into`.
std::string MarkOf110(const std::string& kind, const std::string& from, const std::string& into);
// Sets `text` as the mark attribute of the file at `path`, as a run or a copy with cp -a leaves it.
void SetCopyMarkAttribute(const std::string& path, const std::string& text);
// Every regular file below the current folder, with its bytes and "+mark" where it carries the
// mark of a copy: what a test compares before and after a run.
std::map<std::string, std::string> FilesBelow();

// How an operation ended: the failure code and line ("Runtime error 101 at 1A2B:0042."), or 0
// and "" when it succeeded.
struct Ending {
  int code = 0;
  std::string line;
};
Ending EndingOf(const std::function<void()>& operation);
// The line the failure rule gives for `code`, with the location as its pattern.
::testing::AssertionResult IsFailureLine(const std::string& line, int code);

}  // namespace cheatfolio::testing

// Exact bytes, shown as records when they differ.
#define EXPECT_BYTES(expected, actual)                                                             \
  do {                                                                                             \
    const std::string& expectedBytes = (expected);                                                 \
    const std::string& actualBytes = (actual);                                                     \
    EXPECT_TRUE(expectedBytes == actualBytes) << "expected " << ::cheatfolio::testing::Describe(expectedBytes) \
                                              << "\n  actual " << ::cheatfolio::testing::Describe(actualBytes); \
  } while (false)
