// check: what is wrong with a collection file, record by record.
#include <map>
#include <ostream>
#include <string>
#include <utility>

#include "base/quoted_name.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"

namespace cheatfolio {

namespace {

// Game numbers in the report count from 1, as a user counts the games of the list.
std::string GameLabel(std::int64_t number, const GameRecord& game) {
  std::string label = "game ";
  label += std::to_string(number);
  label += " (";
  label += QuotedName(FieldToUtf8(game.Name.Text()));
  label += ")";
  return label;
}

// Reports findings line by line while the caller feeds it the games. Record must be called in file
// order, with numbers from 1, because it compares each name with the one left by the call before;
// NoteSharedNames belongs after the last call, once the counts are whole.
class Checker {
 public:
  // Every line starts with the file's name, as quoted.
  Checker(std::ostream& out, std::string file) : out_(out), file_(std::move(file)) {}

  void Record(std::int64_t number, const GameRecord& game) {
    // Set before the checks below, since Problem puts label_ in front of what it reports.
    label_ = GameLabel(number, game);
    Length(game.Name, "its name");
    Length(game.Company, "its company");
    Length(game.GameType, "its type");
    Length(game.Systems, "its systems");
    Page(game.Codes, "its codes");
    Page(game.Description, "its description");
    // The upper-casing is done on a copy, so the order check and the namesake count below still
    // see the name as stored.
    Line78 upper = game.Name;
    UpcaseText(upper);
    if (!SameName(upper, game.Name)) Problem("its name is not in upper case");
    // The first game has no predecessor: previousName_ is still blank. Equal names pass, and each
    // game is compared with its direct neighbour alone, so A, C, B, B gives one problem, at the
    // third game.
    if (number > 1 && CompareNames(game.Name, previousName_) == Order::kLess) {
      Problem("its name sorts before that of " + previousLabel_ + ": the games are not in name order");
    }
    previousName_ = game.Name;
    previousLabel_ = label_;
    // try_emplace adds an entry only for a name not met before, and the count goes up either way:
    // games 4 and 5 with one name leave first at 4 and games at 2.
    ++namesakes_.try_emplace(std::string(game.Name.Text()), Namesakes{number, 0}).first->second.games;
  }

  // Games that share a name are allowed (an edit or an import can make them), but cheatfolio's
  // list opens only the first of them: a note each, in the order of their first game, and no
  // problem.
  void NoteSharedNames() {
    // namesakes_ runs in name order, so the shared ones are keyed again by their first game's
    // number. The pointers stay good because the map is not changed meanwhile.
    std::map<std::int64_t, const std::string*> shared;
    for (const auto& [name, namesakes] : namesakes_) {
      if (namesakes.games > 1) shared.emplace(namesakes.first, &name);
    }
    for (const auto& [first, name] : shared) {
      out_ << file_ << ": note: " << namesakes_.at(*name).games << " games share the name "
           << QuotedName(FieldToUtf8(*name)) << " (the first is game " << first
           << "); Enter, Alt-E and Alt-D in cheatfolio's list reach only that one.\n";
    }
  }

  // The one place that counts problems. Notes are written to out_ directly, so they leave the
  // count, and with it the exit code, alone.
  void FileProblem(const std::string& what) {
    out_ << file_ << ": " << what << ".\n";
    ++problems_;
  }

  int Problems() const { return problems_; }

 private:
  void Length(const Line78& line, const std::string& what) {
    if (line.length <= kLineCapacity) return;
    Problem("the length byte of " + what + " is " + std::to_string(line.length) + ", above " +
            std::to_string(kLineCapacity));
  }

  void Page(const TextPage& page, const std::string& what) {
    for (std::size_t number = 1; number <= kPageLines; ++number) {
      Length(page.Line(number), what + " line " + std::to_string(number));
    }
  }

  void Problem(const std::string& what) { FileProblem(label_ + ": " + what); }

  std::ostream& out_;
  std::string file_;
  int problems_ = 0;
  std::string label_;
  Line78 previousName_{};
  std::string previousLabel_;
  struct Namesakes {
    std::int64_t first;  // game number
    std::int64_t games;
  };
  std::map<std::string, Namesakes> namesakes_;
};

std::string Plural(std::int64_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

int CheckCommand(const std::string& file, std::ostream& report) {
  const CollectionPlace place = PlaceOf(file);
  const CollectionRead held(place, report);
  RecordReader reader(held.Records());
  const std::string name = QuotedName(place.gameFile);
  Checker checker(report, name);
  GameRecord game;
  for (std::int64_t number = 1; reader.Next(game); ++number) checker.Record(number, game);
  if (reader.TrailingBytes() != 0) {
    checker.FileProblem("it ends in a partial record of " + Plural(reader.TrailingBytes(), "byte") +
                        " after the last whole game, so cheatfolio stops when it reaches it");
  }
  if (reader.Count() > kMostGames) {
    checker.FileProblem("it holds " + std::to_string(reader.Count()) + " games, more than the " +
                        std::to_string(kMostGames) + " a collection can hold");
  }
  // Notes do not stop the success line below: a file with shared names and nothing else ends in
  // "no problems found".
  checker.NoteSharedNames();
  if (checker.Problems() == 0) {
    report << name << ": " << Plural(reader.Count(), "game") << ", no problems found.\n";
    return tool_exit::kSuccess;
  }
  report << name << ": " << Plural(checker.Problems(), "problem") << " found in " << Plural(reader.Count(), "game")
      << ".\n";
  return tool_exit::kProblems;
}

}  // namespace cheatfolio
