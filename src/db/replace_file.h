// A small file (the configuration) written anew so that a kill, a crash or a power cut leaves it
// either as it was or with the whole new content, never half written.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace cheatfolio {

// Makes `content` the whole content of the file `path`, or of a new file there: the content is
// written to a new file beside it (its name and kNewFileSuffix), which is flushed and renamed
// over it, and the folder is flushed. Where `path` is a symbolic link, the file it leads to is
// replaced and the link stays; a replaced file keeps its permission bits and, as far as this
// user may, its owner and group. A file this user may not write is refused as opening it for
// writing would refuse it. Every failure ends the program through the failure rule with the file
// as it was. Gives false, having changed nothing, where the file cannot be replaced so and is to
// be written in place: it is not a regular file (a FIFO, a device), it has a second name that must
// see the new content too, it is a link that leads nowhere, or its folder takes no new file.
bool ReplaceFile(const std::string& path, std::string_view content,
                 std::source_location where = std::source_location::current());

// Removes the new file that a replacement of `path` left behind when it was stopped half-way.
void RemoveLeftoverOf(const std::string& path,
                      std::source_location where = std::source_location::current());

}  // namespace cheatfolio
