// export: the collection as JSON on standard output, written by RapidJSON's writer one game at a
// time, so that a full collection is never held in memory, and to the output in large writes.
#include <array>
#include <ostream>

#include <rapidjson/prettywriter.h>

#include "print_queue/printout.h"
#include "tool/tool_collection.h"
#include "tool/commands.h"
#include "tool/field_text.h"
#include "tool/json_fields.h"

namespace cheatfolio {

namespace {

// The JSON text as the writer makes it, gathered and sent to `out` 64 KB at a time.
class OutputBuffer {
 public:
  using Ch = char;
  explicit OutputBuffer(std::ostream& out) : out_(out) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() { Flush(); }

  void Put(Ch c) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = c;
  }
  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

 private:
  std::ostream& out_;
  std::array<Ch, 1 << 16> buffer_{};
  std::size_t used_ = 0;
};

using Writer = rapidjson::PrettyWriter<OutputBuffer>;

// Each game an object, its members in the record's order, indented by two blanks a level.
class GameWriter {
 public:
  explicit GameWriter(OutputBuffer& out) : writer_(out) { writer_.SetIndent(' ', 2); }

  void Start() { writer_.StartArray(); }
  void End() { writer_.EndArray(); }

  void Game(const GameRecord& game) {
    writer_.StartObject();
    Member(json_key::kName, game.Name);
    Member(json_key::kCompany, game.Company);
    Member(json_key::kType, game.GameType);
    Member(json_key::kSystems, game.Systems);
    Page(json_key::kCodes, game.Codes);
    Page(json_key::kDescription, game.Description);
    writer_.EndObject();
  }

 private:
  void Text(const Line78& line) {
    text_.clear();
    AppendFieldUtf8(text_, line.Text());
    writer_.String(text_.data(), static_cast<rapidjson::SizeType>(text_.size()));
  }
  void Member(const char* key, const Line78& line) {
    writer_.Key(key);
    Text(line);
  }
  // The page's lines up to its last used one.
  void Page(const char* key, const TextPage& page) {
    writer_.Key(key);
    writer_.StartArray();
    for (int number = 1; number <= LastUsedLine(page); ++number) Text(page.Line(static_cast<std::size_t>(number)));
    writer_.EndArray();
  }

  Writer writer_;
  std::string text_;  // a line's UTF-8, made afresh in the same room each time
};

}  // namespace

int ExportCommand(const std::string& file, std::ostream& out, std::ostream& err) {
  const CollectionPlace place = PlaceOf(file);
  const CollectionRead held(place, err);
  RecordReader reader(held.Records());
  reader.RequireWholeRecords();
  {
    OutputBuffer buffer(out);
    GameWriter games(buffer);
    games.Start();
    while (const GameRecord* game = reader.NextInPlace()) games.Game(*game);
    games.End();
    buffer.Put('\n');
  }
  out.flush();
  return 0;
}

}  // namespace cheatfolio
