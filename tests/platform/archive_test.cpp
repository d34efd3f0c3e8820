/*
 * Checks how a packed archive is opened, searched and read, and how one is written. Opening reads
 * the head, with its version, count and directory, into global state; later calls look names up
 * there and fetch the data from the file. One archive can be open at a time, so the fixture closes
 * it after each test. Ordinary archives come from ArchiveWriter, while damaged or odd ones are put
 * together raw, because the writer refuses duplicates and the raw form can state a count that does
 * not match its entries.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "fixtures/archive_fixture.h"
#include "fixtures/temp_folder.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

using fixtures::RawArchiveFile;
using fixtures::RawEntry;
using fixtures::WriteBytesFile;

// Turns text into member data without a null at the end, so sizes equal the text lengths.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// The loaded member as bytes (and the block freed); empty for null.
std::vector<uint8_t> Load(const char* name) {
  void* block = LoadArchiveMember(name);
  if (block == nullptr) return {};
  // The block does not carry its length, so it is asked for by the same name. The bytes are copied
  // out before the block is freed.
  const uint32_t size = GetArchiveMemberSize(name);
  std::vector<uint8_t> bytes(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  FreeBlock(block);
  return bytes;
}

class ArchiveTest : public ::testing::Test {
 protected:
  // Closing reports success with nothing open too, so tests that closed the archive themselves or
  // never opened one pass here as well.
  void TearDown() override { EXPECT_TRUE(CloseArchive()); }

  // Writes an archive of the members to "test.dat" and opens it.
  void OpenMembers(const std::vector<std::pair<std::string, std::string>>& members,
                   uint32_t version = kArchiveVersion) {
    ArchiveWriter writer;
    writer.SetVersion(version);
    std::string error;
    for (const auto& [name, text] : members) ASSERT_TRUE(writer.Add(name, Bytes(text), &error)) << error;
    ASSERT_TRUE(writer.WriteFile("test.dat", &error)) << error;
    // A failed ASSERT in here leaves only the helper, and the test itself runs on.
    ASSERT_TRUE(OpenArchive("test.dat"));
  }

  // Writes a raw archive to "raw.dat" and opens it.
  void OpenRaw(uint32_t count, const std::vector<RawArchiveEntry>& entries, const std::string& data) {
    // The count is passed separately from the entries, so a test can make the two disagree.
    ASSERT_TRUE(WriteBytesFile("raw.dat", RawArchiveFile(kArchiveVersion, count, entries, Bytes(data))));
    ASSERT_TRUE(OpenArchive("raw.dat"));
  }

  fixtures::TempFolder folder_;
};

TEST_F(ArchiveTest, LoadsMembersByName) {
  OpenMembers({{"SND0001", "sound"}, {"STDOBJ.3D", "object database"}, {"X", "x"}});
  EXPECT_EQ(GetArchiveVersion(), 768u);
  EXPECT_STREQ(gArchivePath, "test.dat");
  EXPECT_EQ(GetArchiveMemberSize("STDOBJ.3D"), 15u);
  EXPECT_EQ(Load("SND0001"), Bytes("sound"));
  EXPECT_EQ(Load("STDOBJ.3D"), Bytes("object database"));
  EXPECT_EQ(Load("X"), Bytes("x"));
  // Names compare whole, not as prefixes.
  EXPECT_EQ(GetArchiveMemberSize("SND000"), 0u);
  // One name is a character shorter than the stored SND0001 and the other a character longer;
  // neither may match.
  EXPECT_EQ(LoadArchiveMember("SND00011"), nullptr);
  EXPECT_EQ(LoadArchiveMember("MISSING"), nullptr);
  EXPECT_EQ(LoadArchiveMember(""), nullptr);
}

TEST_F(ArchiveTest, AnotherVersionOpensAndIsReported) {
  OpenMembers({{"A", "a"}}, 767);
  // The version is reported, not enforced: the archive opens and its members load as usual.
  EXPECT_EQ(GetArchiveVersion(), 767u);
  EXPECT_EQ(Load("A"), Bytes("a"));
}

TEST_F(ArchiveTest, TwelveCharacterNameHasNoNulAndMatchesOnTwelve) {
  OpenMembers({{"ABCDEFGHIJKL", "twelve"}, {"NEXT", "next"}});
  // The name field holds twelve bytes and the comparison stops there, so a longer name with the
  // same first twelve characters matches too. With eleven, the asked name ends where the stored
  // one has an L.
  EXPECT_EQ(Load("ABCDEFGHIJKL"), Bytes("twelve"));
  EXPECT_EQ(Load("ABCDEFGHIJKLMNOP"), Bytes("twelve"));
  EXPECT_EQ(GetArchiveMemberSize("ABCDEFGHIJK"), 0u);
  // The name runs into the stream word without a NUL; the next entry's name is not part of it.
  EXPECT_EQ(Load("NEXT"), Bytes("next"));
}

TEST_F(ArchiveTest, FirstOfTwoEqualNamesWins) {
  // The first entry covers "one" and the second "two!" right behind it, so both size and content
  // tell which was taken.
  OpenRaw(2, {RawEntry("DUP", kArchiveHeadBytes, 3), RawEntry("DUP", kArchiveHeadBytes + 3, 4)},
          "onetwo!");
  EXPECT_EQ(GetArchiveMemberSize("DUP"), 3u);
  EXPECT_EQ(Load("DUP"), Bytes("one"));
}

TEST_F(ArchiveTest, EntriesBeyondTheCountAreNeverFound) {
  // The second entry is physically there and its data is readable, but the count of 1 ends the
  // search before it.
  OpenRaw(1, {RawEntry("SEEN", kArchiveHeadBytes, 2), RawEntry("HIDDEN", kArchiveHeadBytes, 2)},
          "ab");
  EXPECT_EQ(Load("SEEN"), Bytes("ab"));
  EXPECT_EQ(GetArchiveMemberSize("HIDDEN"), 0u);
  EXPECT_EQ(LoadArchiveMember("HIDDEN"), nullptr);
}

TEST_F(ArchiveTest, EmptyDirectoryFindsNothing) {
  // A count of 0 hides even a well-formed entry.
  OpenRaw(0, {RawEntry("SEEN", kArchiveHeadBytes, 2)}, "ab");
  EXPECT_EQ(GetArchiveMemberSize("SEEN"), 0u);
  EXPECT_EQ(LoadArchiveMember("SEEN"), nullptr);
}

TEST_F(ArchiveTest, SecondOpenFailsAndKeepsTheFirst) {
  OpenMembers({{"FIRST", "1"}});
  // Version 700 differs from the first archive's 768, so a replaced head would show in the version
  // as well as in the path.
  ASSERT_TRUE(WriteBytesFile("other.dat", RawArchiveFile(700, 0, {}, {})));
  EXPECT_FALSE(OpenArchive("other.dat"));
  EXPECT_EQ(GetArchiveVersion(), 768u);
  EXPECT_STREQ(gArchivePath, "test.dat");
  EXPECT_EQ(Load("FIRST"), Bytes("1"));
}

TEST_F(ArchiveTest, NothingOpenFindsNothing) {
  EXPECT_EQ(gArchiveDirectory, nullptr);
  EXPECT_TRUE(CloseArchive());
  EXPECT_EQ(GetArchiveVersion(), 0u);
  OpenMembers({{"A", "a"}});
  // Closing clears the directory and the version, and lookups then fail quietly instead of using
  // old entries.
  EXPECT_TRUE(CloseArchive());
  EXPECT_EQ(gArchiveDirectory, nullptr);
  EXPECT_EQ(GetArchiveVersion(), 0u);
  EXPECT_EQ(GetArchiveMemberSize("A"), 0u);
  EXPECT_EQ(LoadArchiveMember("A"), nullptr);
  EXPECT_EQ(OpenArchiveMember("A"), nullptr);
}

TEST_F(ArchiveTest, NumberedNames) {
  OpenMembers({{"PDB000", "zero"}, {"PDB007", "seven"}, {"PDB012", "twelve"}, {"TTM100", "ttm"},
               {"PDB999", "last"}});
  struct Case {
    const char* nameTemplate;
    int32_t number;
    const char* expected;  // null: no block
  } cases[] = {
      {"PDB000", 0, "zero"},   {"PDB000", 7, "seven"}, {"PDB000", 12, "twelve"},
      {"TTM000", 100, "ttm"},  {"PDB000", 999, "last"}, {"PDB000", 1000, nullptr},
      {"PDB000", 1234, nullptr}, {"PDB000", -7, nullptr}, {"PDB", 7, nullptr},
      {"PDB000", 5, nullptr},  // PDB005 is not in the archive
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.nameTemplate) + " " + std::to_string(c.number));
    void* block = LoadNumberedArchiveMember(c.nameTemplate, c.number);
    if (c.expected == nullptr) {
      EXPECT_EQ(block, nullptr);
    } else {
      ASSERT_NE(block, nullptr);
      // Only the text's own bytes are compared, because a loaded member has no null after it.
      EXPECT_EQ(std::memcmp(block, c.expected, std::strlen(c.expected)), 0);
    }
    // This also runs for the null cases, so freeing null must be harmless.
    FreeBlock(block);
  }
}

TEST_F(ArchiveTest, MemberStepsReadInPartsAndCloseOnce) {
  OpenMembers({{"PARTS", "abcdef"}});
  EXPECT_EQ(OpenArchiveMember("NONE"), nullptr);
  ArchiveEntry* entry = OpenArchiveMember("PARTS");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->size, 6u);
  EXPECT_EQ(entry->stream, 0u);
  char part[4] = {};
  // The arguments are item size, then item count, and the result counts whole items: one item of 2
  // bytes returns 1. The next read goes on from there, so four items of 1 byte give "cdef".
  EXPECT_EQ(ReadArchiveMember(part, 2, 1, entry), 1u);
  EXPECT_EQ(std::string(part, 2), "ab");
  EXPECT_EQ(ReadArchiveMember(part, 1, 4, entry), 4u);
  EXPECT_EQ(std::string(part, 4), "cdef");
  EXPECT_TRUE(CloseArchiveMember(entry));
  // The closed entry may still be passed in: a second close answers false and a read gives 0
  // items.
  EXPECT_FALSE(CloseArchiveMember(entry));
  EXPECT_EQ(ReadArchiveMember(part, 1, 1, entry), 0u);
  EXPECT_EQ(ReadArchiveMember(part, 1, 1, nullptr), 0u);
  EXPECT_FALSE(CloseArchiveMember(nullptr));
  // A closed member opens again.
  EXPECT_EQ(Load("PARTS"), Bytes("abcdef"));
}

// Heads that must not open: the archive stays closed and a good one opens afterwards.
TEST_F(ArchiveTest, BadHeadsDoNotOpen) {
  const std::vector<uint8_t> good = RawArchiveFile(kArchiveVersion, 1, {RawEntry("A", kArchiveHeadBytes, 1)}, {'a'});
  std::vector<uint8_t> shortHead = RawArchiveFile(kArchiveVersion, 0, {}, {});
  // An archive without members is just the head, so one byte less makes the head incomplete.
  shortHead.pop_back();
  // The name is 43 letters and a four-character extension, 47 in all. With its null it takes 48
  // bytes, and one character more is refused.
  const std::string path47 = std::string(43, 'p') + ".dat";
  const std::string path48 = std::string(44, 'p') + ".dat";
  ASSERT_TRUE(WriteBytesFile(path47, good));
  ASSERT_TRUE(WriteBytesFile(path48, good));
  ASSERT_TRUE(WriteBytesFile("short.dat", shortHead));
  ASSERT_TRUE(WriteBytesFile("empty.dat", {}));
  // 601 is one above the limit. The next file's count has all bits set and would be -1 if read as
  // signed, so a test of the upper limit alone on a signed value would let it through.
  ASSERT_TRUE(WriteBytesFile("count601.dat", RawArchiveFile(kArchiveVersion, 601, {}, {})));
  ASSERT_TRUE(WriteBytesFile("countneg.dat", RawArchiveFile(kArchiveVersion, 0xffffffffu, {}, {})));
  const char* bad[] = {"missing.dat", "short.dat", "empty.dat", "count601.dat", "countneg.dat",
                       path48.c_str(), nullptr};
  for (const char* path : bad) {
    SCOPED_TRACE(path == nullptr ? "null" : path);
    EXPECT_FALSE(OpenArchive(path));
    // After each refusal nothing may be left half open, or the good archive below could not be
    // opened.
    EXPECT_EQ(gArchiveDirectory, nullptr);
    EXPECT_EQ(GetArchiveVersion(), 0u);
  }
  ASSERT_TRUE(OpenArchive(path47.c_str()));
  EXPECT_EQ(gArchivePath, path47);
  EXPECT_EQ(Load("A"), Bytes("a"));
}

TEST_F(ArchiveTest, FullDirectoryOpens) {
  std::vector<RawArchiveEntry> entries;
  for (int i = 0; i < kArchiveMaxMembers; ++i) {
    entries.push_back(RawEntry(std::string("M").append(std::to_string(i)), kArchiveHeadBytes + uint32_t(i), 1));
  }
  std::vector<uint8_t> data(kArchiveMaxMembers);
  for (int i = 0; i < kArchiveMaxMembers; ++i) data[i] = uint8_t(i);
  ASSERT_TRUE(WriteBytesFile("full.dat", RawArchiveFile(kArchiveVersion, 600, entries, data)));
  ASSERT_TRUE(OpenArchive("full.dat"));
  // Each member is one byte holding its index cut to eight bits, so the last holds 599 - 512 = 87.
  EXPECT_EQ(Load("M599"), std::vector<uint8_t>{uint8_t(599)});
  EXPECT_EQ(Load("M0"), std::vector<uint8_t>{0});
}

// Members that cannot be read whole give null, leave nothing open, and the others still load.
TEST_F(ArchiveTest, UnreadableMembersGiveNull) {
  const uint32_t end = kArchiveHeadBytes + 4;  // the file is the head and "good"'s 4 bytes
  OpenRaw(7,
          {RawEntry("GOOD", kArchiveHeadBytes, 4), RawEntry("EMPTY", kArchiveHeadBytes, 0),
           RawEntry("PASTEND", kArchiveHeadBytes, 5), RawEntry("BEYOND", end, 1),
           RawEntry("WRAPS", 0xfffffff0u, 0x20), RawEntry("HUGE", kArchiveHeadBytes, 0x80000000u),
           RawEntry("ATEND", end - 1, 1)},
          "good");
  // An empty member also loads as null, so by the pointer alone it looks like a missing one.
  EXPECT_EQ(LoadArchiveMember("EMPTY"), nullptr);
  for (const char* name : {"PASTEND", "BEYOND", "WRAPS", "HUGE"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadArchiveMember(name), nullptr);
    EXPECT_EQ(OpenArchiveMember(name), nullptr);
  }
  // The size comes straight from the directory and is not checked against the file, so it can be
  // asked for a member that will not load.
  EXPECT_EQ(GetArchiveMemberSize("HUGE"), 0x80000000u);
  EXPECT_EQ(Load("GOOD"), Bytes("good"));
  // The last byte of the file is still in reach, which fixes the limit from the other side.
  EXPECT_EQ(Load("ATEND"), Bytes("d"));
}

// A member whose file shrank after the directory was read fails at its read, not before.
TEST_F(ArchiveTest, ShortReadGivesNull) {
  OpenMembers({{"LONG", "0123456789"}, {"TAIL", "tail"}});
  // The file on disk now holds four data bytes, while the directory in memory still gives LONG ten
  // bytes and puts TAIL behind them.
  std::vector<uint8_t> file = RawArchiveFile(kArchiveVersion, 0, {}, Bytes("0123"));
  ASSERT_TRUE(WriteBytesFile("test.dat", file));
  EXPECT_EQ(LoadArchiveMember("LONG"), nullptr);
  EXPECT_EQ(Load("TAIL"), std::vector<uint8_t>{});
  // The new file states no members at all, yet LONG loads: the lookup uses the directory read at
  // opening, and the failed loads left nothing behind that blocks it.
  ASSERT_TRUE(WriteBytesFile("test.dat", RawArchiveFile(kArchiveVersion, 0, {}, Bytes("0123456789tail"))));
  EXPECT_EQ(Load("LONG"), Bytes("0123456789"));
}

TEST(ArchiveWriterTest, LaysOutMembersAfterTheHead) {
  ArchiveWriter writer;
  std::string error;
  ASSERT_TRUE(writer.Add("ONE", Bytes("1"), &error));
  ASSERT_TRUE(writer.Add("ABCDEFGHIJKL", Bytes("22"), &error));
  const std::vector<uint8_t> file = writer.Build();
  // Three data bytes follow the full head, which keeps its size however few members there are.
  ASSERT_EQ(file.size(), size_t(kArchiveHeadBytes) + 3);
  EXPECT_EQ(LoadBE32(&file[0]), 768u);
  EXPECT_EQ(LoadBE32(&file[4]), 2u);
  const uint8_t* first = &file[8];
  // Entries are 32 bytes each and start after the version and count words. Within one, the offset
  // is at 16 and the size at 20, high byte first.
  const uint8_t* second = &file[8 + 32];
  // The explicit length of 4 takes the null into the comparison; without it the string would end
  // before it.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first), 4), std::string("ONE\0", 4));
  EXPECT_EQ(LoadBE32(first + 16), uint32_t(kArchiveHeadBytes));
  EXPECT_EQ(LoadBE32(first + 20), 1u);
  // A twelve-character name fills its field, and the zero word after it is the next field, not
  // padding of the name.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second), 12), "ABCDEFGHIJKL");
  EXPECT_EQ(LoadBE32(second + 12), 0u);
  EXPECT_EQ(LoadBE32(second + 16), uint32_t(kArchiveHeadBytes) + 1);
  EXPECT_EQ(LoadBE32(second + 20), 2u);
  // The second member starts one byte into the data, so its second character is at 2.
  EXPECT_EQ(file[kArchiveHeadBytes + 2], '2');
}

TEST(ArchiveWriterTest, RefusesBadNamesDuplicatesAndA601stMember) {
  ArchiveWriter writer;
  std::string error;
  // The refused names are empty, one character too long for the twelve-byte field, or contain a
  // space or tab.
  for (const char* name : {"", "THIRTEENCHARS", "TWO WORDS", "TAB\tNAME"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(writer.Add(name, Bytes("x"), &error));
    EXPECT_FALSE(error.empty());
  }
  ASSERT_TRUE(writer.Add("SAME", Bytes("x"), &error));
  EXPECT_FALSE(writer.Add("SAME", Bytes("y"), &error));
  // Starting at 1 allows for SAME, which is already in: 1 + 599 fills all 600 places. Members
  // without data are accepted.
  for (int i = 1; i < kArchiveMaxMembers; ++i) {
    ASSERT_TRUE(writer.Add(std::string("M").append(std::to_string(i)), {}, &error)) << error;
  }
  EXPECT_FALSE(writer.Add("ONEMORE", {}, &error));
  // The refused names, the duplicate and the extra member have left no trace in the count.
  EXPECT_EQ(writer.MemberCount(), size_t(kArchiveMaxMembers));
}

}  // namespace
