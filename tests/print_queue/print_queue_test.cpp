// Printing to the print system: which ports are queues, and the jobs a private scheduler
// receives, byte for byte, with every way a print to it can fail.
#include "print_queue/print_queue.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/break_check.h"
#include "db/failure.h"
#include "db/failure_codes.h"
#include "print_queue/printout.h"
#include "support/print_scheduler.h"
#include "tool/tool_run.h"
#include "view/print_game.h"
#include "view/view_bench.h"

namespace cheatfolio {
namespace {

using testing::FileExists;
using testing::MakeGame;
using testing::PrintScheduler;
using testing::ViewBench;

// A port is a queue when it is one of the PC printer names or starts with "lp:". Case does not
// matter, and one colon and trailing spaces are tolerated, but a leading space, a second colon or
// an extension makes it a file name. An empty name stands for the default printer, and a slash
// splits the name, so "LP:Office/duplex" gives "Office" and "duplex".
TEST(QueueOfPort, ThePrinterNamesAndLpNames) {
  struct Case {
    std::string port;
    bool queue;
    std::string name;
    std::string instance;
  };
  const std::vector<Case> cases = {
      {"PRN", true, "", ""},         {"prn:", true, "", ""},         {"LPT1", true, "", ""},
      {"lpt2:", true, "", ""},       {"Lpt3  ", true, "", ""},       {"LPT1: ", true, "", ""},
      {"lp:", true, "", ""},         {"lp:test", true, "test", ""},  {"LP:Office/duplex", true, "Office", "duplex"},
      {"lp:caf\x82", true, "caf\xC3\xA9", ""},  // code page 437 as prnsetup stores it
      {"lp:caf\xC3\xA9", true, "caf\xC3\xA9", ""},
      {"LPT4", false, "", ""},       {"LPT", false, "", ""},         {"LPT1.txt", false, "", ""},
      {" LPT1", false, "", ""},      {"LPT1::", false, "", ""},      {"PRN.txt", false, "", ""},
      {"lp", false, "", ""},         {"lpt1x", false, "", ""},       {"./LPT1", false, "", ""},
      {"printout.txt", false, "", ""}, {"/dev/usb/lp0", false, "", ""}, {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<PrintQueue> queue = QueueOfPort(c.port);
    EXPECT_EQ(queue.has_value(), c.queue) << c.port;
    // Both sides must hold a queue before the names are compared: reading an empty optional is
    // undefined, and a mismatch has already been reported above.
    if (!queue || !c.queue) continue;
    EXPECT_EQ(queue->name, c.name) << c.port;
    EXPECT_EQ(queue->instance, c.instance) << c.port;
  }
}

TEST(JobTitleOf, Utf8WithoutControlCharacters) {
  EXPECT_EQ(JobTitleOf("DOOM"), "DOOM");
  // Code page 437 bytes become UTF-8 (0x82 is é, 0xE1 is ß) and control bytes vanish one by one.
  // Of the escape sequence only the ESC goes, so its printable rest "[2J" stays in the title.
  EXPECT_EQ(JobTitleOf("CAF\x82 \x1B[2J\x01\x7F\x0D\x0A\xE1"), "CAF\xC3\xA9 [2J\xC3\x9F");
  EXPECT_EQ(JobTitleOf(""), "");
}

// A game whose fields hold bytes above 127, control bytes and bytes behind their lengths.
GameRecord OddGame() {
  std::vector<std::string> codes = {"IDDQD\tgod\x0C", "", "\x1B[31mred\x1B[0m \x82\xE1\xFE\xFF"};
  GameRecord game = MakeGame({"CAF\x82 \x01 RACER", "Soci\x82t\x82", "Racing\x1A", "PC\x00DOS", codes, {"End.  "}});
  game.Systems.length = 6;
  game.Description.Line(2).chars[0] = 'X';  // behind a zero length: never printed
  return game;
}

// What one print left behind. An empty failure means that PrintGame returned normally.
struct Printed {
  std::optional<FileFailure> failure;
  std::string folder;
  bool lpt1FileMade = false;
};

// Prints one game through a fresh bench and turns a FileFailure into a value the test can inspect.
// Other exceptions pass through, which the test of the break depends on.
Printed PrintTo(const std::string& port, const GameRecord& game = OddGame()) {
  ViewBench bench({game});
  bench.state.CurrentGame = game;
  bench.state.PrinterPort = port;
  Printed printed;
  try {
    PrintGame(bench.state);
  } catch (const FileFailure& failure) {
    printed.failure = failure;
  }
  // A port name taken for an ordinary file name would leave one of these files behind, so their
  // absence shows that the print went to the queue.
  printed.lpt1FileMade = FileExists("LPT1") || FileExists("LPT1:") || FileExists("lp:test");
  return printed;
}

// A macro because GTEST_SKIP and ASSERT_EQ return from the function they stand in, which must be
// the test itself, and because the scheduler has to live until the test ends. It is variadic since
// the preprocessor splits at commas inside braces: Settings{.queue = "first", .isDefault = false}
// arrives as two arguments and is joined again. Without an installed scheduler the test is
// skipped; with one that reports something missing it fails.
#define START_SCHEDULER(name, ...)                         \
  PrintScheduler name{__VA_ARGS__};                        \
  if (!name.Installed()) GTEST_SKIP() << name.Missing();   \
  ASSERT_EQ(name.Missing(), "")

TEST(PrintToQueue, TheQueueGetsThePrintoutByteForByteAsOneRawJob) {
  START_SCHEDULER(scheduler);
  const GameRecord game = OddGame();
  const std::string printout = PrintoutOf(game);
  // Makes sure that the printout really contains an escape sequence, since otherwise the
  // comparison below would say nothing about raw bytes passing unchanged.
  ASSERT_NE(printout.find("\x1B[31mred"), std::string::npos);
  // The queue by name, and the PC's names for the default printer.
  const std::vector<std::string> ports = {"lp:test", "LPT1", "prn", "LPT3:"};
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const Printed printed = PrintTo(ports[i]);
    ASSERT_FALSE(printed.failure) << ports[i] << ": " << FailureSentence(*printed.failure, "cheatfolio");
    EXPECT_FALSE(printed.lpt1FileMade) << ports[i];
    // The scheduler numbers its jobs from 1, so the port at index 0 is job 1.
    const int job = static_cast<int>(i) + 1;
    // The print returns before the queue has necessarily finished the job, so the capture is read
    // only after this wait.
    ASSERT_TRUE(scheduler.WaitForJobs(job));
    // Comparing inside EXPECT_TRUE keeps the printout's control bytes out of a failure message.
    EXPECT_TRUE(scheduler.Captured(job) == printout) << ports[i];
    // The byte 0x01 stood between two spaces; with it dropped, both spaces remain.
    EXPECT_EQ(scheduler.Title(job), "CAF\xC3\xA9  RACER") << ports[i];
  }
}

TEST(PrintToQueue, TheDefaultAsLpFindsIt) {
  START_SCHEDULER(scheduler, PrintScheduler::Settings{.queue = "first", .isDefault = false});
  // The second queue captures into the same folder as the first, and neither is made the
  // scheduler's default.
  ASSERT_EQ(scheduler.Admin("-p second -E -v capture:" + scheduler.Folder() + "/out -m raw"), 0);
  const std::string home = std::getenv("HOME");
  // The user's lpoptions name the default; LPDEST, then PRINTER, come before them.
  ASSERT_EQ(std::system(("mkdir -p '" + home + "/.cups' && echo 'Default second' > '" + home + "/.cups/lpoptions'").c_str()), 0);
  // The variables add up, as none is unset between rounds. Round one has only lpoptions and goes
  // to "second"; round two adds PRINTER=first, which wins over lpoptions; round three adds
  // LPDEST=second, which wins over PRINTER.
  for (const char* variable : {"", "PRINTER", "LPDEST"}) {
    if (*variable != '\0') ::setenv(variable, *variable == 'P' ? "first" : "second", 1);
    const Printed printed = PrintTo("LPT1");
    ASSERT_FALSE(printed.failure) << variable << ": " << FailureSentence(*printed.failure, "cheatfolio");
  }
  ASSERT_TRUE(scheduler.WaitForJobs(3));
  // Job N went to the queue it was meant for: only the titles tell the queues apart, so each
  // queue's jobs are listed by the scheduler.
  std::FILE* pipe = ::popen(("lpstat -h '" + scheduler.Socket() + "' -W completed -o | awk '{print $1}' | sort").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  // One byte of the buffer is left unread for the terminator, and n bounds the string built below.
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
  ::pclose(pipe);
  // Job numbers run across all queues, so the suffixes give the round: 1 and 3 went to "second", 2
  // to "first".
  EXPECT_EQ(std::string(buffer, n), "first-2\nsecond-1\nsecond-3\n");
}

// The words of an options string, sorted.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
  // HasWord searches by bisection and needs this order.
  std::sort(words.begin(), words.end());
  return words;
}

// Expects words sorted, as Words returns them. It matches whole words, so "cpi=17" is not found in
// "cpi=170".
bool HasWord(const std::vector<std::string>& words, const std::string& word) {
  return std::binary_search(words.begin(), words.end(), word);
}

TEST(PrintToQueue, TheJobCarriesTheOptionsOfTheUsersLpoptionsInstance) {
  START_SCHEDULER(scheduler);
  const std::string home = std::getenv("HOME");
  // The options belong to the instance "draft" of the queue "test", not to the queue itself.
  ASSERT_EQ(std::system(("mkdir -p '" + home + "/.cups' && echo 'Dest test/draft cpi=17 lpi=9' > '" + home +
                         "/.cups/lpoptions'")
                            .c_str()),
            0);
  // The order fixes the job numbers used below: job 1 is the instance, job 2 the plain queue.
  for (const char* port : {"lp:test/draft", "lp:test"}) {
    const Printed printed = PrintTo(port);
    ASSERT_FALSE(printed.failure) << port << ": " << FailureSentence(*printed.failure, "cheatfolio");
  }
  ASSERT_TRUE(scheduler.WaitForJobs(2));
  // The options travel beside the data and must not alter the printed bytes.
  EXPECT_TRUE(scheduler.Captured(1) == PrintoutOf(OddGame()));
  const std::vector<std::string> instance = Words(scheduler.Options(1));
  EXPECT_TRUE(HasWord(instance, "cpi=17") && HasWord(instance, "lpi=9")) << scheduler.Options(1);
  const std::vector<std::string> queue = Words(scheduler.Options(2));
  EXPECT_FALSE(HasWord(queue, "cpi=17") || HasWord(queue, "lpi=9")) << scheduler.Options(2);
}

TEST(PrintToQueue, AQueueThatRefusesRawDataGetsTheSameBytesAsPlainText) {
  START_SCHEDULER(scheduler, PrintScheduler::Settings{.noRaw = true});
  const Printed printed = PrintTo("lp:test");
  ASSERT_FALSE(printed.failure) << FailureSentence(*printed.failure, "cheatfolio");
  ASSERT_TRUE(scheduler.WaitForJobs(1));
  // The raw job was refused and cancelled; the second carried the printout.
  EXPECT_FALSE(scheduler.WasCaptured(1));
  // The refused attempt used up number 1, so the printout is found under 2.
  EXPECT_TRUE(scheduler.Captured(2) == PrintoutOf(OddGame()));
}

// Checks code, full sentence and that no file was made. The ASSERT guards the dereferences below
// it, but it returns only from this helper, so the calling test carries on with its next case.
void ExpectFailure(const Printed& printed, int code, const std::string& sentence) {
  ASSERT_TRUE(printed.failure);
  EXPECT_EQ(printed.failure->Code(), code);
  EXPECT_EQ(FailureSentence(*printed.failure, "cheatfolio"), sentence);
  EXPECT_FALSE(printed.lpt1FileMade);
}

TEST(PrintToQueue, NoSuchQueueAndNoDefault) {
  START_SCHEDULER(scheduler, PrintScheduler::Settings{.isDefault = false});
  const std::string server = scheduler.Socket();
  ExpectFailure(PrintTo("lp:nosuch"), failure::kFileNotFound,
                "cheatfolio: could not print to \"lp:nosuch\": the print system at " + server +
                    " has no queue \"nosuch\" (cheatfolio-tool printers lists the queues).");
  // A control byte in the port name is shown as an octal escape, ESC (27) as \033, so that the
  // message cannot steer the terminal it is printed on.
  ExpectFailure(PrintTo("lp:no\x1B[2Jsuch"), failure::kFileNotFound,
                "cheatfolio: could not print to \"lp:no\\033[2Jsuch\": the print system at " + server +
                    " has no queue \"no\\033[2Jsuch\" (cheatfolio-tool printers lists the queues).");
  ExpectFailure(PrintTo("LPT1"), failure::kFileNotFound,
                "cheatfolio: could not print to \"LPT1\": the print system at " + server +
                    " has no default printer (lpoptions -d NAME sets one; prnsetup can name a queue as lp:NAME).");
  ::setenv("LPDEST", "gone", 1);
  // LPDEST is set only after the LPT1 case, which needs a user with no default at all. Here a
  // default is named but does not exist, and the sentence blames the variable.
  ExpectFailure(PrintTo("PRN"), failure::kFileNotFound,
                "cheatfolio: could not print to \"PRN\": the print system has no queue \"gone\", which LPDEST "
                "names as the default.");
  EXPECT_FALSE(scheduler.WasCaptured(1));
}

TEST(PrintToQueue, AQueueThatTakesNoJobs) {
  START_SCHEDULER(scheduler);
  ASSERT_EQ(std::system(("cupsreject -h '" + scheduler.Socket() + "' -r 'out of toner' test").c_str()), 0);
  const Printed printed = PrintTo("lp:test");
  ASSERT_TRUE(printed.failure);
  EXPECT_EQ(printed.failure->Code(), failure::kNotReady);
  // The part after the last colon is the scheduler's own message; the reason given to cupsreject
  // does not appear in it.
  EXPECT_EQ(FailureSentence(*printed.failure, "cheatfolio"),
            "cheatfolio: could not print to \"lp:test\": the print queue \"test\" refused the job: Destination "
            "\"test\" is not accepting jobs.");
}

// A queue whose policy wants a password, reached over TCP (where the scheduler does not know the
// user): the program answers the password question with nothing, and the job is refused.
TEST(PrintToQueue, AQueueThatWantsAPasswordRefusesTheJob) {
  START_SCHEDULER(scheduler, PrintScheduler::Settings{.tcp = true});
  ASSERT_EQ(scheduler.Admin("-p locked -E -v capture:" + scheduler.Folder() + "/out -m raw -o printer-op-policy=locked"),
            0);
  ::setenv("CUPS_SERVER", scheduler.Host().c_str(), 1);
  // Comes after the change of CUPS_SERVER, so that a server looked up earlier does not stay in
  // use.
  testing::ForgetPrintServer();
  const Printed printed = PrintTo("lp:locked");
  ASSERT_TRUE(printed.failure);
  EXPECT_EQ(printed.failure->Code(), failure::kAccessDenied);
  EXPECT_EQ(FailureSentence(*printed.failure, "cheatfolio"),
            "cheatfolio: could not print to \"lp:locked\": the print queue \"locked\" refused the job: Unauthorized.");
  EXPECT_FALSE(scheduler.WasCaptured(1));
}

TEST(PrintToQueue, NoPrintSystemThere) {
  START_SCHEDULER(scheduler);
  // The path is fetched while the scheduler still runs, because the expected sentence needs it
  // after Stop.
  const std::string server = scheduler.Socket();
  scheduler.Stop();
  for (const std::string port : {"LPT1", "lp:test"}) {
    ExpectFailure(PrintTo(port), failure::kNotReady,
                  "cheatfolio: could not print to \"" + port + "\": no print system answers at " + server +
                      "; choose a file or a print queue with prnsetup.");
  }
}

// A socket that takes connections and never answers: a print system that hangs.
class SilentServer {
 public:
  // Listens but never calls accept. The kernel completes connections up to the backlog by itself,
  // so a client connects and sends its request, then waits for an answer that does not come.
  SilentServer() {
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/silent-print.XXXXXX";
    folder_ = ::mkdtemp(folder);
    path_ = folder_ + "/cups.sock";
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0) {
      // A constructor cannot use the ASSERT macros, which return a value-less result from the
      // function; ADD_FAILURE records the failure and goes on.
      ADD_FAILURE() << "the silent server could not listen";
    }
    ::setenv("CUPS_SERVER", path_.c_str(), 1);
    testing::ForgetPrintServer();
  }
  // The socket file is removed before its folder, since rmdir takes only an empty one.
  ~SilentServer() {
    ::close(fd_);
    ::unlink(path_.c_str());
    ::rmdir(folder_.c_str());
  }
  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
  int fd_ = -1;
};

// Nothing shortens the timeout here, so the test really waits it out.
TEST(PrintToQueue, APrintSystemThatDoesNotAnswerIsGivenUpAfterAFewSeconds) {
  SilentServer server;
  ExpectFailure(PrintTo("lp:test"), failure::kNotReady,
                "cheatfolio: could not print to \"lp:test\": the print system at " + server.Path() +
                    " did not answer within 5 seconds.");
}

// Unrelated to FileFailure, so the catch in PrintTo does not swallow it.
struct Break {};

TEST(PrintToQueue, ABreakEndsTheWaitForThePrintSystem) {
  SilentServer server;
  // Ctrl-C, as the break check sees it, a second into the wait.
  int checks = 0;
  const ScopedBreakCheck check([&checks] {
    if (++checks == 4) throw Break{};
  });
  EXPECT_THROW(PrintTo("lp:test"), Break);
  // Exactly four: the exception from the fourth check ends the wait, and nothing on the way out
  // checks or waits again.
  EXPECT_EQ(checks, 4);
}

// The tool's exit codes tell the outcomes apart: 0 with queues listed, 1 when the print system has
// none, 3 when it cannot be reached. Messages go to the error stream, so the output holds queue
// names only, in the form prnsetup accepts.
TEST(ToolPrinters, TheQueuesAndTheDefault) {
  START_SCHEDULER(scheduler);
  ASSERT_EQ(scheduler.Admin("-p Office -E -v capture:" + scheduler.Folder() + "/out -m raw"), 0);
  testing::ToolRun run = testing::RunTool({"printers"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "lp:Office\nlp:test (default)\n");
  EXPECT_EQ(run.err, "");
  // Both queues are deleted while the scheduler keeps running, which separates "no queues" from
  // "no print system" further down.
  ASSERT_EQ(scheduler.Admin("-x test"), 0);
  ASSERT_EQ(scheduler.Admin("-x Office"), 0);
  run = testing::RunTool({"printers"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "cheatfolio-tool: the print system has no print queues.\n");
  const std::string server = scheduler.Socket();
  scheduler.Stop();
  run = testing::RunTool({"printers"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.err, "cheatfolio-tool: could not list the print queues of \"" + server +
                         "\": no print system answers at " + server + ".\n");
}

}  // namespace
}  // namespace cheatfolio
