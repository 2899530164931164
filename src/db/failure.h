// The rule for a failed file operation: the program ends at once with a failure code.
#pragma once

#include <source_location>
#include <stdexcept>
#include <string>

namespace cheatfolio {

// kLock: taking the collection's lock, which keeps a second run from rewriting the same files.
enum class FileOp { kOpen, kCreate, kRead, kWrite, kSeek, kClose, kErase, kLock };

// Thrown by StopOnFileError and caught where a program or a command ends (cheatfolio's and
// prnsetup's main, cheatfolio-tool's command runner, or a test); on the way, a caller may catch it
// to add a note or take back what it had begun, and throw it on. It carries everything the
// failure line and the explaining sentence need.
class FileFailure : public std::runtime_error {
 public:
  FileFailure(int code, std::string location, std::string fileName, FileOp op, int osError,
              std::string refusedAction = "", std::string refusal = "");

  int Code() const { return code_; }
  const std::string& Location() const { return location_; }
  const std::string& FileName() const { return fileName_; }
  FileOp Op() const { return op_; }
  int OsError() const { return osError_; }
  // What the program itself refused to do ("print to") and why, before trying the operation;
  // both empty when it was tried, unless the failure's reason is no operating-system error (a
  // print system's answer): then Tried() is true and Refusal() says what went wrong.
  const std::string& RefusedAction() const { return refusedAction_; }
  const std::string& Refusal() const { return refusal_; }
  bool Tried() const { return tried_; }
  void MarkTried() { tried_ = true; }
  // Sentences the user needs besides what failed: that the change was made all the same, or
  // where an unfinished copy waits. The sentence of the failure ends with them.
  const std::string& Note() const { return note_; }
  void AddNote(const std::string& sentence) { note_ += " " + sentence; }

 private:
  int code_;
  std::string location_;
  std::string fileName_;
  FileOp op_;
  int osError_;
  std::string refusedAction_;
  std::string refusal_;
  bool tried_ = false;
  std::string note_;
};

// The failure code of an operating-system error met by an operation. `device` is true when the
// file is a device rather than an ordinary file. `path` lets a missing file be told from a
// missing directory.
int FailureCodeFor(int osError, FileOp op, bool device, const std::string& path);

// Ends the program with `code` unless it is 0, by throwing FileFailure; the location names the
// calling place. cheatfolio and prnsetup let it reach their main (program_runner.h), which gives
// the terminal back, shows the failure line, writes the sentence and exits with `code`.
// cheatfolio-tool catches it where it runs a command (run_tool.cpp): the command stops there,
// standard output is flushed, the failure's sentence goes to standard error and the tool exits
// with 3 (tool_exit::kFileFailed), whatever `code` is.
void StopOnFileError(int code, const std::string& fileName, FileOp op, int osError = 0,
                     std::source_location where = std::source_location::current());

// Ends the program with `code` without trying the operation: the sentence says that the program
// will not do `action` ("print to") with the file, and `why`.
[[noreturn]] void RefuseFile(int code, const std::string& fileName, FileOp op, const std::string& action,
                             const std::string& why,
                             std::source_location where = std::source_location::current());

// Ends the program with `code` after `action` ("print to") was tried with the file and failed for
// `why`, a reason no operating-system error tells (what a print system answered).
[[noreturn]] void StopWithReason(int code, const std::string& fileName, FileOp op, const std::string& action,
                                 const std::string& why,
                                 std::source_location where = std::source_location::current());

// Checks the outcome of an operating-system call: when `failed`, ends the program with the code
// that errno maps to.
void StopOnOsError(bool failed, const std::string& fileName, FileOp op, bool device = false,
                   std::source_location where = std::source_location::current());

// "SSSS:OOOO": a number for the source file and the line, in hexadecimal.
std::string LocationOf(const std::source_location& where);

// "Runtime error 002 at 1A2B:0042."
std::string FailureLine(const FileFailure& failure);

// The failure line and the sentence of a program that ran out of memory, learnt at `where`.
// They name no file: a program may run out of memory anywhere.
std::string OutOfMemoryLine(std::source_location where = std::source_location::current());
std::string OutOfMemorySentence(const std::string& program);

// One plain sentence for the user: which file and what went wrong. Each program adds what to do
// about its own files. The name is shown escaped (EscapedName): it may come from a file that
// travelled with the collection.
std::string FailureSentence(const FileFailure& failure, const std::string& program);

}  // namespace cheatfolio
