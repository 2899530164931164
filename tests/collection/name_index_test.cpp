// The index of names against the plainest model of it: the names in file order in a list, each
// query a walk from its start. Long runs of inserts and removals (enough that the texts of names
// no longer held are written out of the way more than once), with every query compared on the way.
#include "collection/name_index.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "db/record_file.h"
#include "support/fixtures.h"

namespace cheatfolio {
namespace {

using Names = std::vector<std::string>;

RecordNumber ModelFirst(const Names& names, const std::function<bool(const std::string&)>& answers) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (answers(names[i])) return static_cast<RecordNumber>(i);
  }
  return static_cast<RecordNumber>(names.size());
}

bool Above(const std::string& a, const std::string& b) { return CompareNames(MakeLine(a), MakeLine(b)) == Order::kGreater; }

bool ModelKeepsPlace(const Names& names, RecordNumber position, const std::string& name) {
  Names without = names;
  without.erase(without.begin() + position);
  return ModelFirst(without, [&](const std::string& other) { return Above(other, name); }) == position;
}

// Names of up to 78 characters from a few letters, a fifth of them three long: many equal, many
// prefixes of others.
std::string RandomName(std::mt19937& random) {
  const int length = std::uniform_int_distribution<int>(0, 78)(random);
  std::uniform_int_distribution<int> letter(0, 3);
  const char letters[] = {'A', 'B', 'Z', '\xE9'};
  std::string name(static_cast<std::size_t>(length % 5 == 0 ? 3 : length), ' ');
  for (char& c : name) c = letters[letter(random)];
  return name;
}

void ExpectAsTheModel(const NameIndex& index, const Names& names, std::mt19937& random) {
  ASSERT_EQ(static_cast<RecordNumber>(names.size()), index.Count());
  Names probes = {"", "A", "B", "Z", "ZZZZ", std::string(78, '\xFF')};
  for (int i = 0; i < 20 && !names.empty(); ++i) {
    const std::string& stored = names[random() % names.size()];
    probes.push_back(stored);
    probes.push_back(stored + "A");
    if (!stored.empty()) probes.push_back(stored.substr(0, stored.size() - 1));
  }
  for (const std::string& probe : probes) {
    const Line78 line = MakeLine(probe);
    EXPECT_EQ(ModelFirst(names, [&](const std::string& n) { return n == probe.substr(0, 78); }), index.FirstNamed(line).value_or(index.Count()));
    EXPECT_EQ(ModelFirst(names, [&](const std::string& n) { return Above(n, probe); }), index.FirstAbove(line).value_or(index.Count()));
    for (int p = 0; p < 5 && !names.empty(); ++p) {
      const auto position = static_cast<RecordNumber>(random() % names.size());
      EXPECT_EQ(ModelKeepsPlace(names, position, probe), index.KeepsPlace(position, line))
          << "position " << position << ", name " << probe;
    }
  }
  for (int letter = 0; letter <= 255; ++letter) {
    const auto byte = static_cast<std::uint8_t>(letter);
    EXPECT_EQ(ModelFirst(names, [&](const std::string& n) { return !n.empty() && static_cast<std::uint8_t>(n[0]) >= byte; }),
              index.FirstFrom(byte).value_or(index.Count()))
        << "letter " << letter;
  }
}

TEST(NameIndex, InsertsAndRemovalsAnswerAsTheModel) {
  testing::ScratchFolder folder;
  std::mt19937 random(20261226u);
  Names names;
  for (int i = 0; i < 1500; ++i) names.push_back(RandomName(random));
  testing::WriteGameFile("Game.dat", testing::NamedGames(names));
  NameIndex index;
  const int fd = ::open("Game.dat", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(0, ::fstat(fd, &info));
  index.Build(fd, info, "Game.dat");
  ::close(fd);
  EXPECT_TRUE(index.HoldsNamesOf(info));
  EXPECT_FALSE(index.EndsInPartialRecord());
  ExpectAsTheModel(index, names, random);
  // Mostly removals first, then as many inserts as removals.
  for (int step = 1; step <= 4000; ++step) {
    const bool remove = !names.empty() && std::uniform_int_distribution<int>(0, 99)(random) < (step <= 1200 ? 90 : 50);
    if (remove) {
      const auto at = static_cast<RecordNumber>(random() % names.size());
      index.Remove(at);
      names.erase(names.begin() + at);
    } else {
      const auto at = static_cast<RecordNumber>(random() % (names.size() + 1));
      const std::string name = RandomName(random);
      index.Insert(at, MakeLine(name));
      names.insert(names.begin() + at, name);
    }
    if (step % 250 == 0) {
      SCOPED_TRACE(::testing::Message() << "after step " << step << ", " << names.size() << " names");
      ExpectAsTheModel(index, names, random);
    }
  }
  index.Forget();
  EXPECT_FALSE(index.HoldsNamesOf(info));
}

}  // namespace
}  // namespace cheatfolio
