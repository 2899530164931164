// The mark of a copy under way, read back exactly: every form the program writes, and texts that
// are one byte away from a mark and must not be taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/copy_mark.h"

namespace cheatfolio {
namespace {

// 32 lower-case hex digits, 16 for each 64-bit half. The halves differ, so a parser that swapped
// them would fail the comparison with ScratchHash below.
std::string Hash() { return "0123456789abcdeffedcba9876543210"; }

// Parsing and writing again must give the same bytes, for the older version 1 form too. The number
// before a path counts its bytes, which is how a path may hold a line end: "/a:\nb/" is 6 bytes.
TEST(CopyMark, EveryFormItWritesReadsBackTheSame) {
  struct Valid {
    const char* what;
    std::string text;
  };
  // The checks after the loop pick rows 2 and 4 by index, so a new row belongs at the end.
  const std::vector<Valid> valid = {
      {"whole, on the file", "cheatfolio copy 2\nwhole 8532\nhash " + Hash() + "\nfrom 14:/c/a/Deter.pee\n"},
      {"whole 0 (an emptied collection)", "cheatfolio copy 2\nwhole 0\nhash " + Hash() + "\nfrom 1:/\n"},
      {"one record, beside the scratch file",
       "cheatfolio copy 2\nrecord 12\nhash " + Hash() + "\nfor 4321\nfrom 14:/c/a/Deter.pee\n"},
      {"a path with a line end and a colon in it", "cheatfolio copy 2\nwhole 1\nhash " + Hash() + "\nfrom 6:/a:\nb/\n"},
      {"version 1.1.0", "cheatfolio copy 1\nwhole 4266\nfrom 10:/Deter.pee\ninto 9:/Game.dat\n"},
  };
  for (const Valid& v : valid) {
    SCOPED_TRACE(v.what);
    const std::optional<CopyMark> mark = ParseMark(v.text);
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(v.text, MarkText(*mark));
  }
  // A row that did not parse has already ended the test at the ASSERT_TRUE above, so the marks can
  // be dereferenced here unchecked.
  const CopyMark record = *ParseMark(valid[2].text);
  EXPECT_EQ(2, record.version);
  EXPECT_EQ(CopyMark::What::kOneRecord, record.what);
  EXPECT_EQ(12, record.record);
  // The size of the one record copied, whatever its number: 4266, not 12 * 4266.
  EXPECT_EQ(4266, record.ScratchBytes());
  EXPECT_EQ((ScratchHash{0x0123456789abcdefu, 0xfedcba9876543210u}), record.hash);
  EXPECT_EQ(4321u, record.forInode.value_or(0));
  EXPECT_EQ("/c/a/Deter.pee", record.from);
  const CopyMark old = *ParseMark(valid[4].text);
  EXPECT_EQ(1, old.version);
  EXPECT_EQ(4266, old.bytes);
  EXPECT_EQ("/Game.dat", old.into);
}

TEST(CopyMark, ATextThatIsNotExactlyAMarkIsNone) {
  // `whole` has the form of a valid mark, so a row that adds to it or cuts it has just that one
  // fault. `head` stops before the path line, for rows that spoil the path or put a line in front
  // of it.
  const std::string head = "cheatfolio copy 2\nwhole 8532\nhash " + Hash() + "\n";
  const std::string whole = head + "from 10:/Deter.pee\n";
  struct Invalid {
    const char* what;
    std::string text;
  };
  // Each row should break one rule only, with its other parts right, or it could be refused for
  // another reason. The relative path has its true length, 9, and the path with a NUL its true 10;
  // that string is built with an explicit size of 19 because the literal would otherwise end at
  // the NUL. A prefix of 11 for the 10 bytes of "/Deter.pee" takes in the final line break, and
  // one of 9 leaves an "e" before it. Record 9000000000000000 fits in 64 bits, but times 4266
  // bytes it is about 3.8e19, past the largest signed 64-bit offset of about 9.2e18.
  const std::vector<Invalid> invalid = {
      {"nothing", ""},
      {"a version to come", "cheatfolio copy 3\nwhole 1\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"trailing bytes", whole + "x"},
      {"a second line after the last", whole + "from 10:/Deter.pee\n"},
      {"no final line break", whole.substr(0, whole.size() - 1)},
      {"a length prefix too long", head + "from 11:/Deter.pee\n"},
      {"a length prefix too short", head + "from 9:/Deter.pee\n"},
      {"a length prefix of 0", head + "from 0:\n"},
      {"a length prefix past the end", head + "from 99:/Deter.pee\n"},
      {"a negative number", "cheatfolio copy 2\nwhole -1\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"minus zero", "cheatfolio copy 2\nwhole -0\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a leading zero", "cheatfolio copy 2\nwhole 08532\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a plus sign", "cheatfolio copy 2\nwhole +8532\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a number past 64 bits", "cheatfolio copy 2\nwhole 99999999999999999999\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a record whose bytes have no offset",
       "cheatfolio copy 2\nrecord 9000000000000000\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a second kind", "cheatfolio copy 2\nwhole 8532\nrecord 1\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a second hash", head + "hash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"a second inode", head + "for 1\nfor 2\nfrom 10:/Deter.pee\n"},
      {"no hash", "cheatfolio copy 2\nwhole 8532\nfrom 10:/Deter.pee\n"},
      {"a hash in capitals", "cheatfolio copy 2\nwhole 8532\nhash 0123456789ABCDEFFEDCBA9876543210\nfrom 10:/Deter.pee\n"},
      {"a hash too short", "cheatfolio copy 2\nwhole 8532\nhash 0123456789abcdef\nfrom 10:/Deter.pee\n"},
      {"a relative path", head + "from 9:Deter.pee\n"},
      {"a path with a NUL", head + std::string("from 10:/Deter\0pee\n", 19)},
      {"a blank line", "cheatfolio copy 2\n\nwhole 8532\nhash " + Hash() + "\nfrom 10:/Deter.pee\n"},
      {"carriage returns", "cheatfolio copy 2\r\nwhole 8532\r\nhash " + Hash() + "\r\nfrom 10:/Deter.pee\r\n"},
      {"version 1 with a hash", "cheatfolio copy 1\nwhole 1\nhash " + Hash() + "\nfrom 2:/a\ninto 2:/b\n"},
      {"version 1 without into", "cheatfolio copy 1\nwhole 1\nfrom 2:/a\n"},
      {"version 2 with into", whole + "into 2:/b\n"},
  };
  for (const Invalid& v : invalid) {
    SCOPED_TRACE(v.what);
    EXPECT_FALSE(ParseMark(v.text).has_value());
  }
}

}  // namespace
}  // namespace cheatfolio
