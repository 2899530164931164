// Where a printout goes, decided from PrinterPort as "CONFIG.GAM" gave it. The name came from a
// file and is trusted no further than that: it must not empty the collection, reach the
// terminal behind the console's back, or name a file no other tool can show.
#pragma once

#include <string>
#include <string_view>

#include "print_queue/queue_name.h"

namespace cheatfolio {

struct PrinterDestination {
  enum class Kind {
    kStandardOutput,  // no port named
    kScreen,          // the port is the user's own terminal: the printout passes over the screen
    kFile,            // a file or a device, opened under `path`
    kQueue,           // a print queue (PRN, LPT1 to LPT3, lp:NAME): `queue`
  };
  Kind kind = Kind::kStandardOutput;
  std::string path;
  PrintQueue queue;
};

// Decides where a printout to `port` goes: the PC's printer names and lp:NAME are print queues
// (print_queue/queue_name.h), never files. Ends the program through the failure rule, before
// anything is opened, when the name holds a NUL (code 3: no path can hold it, so it names
// nothing) or names "Game.dat", "Deter.pee" or "CONFIG.GAM" in the current folder by any path,
// case or link (code 5).
PrinterDestination ChoosePrinterDestination(const std::string& port);

// The name a port is opened under. Plain ASCII and well-formed UTF-8 (a "CONFIG.GAM" written by
// an editor) stand as they are; anything else is code page 437, as prnsetup stores typed
// characters, and its bytes above 127 become the locale's form of their characters (UTF-8 in a
// UTF-8 locale, and where the locale cannot write a character).
std::string PortPathFor(std::string_view port);

// True when `path` leads to the user's own terminal: /dev/tty, or the controlling terminal's
// device by any name (/dev/pts/N, /dev/stdout while that is the terminal).
bool NamesTheTerminal(const std::string& path);

}  // namespace cheatfolio
