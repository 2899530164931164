// The failure codes a program ends with after a failed file operation: the exit code, and the
// three digits of the failure line.
#pragma once

namespace cheatfolio::failure {

inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyFiles = 4;
inline constexpr int kAccessDenied = 5;
// The file ends in the middle of a record.
inline constexpr int kDamagedFile = 100;
inline constexpr int kDiskFull = 101;
inline constexpr int kNotOpen = 103;
// The run-time library's heap overflow: memory ran out. Not a file's failure, but it ends the
// program by the same rule.
inline constexpr int kOutOfMemory = 203;

// Device errors: 150 plus the device's error number.
inline constexpr int kWriteProtected = 150;
inline constexpr int kNotReady = 152;
inline constexpr int kOutOfPaper = 159;
inline constexpr int kWriteFault = 160;
inline constexpr int kReadFault = 161;
inline constexpr int kGeneralFailure = 162;

}  // namespace cheatfolio::failure
