#include "screen/program_runner.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string_view>

#include "screen/real_terminal.h"

namespace cheatfolio {

namespace {

constexpr int kNoTerminalExitCode = 1;

// Memory held back while the body runs and given back when it ends by an exception: a body that
// ran out of memory has still enough for its failure line and sentence, the last screen and the
// terminal's give-back. Taken by a call of operator new itself, which no compiler may leave out.
class EndingReserve {
 public:
  EndingReserve() : memory_(::operator new(kBytes)) {}
  ~EndingReserve() { Release(); }
  EndingReserve(const EndingReserve&) = delete;
  EndingReserve& operator=(const EndingReserve&) = delete;
  void Release() {
    ::operator delete(memory_);
    memory_ = nullptr;
  }

 private:
  static constexpr std::size_t kBytes = 64 * 1024;
  void* memory_;
};

// Why the terminal cannot show a full screen, for the sentence that refuses it; none when it
// can. A terminal that says it is dumb (an editor's shell buffer), or says nothing, would show
// the frames as a stream of escape codes.
std::optional<std::string> NoFullScreen(const char* term) {
  if (term == nullptr || *term == '\0') return "TERM is not set";
  if (std::string_view(term) == "dumb") return "TERM=dumb";
  return std::nullopt;
}

}  // namespace

std::string TextLeftOnScreen(const ScreenImage& screen, const CellCharset& charset) {
  std::string text;
  std::string pendingRows;  // blank rows count only when text follows them
  for (int row = 1; row <= kScreenRows; ++row) {
    int last = kScreenColumns;
    while (last >= 1 && (screen.At(last, row).ch == ' ' || screen.At(last, row).ch == 0)) --last;
    if (last == 0) {
      pendingRows += '\n';
      continue;
    }
    std::string line;
    for (int column = 1; column <= last; ++column) charset.AppendPlain(line, screen.At(column, row).ch);
    text += pendingRows + line + '\n';
    pendingRows.clear();
  }
  return text;
}

bool StandardOutputIsTheTerminal() {
  // A descriptor opened through /dev/tty reports the device number of /dev/tty itself, not of
  // the terminal behind it, so comparing device numbers cannot tell; the terminal's session can:
  // it is ours only when standard output is our controlling terminal.
  return ::isatty(STDOUT_FILENO) == 1 && ::tcgetsid(STDOUT_FILENO) == ::getsid(0);
}

int RunInRealTerminal(const std::string& programName, Speaker& speaker, const std::function<int(Console&)>& body,
                      const EndExplainer& explain) {
  // A write to a pipe whose reader has gone (a printout, or the failure line, on standard
  // output), or beyond the file size limit, fails like any other write instead of killing the
  // program with the terminal taken.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::unique_ptr<RealTerminal> terminal = RealTerminal::Open();
  if (!terminal) {
    WriteFully(STDERR_FILENO, programName + ": there is no terminal to run in; start it from a terminal window.\n");
    return kNoTerminalExitCode;
  }
  if (const std::optional<std::string> why = NoFullScreen(std::getenv("TERM"))) {
    WriteFully(STDERR_FILENO, programName + ": this terminal (" + *why +
                                  ") cannot show a full screen; start it from a terminal window.\n");
    return kNoTerminalExitCode;
  }
  terminal->TakeOver();
  Console console(*terminal, speaker);
  EndingReserve reserve;
  try {
    const int code = body(console);
    terminal->Restore();
    // The alternate screen is gone with the terminal's own screen back; what the program left
    // on its last screen (prnsetup's question and answer) stays readable.
    terminal->Write(TextLeftOnScreen(console.Screen(), terminal->Charset()));
    return code;
  } catch (const ProgramBreak&) {
    terminal->Restore();
    terminal->Write("^C\r\n");
    return kBreakExitCode;
  } catch (...) {
    reserve.Release();
    const std::optional<EarlyEnd> end = explain(std::current_exception());
    if (!end) {
      terminal->Restore();
      throw;
    }
    // As on the PC the failure line appears at the cursor; once the terminal is given back it is
    // written again where the user can still read it.
    const std::string line = end->line + "\r\n";
    console.WriteStandardOutput(line);
    console.Present();
    terminal->Restore();
    WriteFully(STDOUT_FILENO, line);
    if (!StandardOutputIsTheTerminal()) WriteFully(STDERR_FILENO, line);
    WriteFully(STDERR_FILENO, end->sentence + "\n");
    return end->code;
  }
}

}  // namespace cheatfolio
