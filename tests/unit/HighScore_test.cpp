// The high-score table: its order, and "hiscore.dat" as it is written and
// read (damaged files are read only as far as they hold whole entries).
#define TESS_CORPUS_REPLAY 1

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CorpusReplay_fixture.h"
#include "../../fuzz/HighScore_fuzz.cpp"
#include "MemoryCheck_fixture.h"

namespace {

// Copies the encoder's buffer and gives it back to MemoryManager, since a block still held would
// fail the fixture's check in TearDown.
std::vector<uint8_t> Encoded() {
  int32_t size = 0;
  uint8_t* data = HighScore_Encode(&size);
  std::vector<uint8_t> bytes(data, data + size);
  MemoryManager::Free(data);
  return bytes;
}

// Lowest byte first: 7 becomes 07 00 00 00.
void PutU32(std::vector<uint8_t>* bytes, uint32_t value) {
  for (int i = 0; i < 4; i++) bytes->push_back(uint8_t(value >> (8 * i)));
}

// An entry as the file holds it.
void PutEntry(std::vector<uint8_t>* bytes, const std::string& name, int32_t score) {
  // The length counts the name's bytes without padding. The padding is measured on the whole
  // vector, which works because the header is 8 bytes and each entry ends on a multiple of 4.
  // "fives" takes 4 + 5 + 3 pad + 4 = 16 bytes.
  PutU32(bytes, uint32_t(name.size()));
  bytes->insert(bytes->end(), name.begin(), name.end());
  while (bytes->size() % 4 != 0) bytes->push_back(0xF0);
  PutU32(bytes, uint32_t(score));
}

// Builds a file image to compare with or to damage. The second header word is the size of the
// whole file, header included, so it stays 0 until the entries are in.
std::vector<uint8_t> File(const std::vector<std::pair<std::string, int32_t>>& entries) {
  std::vector<uint8_t> bytes = {'H', 'I', 'S', 'C', 0, 0, 0, 0};
  for (const auto& [name, score] : entries) PutEntry(&bytes, name, score);
  const uint32_t size = uint32_t(bytes.size());
  std::memcpy(bytes.data() + 4, &size, 4);
  return bytes;
}

// Puts the whole table in one line, best place first. A null name shows as "(none)", which keeps
// it apart from an empty one.
std::string Table() {
  std::string text;
  for (int32_t place = 1; place <= kHighScoreEntries; place++) {
    const char* name = HighScore_Name(place);
    text += std::string(name != nullptr ? name : "(none)") + "=" + std::to_string(HighScore_Value(place)) + " ";
  }
  return text;
}

class HighScoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mark comes before the first table call, so that names allocated by Clear are also
    // checked for in TearDown.
    m_mark = MemoryManager::Mark();
    HighScore_Clear();
    HighScore_LoadBytes(nullptr, 0);  // clears the changed flag
  }
  void TearDown() override {
    HighScore_Free();
    EXPECT_EQ(memory_check::BlocksLeftSince(m_mark), "");
  }
  MemoryMark m_mark{};
};

TEST_F(HighScoreTest, ScoresGoInBestFirstAndEqualScoresBelow) {
  std::string cleared;
  for (int i = 0; i < 10; i++) cleared += "<nobody>=0 ";
  EXPECT_EQ(Table(), cleared);
  HighScore_Add("nothing", 0);  // not greater than any 0
  EXPECT_FALSE(HighScore_Changed());
  HighScore_Add("a", 100);
  HighScore_Add("b", 300);
  HighScore_Add("c", 200);
  EXPECT_TRUE(HighScore_Changed());
  HighScore_Add("tie", 200);
  HighScore_Add(nullptr, 150);
  EXPECT_EQ(Table(), "b=300 c=200 tie=200 (none)=150 a=100 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 ");
  // Places run from 1 to 10; outside them there is no name and the score is 0.
  EXPECT_EQ(HighScore_Name(0), nullptr);
  EXPECT_EQ(HighScore_Value(11), 0);
  // Each score beats the one before and goes in at the top, so the ten push out all older entries
  // and 1000 ends up last.
  for (int i = 0; i < 10; i++) HighScore_Add("top", 1000 + i);
  HighScore_Add("low", 999);  // lower than all ten: nothing changes
  EXPECT_EQ(HighScore_Value(10), 1000);
}

TEST_F(HighScoreTest, ClearingUsesTheNobodyTextAndDoesNotMarkAChange) {
  HighScore_Add("a", 5);
  // Lowers the flag that Add raised, so the check below sees only what Clear does.
  HighScore_LoadBytes(nullptr, 0);
  g_HighScoreDisplay.stringsSet = true;  // highscore_set_strings with no nobody text
  HighScore_Clear();
  EXPECT_FALSE(HighScore_Changed());
  EXPECT_STREQ(HighScore_Name(1), "");
  EXPECT_EQ(HighScore_Value(1), 0);
}

TEST_F(HighScoreTest, TheDefaultTableIs168BytesAndNamesArePaddedWithF0) {
  // 8 header bytes and ten entries of 4 + 8 + 4 bytes make 168.
  std::vector<uint8_t> want = File(std::vector<std::pair<std::string, int32_t>>(10, {"<nobody>", 0}));
  ASSERT_EQ(want.size(), 168u);
  EXPECT_EQ(Encoded(), want);

  HighScore_Add("fives", 7);
  HighScore_Add("eightchr", 9);
  const std::vector<uint8_t> bytes = Encoded();
  // Two default entries dropped off the end and both new ones also take 16 bytes, so the size is
  // 168 again.
  ASSERT_EQ(bytes.size(), 8u + 12u + 16u + 16u * 8u + 4u);  // 8 characters: no pad bytes
  const uint8_t fives[] = {5, 0, 0, 0, 'f', 'i', 'v', 'e', 's', 0xF0, 0xF0, 0xF0, 7, 0, 0, 0};
  // The second entry starts at 24: 8 for the header and 16 for "eightchr", which has the higher
  // score.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 24, bytes.begin() + 40), std::vector<uint8_t>(fives, fives + 16));
  // Read back, the table is the same.
  HighScore_Clear();
  HighScore_LoadBytes(bytes.data(), bytes.size());
  EXPECT_EQ(Table(), "eightchr=9 fives=7 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 "
                     "<nobody>=0 <nobody>=0 ");
}

TEST_F(HighScoreTest, EveryAddedScoreReadsBackLongNamesCutAtACharacter) {
  struct Case {
    std::string name;
    size_t kept;  // bytes of the name the table keeps
  };
  const std::string a255(255, 'a');
  // A name keeps at most 256 bytes, and a cut never splits a UTF-8 character. 255 letters and a
  // two-byte one make 257 bytes, so the whole last character goes and 255 stay.
  const Case cases[] = {
      {std::string(256, 'b'), 256},
      {std::string(300, 'c'), 256},
      {a255 + "\xC3\xA9", 255},                       // a two-byte letter across 256
      {std::string(254, 'd') + "\xE2\x82\xAC", 254},  // a three-byte one
      {std::string(253, 'e') + "\xF0\x9F\x98\x80", 253},
      {std::string(252, 'f') + "\xF0\x9F\x98\x80", 256},  // fits whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    HighScore_Clear();
    HighScore_Add(c.name.c_str(), 50);
    HighScore_Add("", 40);       // an empty name keeps its score
    HighScore_Add(nullptr, 30);  // so does no name
    const std::vector<uint8_t> bytes = Encoded();
    HighScore_Clear();
    HighScore_LoadBytes(bytes.data(), bytes.size());
    ASSERT_NE(HighScore_Name(1), nullptr);
    EXPECT_EQ(std::string(HighScore_Name(1)), c.name.substr(0, c.kept));
    EXPECT_EQ(HighScore_Value(1), 50);
    EXPECT_EQ(HighScore_Value(2), 40);
    EXPECT_EQ(HighScore_Value(3), 30);
    EXPECT_EQ(HighScore_Value(4), 0);
  }
}

TEST_F(HighScoreTest, DamagedFilesAreReadOnlyAsFarAsTheyHoldWholeEntries) {
  // Offsets used below: the header ends at 8, "one" fills 8 to 19, "two" 20 to 31 and "three" 32
  // to 47.
  const std::vector<uint8_t> good = File({{"one", 1}, {"two", 2}, {"three", 3}, {"four", 4}, {"", 0}, {"", 0},
                                          {"", 0}, {"", 0}, {"", 0}, {"", 0}});
  const std::string before = Table();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string table;
  };
  std::vector<uint8_t> foreign = good;
  foreign[3] = 'X';
  std::vector<uint8_t> tooLong = good;
  tooLong[4] = 0xFF;  // recorded length past the file's end
  // The file (and its recorded length) ends in the third entry's score.
  const uint32_t cutLength = 8 + 12 + 12 + 4 + 8 + 2;
  // 46 bytes leave two of the four score bytes of "three".
  std::vector<uint8_t> cut(good.begin(), good.begin() + cutLength);
  std::memcpy(cut.data() + 4, &cutLength, 4);
  // A recorded length below the header's own is no reason to read outside.
  std::vector<uint8_t> lengthZero = good;
  // 30 bytes hold "one" whole and "two" up to the middle of its score. "one" must still be read
  // although the recorded length is 0.
  lengthZero.resize(30);
  std::memset(lengthZero.data() + 4, 0, 4);
  std::vector<uint8_t> longName = good;
  longName[20] = 0x01;  // second name length 257
  longName[21] = 0x01;
  std::vector<uint8_t> hugeName = good;
  hugeName[20] = 200;  // second name length past the end
  const std::string nobodies = "<nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 <nobody>=0 ";
  // A file refused by its header leaves the table as it was. Otherwise the entries before the
  // damage are kept, the damaged one becomes a place with no name and score 0, and the places
  // after it keep what the table held.
  const Case cases[] = {
      {"foreign", foreign, before},
      {"length past the end", tooLong, before},
      {"short", std::vector<uint8_t>(good.begin(), good.begin() + 6), before},
      {"cut in an entry", cut, "one=1 two=2 (none)=0 <nobody>=0 " + nobodies},
      {"recorded length 0", lengthZero, "one=1 (none)=0 <nobody>=0 <nobody>=0 " + nobodies},
      {"name over 256", longName, "one=1 (none)=0 <nobody>=0 <nobody>=0 " + nobodies},
      {"name past the end", hugeName, "one=1 (none)=0 <nobody>=0 <nobody>=0 " + nobodies},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HighScore_Clear();
    // Raises the changed flag, which must be down after the load even when the file is refused.
    HighScore_Add("x", 1);
    HighScore_Clear();
    HighScore_LoadBytes(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(Table(), c.table);
    EXPECT_FALSE(HighScore_Changed());
  }
}

TEST_F(HighScoreTest, EveryCorpusFileLoadsOrIsRefused) {
  // The result must be above 0, so that a run without inputs does not pass.
  EXPECT_GT(corpus_replay::ForEachInput("HighScore", HighScore_FuzzOne), 0);
}

}  // namespace
