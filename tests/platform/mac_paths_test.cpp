/*
 * Checks the translation of colon-separated paths, the file and folder helpers built around such
 * paths, the replay listing, path splitting and the big-endian stream readers. Tests that touch
 * the disk first build a temporary folder, and relative paths are then looked up inside it without
 * regard to case. The replay listing keeps its position between calls, so a listing that has
 * returned a name must be closed with EndReplayFileListing before another can start.
 */
#include "platform/mac_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(TranslateMacPath, PrefixedPathsBecomeRelativePlatformPaths) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // The TALVOR prefix is dropped, while CDROM stays as a folder name. After that a single colon
  // becomes a backslash and a doubled one becomes a colon plus a backslash. In "a:::b" the first
  // two colons give ":\" and the third gives another "\".
  const Case cases[] = {
      {"TALVOR:TEXT:dbfdead.txt", "TEXT\\dbfdead.txt"},
      {"CDROM:MOVIES:INTRO", "CDROM\\MOVIES\\INTRO"},
      {"TALVOR:Replays:__lastreplay__.rpl", "Replays\\__lastreplay__.rpl"},
      {"TALVOR:MISSIONS:", "MISSIONS\\"},
      {"TALVOR:", ""},
      {"CDROM:", "CDROM\\"},
      {"TALVOR:C::MOVIES:LOGO", "C:\\MOVIES\\LOGO"},  // a doubled colon keeps the drive's root
      {"TALVOR:a:::b", "a:\\\\b"},
      // Only prefixed paths are translated, and the prefixes are case-sensitive.
      {"C::MOVIES:LOGO", "C::MOVIES:LOGO"},
      {"talvor:TEXT:dbfdead.txt", "talvor:TEXT:dbfdead.txt"},
      {"Cdrom:MOVIES:INTRO", "Cdrom:MOVIES:INTRO"},
      {"TALVOR", "TALVOR"},
      {"Textures LRO/SKY.TGA", "Textures LRO/SKY.TGA"},
  };
  for (const Case& c : cases) {
    char out[256];
    // The filler ensures that the terminator seen by the string comparison was written by the
    // call.
    std::memset(out, 'x', sizeof out);
    // Paths without a prefix also return true: they are copied unchanged, not rejected.
    EXPECT_TRUE(TranslateMacPath(out, sizeof out, c.path)) << c.path;
    EXPECT_STREQ(out, c.expected) << c.path;
  }
}

TEST(TranslateMacPath, RefusesAResultThatDoesNotFit) {
  // "CDROM\MOVIES\INTRO" is 18 characters: it needs 19 bytes.
  char out[32];
  std::memset(out, 'x', sizeof out);
  EXPECT_TRUE(TranslateMacPath(out, 19, "CDROM:MOVIES:INTRO"));
  EXPECT_STREQ(out, "CDROM\\MOVIES\\INTRO");

  std::memset(out, 'x', sizeof out);
  // One byte short fails outright instead of truncating, and leaves an empty string.
  EXPECT_FALSE(TranslateMacPath(out, 18, "CDROM:MOVIES:INTRO"));
  EXPECT_EQ(out[0], '\0');
  for (size_t i = 1; i < sizeof out; ++i) ASSERT_EQ(out[i], 'x') << i;  // nothing else written

  std::string longPath = "TALVOR:" + std::string(300, 'a');
  char buffer[256];
  EXPECT_FALSE(TranslateMacPath(buffer, sizeof buffer, longPath.c_str()));
  EXPECT_STREQ(buffer, "");
  // A path without a prefix is held to the same limit: 256 characters need 257 bytes.
  EXPECT_FALSE(TranslateMacPath(buffer, sizeof buffer, std::string(256, 'b').c_str()));
  EXPECT_FALSE(TranslateMacPath(buffer, sizeof buffer, nullptr));
  // With a size of 0 there is no room even for the terminator.
  EXPECT_FALSE(TranslateMacPath(buffer, 0, "TALVOR:x"));
  EXPECT_FALSE(TranslateMacPath(nullptr, 10, "TALVOR:x"));
}

TEST(MacFiles, ExistenceDeletionAndFolders) {
  fixtures::TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("TEXT/Notes.txt", "n"));
  ASSERT_TRUE(temp.WriteFile("Demo", "a file, not a folder"));
  ASSERT_TRUE(temp.MakeFolders("MISSIONS"));
  const fs::path root = temp.path();

  // Both the folder and the file name differ in case from what was written to disk.
  EXPECT_TRUE(FileExists("TALVOR:Text:notes.TXT"));
  EXPECT_TRUE(FileExists("TALVOR:TEXT"));  // folders count
  EXPECT_TRUE(FileExists("text/notes.txt"));  // a platform path as it stands
  EXPECT_FALSE(FileExists("TALVOR:TEXT:other.txt"));
  EXPECT_FALSE(FileExists("talvor:TEXT:notes.txt"));  // used unchanged: no such file
  EXPECT_FALSE(FileExists(nullptr));

  EXPECT_FALSE(FolderExists("demo"));  // a file of that name is no folder
  EXPECT_TRUE(FolderExists("text"));
  EXPECT_FALSE(FolderExists("Replays"));

  EXPECT_TRUE(CreateDataFolder("Replays"));
  EXPECT_TRUE(fs::is_directory(root / "Replays"));
  // This file would vanish if creating an existing folder replaced it.
  ASSERT_TRUE(temp.WriteFile("Replays/keep.rpl", "k"));
  EXPECT_TRUE(CreateDataFolder("Replays"));  // an existing folder stays as it is
  EXPECT_TRUE(fs::exists(root / "Replays" / "keep.rpl"));
  EXPECT_TRUE(CreateDataFolder("Missions"));  // found as MISSIONS
  // This needs a case-sensitive file system; on any other, MISSIONS itself would answer to this
  // name.
  EXPECT_FALSE(fs::exists(root / "Missions"));
  EXPECT_FALSE(CreateDataFolder("Demo"));     // a file stands there
  EXPECT_FALSE(CreateDataFolder(nullptr));

  EXPECT_FALSE(DeleteMacFile("TALVOR:TEXT"));  // folders are not deleted
  EXPECT_TRUE(DeleteMacFile("TALVOR:text:NOTES.txt"));
  EXPECT_FALSE(fs::exists(root / "TEXT" / "Notes.txt"));
  // The file is already gone, so deleting it again reports failure.
  EXPECT_FALSE(DeleteMacFile("TALVOR:text:NOTES.txt"));
  EXPECT_FALSE(DeleteMacFile(nullptr));
}

// Collects names until the listing reports its end, then closes it so that the next call searches
// from the beginning. A smaller nameSize lets a test make some names too long for the buffer.
std::vector<std::string> ListReplays(const char* extension, size_t nameSize = 256) {
  std::vector<std::string> names;
  std::vector<char> name(nameSize);
  while (GetNextReplayFileName(extension, name.data(), nameSize)) names.push_back(name.data());
  EndReplayFileListing();
  return names;
}

TEST(ReplayListing, ListsMatchingFilesSortedAndSkipsFolders) {
  fixtures::TempFolder temp;
  ASSERT_TRUE(temp.MakeFolders("replays/0.rpl"));  // the first match is a folder
  ASSERT_TRUE(temp.WriteFile("replays/b.rpl", "b"));
  ASSERT_TRUE(temp.WriteFile("replays/A.RPL", "a"));
  ASSERT_TRUE(temp.MakeFolders("replays/bb.rpl"));  // a folder among the files
  ASSERT_TRUE(temp.WriteFile("replays/c.rpl", "c"));
  ASSERT_TRUE(temp.WriteFile("replays/notes.txt", "t"));
  ASSERT_TRUE(temp.WriteFile("replays/d.rplx", "d"));
  ASSERT_TRUE(temp.MakeFolders("replays/x.rpl"));

  // The folders named like replays sort first, in the middle and last, so skipping must work at
  // each position. The extension has to match as a whole, which leaves out d.rplx, but its case
  // does not matter.
  EXPECT_EQ(ListReplays("rpl"), (std::vector<std::string>{"A.RPL", "b.rpl", "c.rpl"}));
  EXPECT_EQ(ListReplays("RPL"), (std::vector<std::string>{"A.RPL", "b.rpl", "c.rpl"}));
  EXPECT_EQ(ListReplays("txt"), (std::vector<std::string>{"notes.txt"}));
  EXPECT_TRUE(ListReplays("msn").empty());
}

TEST(ReplayListing, StaysAtItsEndUntilEnded) {
  fixtures::TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("Replays/one.rpl", "1"));
  char name[64];
  ASSERT_TRUE(GetNextReplayFileName("rpl", name, sizeof name));
  EXPECT_STREQ(name, "one.rpl");
  EXPECT_FALSE(GetNextReplayFileName("rpl", name, sizeof name));
  EXPECT_FALSE(GetNextReplayFileName("rpl", name, sizeof name));  // not started again
  EndReplayFileListing();
  // Once closed, the listing begins again and returns the same file.
  ASSERT_TRUE(GetNextReplayFileName("rpl", name, sizeof name));
  EXPECT_STREQ(name, "one.rpl");
  EndReplayFileListing();
}

// A name too long for the buffer is neither cut short nor taken as the end: the search moves on to
// the next file.
TEST(ReplayListing, SkipsANameThatDoesNotFit) {
  fixtures::TempFolder temp;
  ASSERT_TRUE(temp.WriteFile("Replays/a.rpl", "a"));
  ASSERT_TRUE(temp.WriteFile("Replays/b_long_name.rpl", "b"));
  ASSERT_TRUE(temp.WriteFile("Replays/c.rpl", "c"));
  // A name without an extension must not appear in either listing.
  ASSERT_TRUE(temp.WriteFile("Replays/ninechars", "9"));
  // "a.rpl" needs 6 bytes, "b_long_name.rpl" 16.
  EXPECT_EQ(ListReplays("rpl", 6), (std::vector<std::string>{"a.rpl", "c.rpl"}));
  // With 5 bytes even "a.rpl" lacks room for its terminator, so the listing ends without a name.
  EXPECT_TRUE(ListReplays("rpl", 5).empty());
}

// Unlike a listing that has returned a file and then stays at its end, one that never found a file
// keeps no state.
TEST(ReplayListing, AFailedStartLeavesNothingOpen) {
  fixtures::TempFolder temp;
  char name[64];
  EXPECT_FALSE(GetNextReplayFileName("rpl", name, sizeof name));  // no folder
  ASSERT_TRUE(temp.MakeFolders("Replays/folder.rpl"));
  EXPECT_FALSE(GetNextReplayFileName("rpl", name, sizeof name));  // nothing but a folder
  // The array was not initialised here, so the empty string comes from the failed call.
  EXPECT_STREQ(name, "");
  // Without EndReplayFileListing the next call starts afresh and sees the new file.
  ASSERT_TRUE(temp.WriteFile("Replays/late.rpl", "l"));
  ASSERT_TRUE(GetNextReplayFileName("rpl", name, sizeof name));
  EXPECT_STREQ(name, "late.rpl");
  EndReplayFileListing();
}

TEST(SplitFolderAndName, SplitsAtTheLastSeparator) {
  struct Case {
    const char* path;
    bool split;
    const char* name;
    const char* folder;
  };
  // The last separator of either kind decides, even when both are mixed. The folder keeps its
  // separator, so folder plus name gives the path again. Without a separator the call returns
  // false and both parts are empty: "first.msn" is not handed back as a name.
  const Case cases[] = {
      {"MISSIONS\\first.msn", true, "first.msn", "MISSIONS\\"},
      {"C:\\games\\veska\\MISSIONS\\first.msn", true, "first.msn", "C:\\games\\veska\\MISSIONS\\"},
      {"/home/pilot/Missions/a.msn", true, "a.msn", "/home/pilot/Missions/"},
      {"a\\b/c", true, "c", "a\\b/"},
      {"a/b\\c", true, "c", "a/b\\"},
      {"MISSIONS\\", true, "", "MISSIONS\\"},
      {"first.msn", false, "", ""},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    char name[64], folder[64];
    std::memset(name, 'x', sizeof name);
    std::memset(folder, 'x', sizeof folder);
    EXPECT_EQ(SplitFolderAndName(c.path, name, sizeof name, folder, sizeof folder), c.split) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
  }
}

TEST(SplitFolderAndName, RefusesPartsThatDoNotFit) {
  char name[8], folder[8];
  // "abcdefg\" is 8 characters: it needs 9 bytes.
  EXPECT_FALSE(SplitFolderAndName("abcdefg\\x", name, sizeof name, folder, sizeof folder));
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(folder, "");
  // Here the folder fits and the 8-character name does not, yet both parts are cleared.
  EXPECT_FALSE(SplitFolderAndName("d\\12345678", name, sizeof name, folder, sizeof folder));
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(folder, "");
  // Both parts have 7 characters and fill their 8 bytes exactly with the terminator.
  EXPECT_TRUE(SplitFolderAndName("abcdef\\1234567", name, sizeof name, folder, sizeof folder));
  EXPECT_STREQ(name, "1234567");
  EXPECT_STREQ(folder, "abcdef\\");
}

// Returns a temporary stream holding the bytes, or null if none could be opened. The caller closes
// it, which also removes the file.
std::FILE* StreamOf(const std::vector<uint8_t>& bytes) {
  std::FILE* stream = std::tmpfile();
  if (stream == nullptr) return nullptr;
  // An empty vector may have a null data pointer, so the write is skipped.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  // Reading after writing on one stream needs a reposition in between, and the readers must start
  // at the first byte.
  std::rewind(stream);
  return stream;
}

TEST(BigEndianReaders, ReadValuesInOrder) {
  // The 11 bytes split into 4, 2, 1 and 4, so each reader must stop right after its own value. The
  // first four give 3 * 256 = 768.
  std::FILE* stream = StreamOf({0x00, 0x00, 0x03, 0x00, 0x80, 0x01, 0xFE, 0x12, 0x34, 0x56, 0x78});
  ASSERT_NE(stream, nullptr);
  uint32_t longValue = 0;
  uint16_t shortValue = 0;
  uint8_t byte = 0;
  ASSERT_TRUE(ReadBigEndianLong(stream, &longValue));
  EXPECT_EQ(longValue, 768u);
  ASSERT_TRUE(ReadBigEndianShort(stream, &shortValue));
  // The top bit is set, so the value must stay unsigned: 32769, not a negative number.
  EXPECT_EQ(shortValue, 0x8001);
  ASSERT_TRUE(ReadFileByte(stream, &byte));
  EXPECT_EQ(byte, 0xFE);
  ASSERT_TRUE(ReadBigEndianLong(stream, &longValue));
  EXPECT_EQ(longValue, 0x12345678u);
  EXPECT_FALSE(ReadFileByte(stream, &byte));  // at the end
  std::fclose(stream);
}

TEST(BigEndianReaders, ShortReadsAndMissingArgumentsFail) {
  uint32_t longValue = 0;
  uint16_t shortValue = 0;
  uint8_t byte = 0;

  // Each of the first three streams is one byte short of its reader's need: 3 of 4, 1 of 2 and 0
  // of 1.
  std::FILE* stream = StreamOf({0x01, 0x02, 0x03});
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadBigEndianLong(stream, &longValue));
  std::fclose(stream);

  stream = StreamOf({0x01});
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadBigEndianShort(stream, &shortValue));
  std::fclose(stream);

  stream = StreamOf({});
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadFileByte(stream, &byte));
  std::fclose(stream);

  // There are enough bytes for any of the readers, so only the null destination can make them
  // fail.
  stream = StreamOf({0x01, 0x02, 0x03, 0x04});
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadBigEndianLong(stream, nullptr));
  EXPECT_FALSE(ReadBigEndianShort(stream, nullptr));
  EXPECT_FALSE(ReadFileByte(stream, nullptr));
  std::fclose(stream);
  EXPECT_FALSE(ReadBigEndianLong(nullptr, &longValue));
  EXPECT_FALSE(ReadBigEndianShort(nullptr, &shortValue));
  EXPECT_FALSE(ReadFileByte(nullptr, &byte));
}

}  // namespace
