#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "host/file_test_hooks.h"
#include "host/host.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    ASSERT_TRUE(temp.WriteFile("TEXT/Strings.txt", "lines"));
    ASSERT_TRUE(temp.MakeFolders("Missions"));
    ASSERT_TRUE(temp.MakeFolders("Data"));
    ASSERT_TRUE(temp.MakeFolders("data"));
  }
  fixtures::TempFolder temp;
};

TEST_F(FilesTest, ResolvesEachComponentWithoutRegardToCase) {
  struct Case {
    const char* path;
    const char* resolved;
  };
  const Case cases[] = {
      {"text/strings.txt", "TEXT/Strings.txt"},
      {"TEXT\\STRINGS.TXT", "TEXT/Strings.txt"},
      {"Text\\\\strings.TXT", "TEXT/Strings.txt"},
      {"./text/strings.txt", "./TEXT/Strings.txt"},
      {"text/new.txt", "TEXT/new.txt"},                // a new file in an existing folder
      {"nothere/TEXT/strings.txt", "nothere/TEXT/strings.txt"},  // nothing below a missing folder
      {"text/strings.txt/deeper", "TEXT/Strings.txt/deeper"},
      {"data", "data"},                                // an exact spelling wins
      {"Data", "Data"},
      {"DATA", "Data"},                                // else the first folded match in byte order
      {"MISSIONS/", "Missions"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::ResolvePath(c.path), c.resolved) << c.path;
  }
}

TEST_F(FilesTest, ResolvesAbsolutePaths) {
  EXPECT_EQ(host::ResolvePath(temp.path() + "/text\\STRINGS.txt"), temp.path() + "/TEXT/Strings.txt");
  EXPECT_EQ(host::ResolvePath("/"), "/");
}

TEST_F(FilesTest, CreatesNewFilesInsideExistingFoldersOfOtherCase) {
  std::FILE* file = host::OpenFile("text/new.txt", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("fresh", file);
  std::fclose(file);
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "TEXT" / "new.txt"), "fresh");
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "text"));

  // Writing a file that exists in another case replaces it rather than adding a second one.
  file = host::OpenFile("TEXT/STRINGS.TXT", "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("replaced", file);
  std::fclose(file);
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "TEXT" / "Strings.txt"), "replaced");
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "TEXT" / "STRINGS.TXT"));

  EXPECT_EQ(host::OpenFile("nothere/x.txt", "wb"), nullptr);
  EXPECT_EQ(host::OpenFile("text/missing.txt", "rb"), nullptr);
}

TEST_F(FilesTest, FoldersAndDeletion) {
  EXPECT_TRUE(host::PathExists("text/strings.txt"));
  EXPECT_TRUE(host::PathExists("text"));
  EXPECT_FALSE(host::PathExists("text/none.txt"));
  EXPECT_TRUE(host::IsFolder("TEXT"));
  EXPECT_FALSE(host::IsFolder("text/strings.txt"));
  EXPECT_FALSE(host::IsFolder("none"));

  EXPECT_TRUE(host::MakeFolder("missions/Sub"));
  EXPECT_TRUE(fs::is_directory(fs::path(temp.path()) / "Missions" / "Sub"));
  EXPECT_TRUE(host::MakeFolder("MISSIONS"));  // exists already
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "MISSIONS"));
  EXPECT_FALSE(host::MakeFolder("text/strings.txt"));  // a file stands there
  EXPECT_FALSE(host::MakeFolder("none/deeper"));       // one level at a time

  EXPECT_FALSE(host::DeleteFile("missions"));  // files only
  EXPECT_TRUE(fs::is_directory(fs::path(temp.path()) / "Missions"));
  EXPECT_TRUE(host::DeleteFile("text/STRINGS.txt"));
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "TEXT" / "Strings.txt"));
  EXPECT_FALSE(host::DeleteFile("text/strings.txt"));
}

TEST_F(FilesTest, ListsFoldersSortedWithoutRegardToCase) {
  ASSERT_TRUE(temp.WriteFile("Replays/beta.rpl", "b"));
  ASSERT_TRUE(temp.WriteFile("Replays/Alpha.rpl", "a"));
  ASSERT_TRUE(temp.WriteFile("Replays/Delta.txt", "d"));
  ASSERT_TRUE(temp.MakeFolders("Replays/gamma"));
  ASSERT_TRUE(temp.MakeFolders("Replays/Charlie"));

  std::vector<host::FolderEntry> entries;
  ASSERT_TRUE(host::ListFolder("REPLAYS", &entries));
  std::vector<std::string> names;
  std::vector<bool> folders;
  for (const host::FolderEntry& entry : entries) {
    names.push_back(entry.name);
    folders.push_back(entry.isFolder);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha.rpl", "beta.rpl", "Charlie", "Delta.txt", "gamma"}));
  EXPECT_EQ(folders, (std::vector<bool>{false, false, true, false, true}));

  EXPECT_FALSE(host::ListFolder("nothere", &entries));
  EXPECT_TRUE(entries.empty());
  EXPECT_FALSE(host::ListFolder("text/strings.txt", &entries));
}

TEST_F(FilesTest, RenameReplacesAnExistingFile) {
  ASSERT_TRUE(temp.WriteFile("Settings.dat", "old"));
  ASSERT_TRUE(temp.WriteFile("settings.tmp", "new"));
  EXPECT_TRUE(host::RenameFile("SETTINGS.TMP", "settings.DAT"));
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "Settings.dat"), "new");
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "settings.tmp"));
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "settings.DAT"));

  EXPECT_TRUE(host::RenameFile("settings.dat", "missions/moved.dat"));
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "Missions" / "moved.dat"), "new");
  EXPECT_FALSE(host::RenameFile("none.dat", "other.dat"));
}

TEST_F(FilesTest, ReadsWholeFiles) {
  std::string big(40000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  ASSERT_TRUE(temp.WriteFile("TEXT/big.bin", big));
  ASSERT_TRUE(temp.WriteFile("TEXT/empty.bin", ""));

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::ReadWholeFile("text/BIG.bin", &bytes));
  EXPECT_EQ(AsText(bytes), big);
  ASSERT_TRUE(host::ReadWholeFile("text/empty.bin", &bytes));
  EXPECT_TRUE(bytes.empty());

  bytes.assign(3, 1);
  EXPECT_FALSE(host::ReadWholeFile("text/none.bin", &bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(host::ReadWholeFile("text", &bytes));

  // A limit stops the read there.
  ASSERT_TRUE(host::ReadWholeFile("text/big.bin", &bytes, 101));
  EXPECT_EQ(AsText(bytes), big.substr(0, 101));
  // Only a regular file is read: a device or a FIFO without a writer is refused at once.
  fs::create_symlink("/dev/zero", fs::path(temp.path()) / "endless");
  EXPECT_FALSE(host::ReadWholeFile("endless", &bytes, 13813));
  ASSERT_EQ(mkfifo((fs::path(temp.path()) / "pipe").c_str(), 0644), 0);
  EXPECT_FALSE(host::ReadWholeFile("pipe", &bytes));
  EXPECT_TRUE(bytes.empty());
}

// A file put aside takes the first free name; nothing already there is replaced.
TEST_F(FilesTest, KeepFileAsideNeverReplacesAnEarlierCopy) {
  std::string kept;
  for (const char* expected : {"a.cfg.old", "a.cfg.old.2", "a.cfg.old.3"}) {
    ASSERT_TRUE(temp.WriteFile("a.cfg", expected));
    ASSERT_TRUE(host::KeepFileAside("A.CFG", ".old", &kept));
    EXPECT_EQ(kept, std::string(expected));
    EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "a.cfg"));
  }
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "a.cfg.old"), "a.cfg.old");
  EXPECT_EQ(Slurp(fs::path(temp.path()) / "a.cfg.old.3"), "a.cfg.old.3");
  EXPECT_FALSE(host::KeepFileAside("missing.cfg", ".old", &kept));
}

// The game folder's lock is held by one open file at a time: another opening (as by a second
// copy of the game) finds it held until the first lets it go.
TEST_F(FilesTest, TheGameFolderLockIsHeldByOneCopy) {
  ASSERT_EQ(host::LockGameFolder("game.lock"), host::GameFolderLock::Locked);
  EXPECT_EQ(host::LockGameFolder("game.lock"), host::GameFolderLock::Locked);  // held already
  const int other = ::open("game.lock", O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  host::UnlockGameFolder();
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(host::LockGameFolder("game.lock"), host::GameFolderLock::HeldElsewhere);
  ::close(other);
  EXPECT_EQ(host::LockGameFolder("game.lock"), host::GameFolderLock::Locked);
  host::UnlockGameFolder();
}

// A save stopped or failing at any step leaves the old file or the new one, whole: a failure
// also removes its temporary, a program killed there leaves it for the next start to remove.
TEST_F(FilesTest, ReplaceFileLeavesTheOldOrTheNewFileAtEveryStep) {
  using host::ReplaceStep;
  ASSERT_TRUE(temp.MakeFolders("Saves"));
  const fs::path target = fs::path(temp.path()) / "Saves" / "Save.bin";
  const fs::path temporary = fs::path(temp.path()) / "Saves" / "Save.bin.tmp";
  const std::string oldText = "the old file", newText = "the new file, longer";
  const std::vector<uint8_t> newBytes(newText.begin(), newText.end());
  struct Case { ReplaceStep step; bool replaced; };
  const Case cases[] = {{ReplaceStep::Open, false},  {ReplaceStep::Write, false},
                        {ReplaceStep::Sync, false},  {ReplaceStep::Close, false},
                        {ReplaceStep::Rename, false}, {ReplaceStep::SyncFolder, true}};
  for (const Case& c : cases) {
    for (const bool killed : {false, true}) {
      SCOPED_TRACE(std::to_string(int(c.step)) + (killed ? " killed" : " failing"));
      fs::remove(temporary);
      ASSERT_TRUE(temp.WriteFile("Saves/Save.bin", oldText));
      host::SetReplaceFileFaultForTest(c.step, killed);
      EXPECT_FALSE(host::ReplaceFile("saves/save.bin", ".tmp", newBytes));
      host::SetReplaceFileFaultForTest(ReplaceStep::None, false);
      EXPECT_EQ(Slurp(target), c.replaced ? newText : oldText);
      // A killed save may leave its temporary (never in place of the file); a failed one not.
      const bool leftover = killed && c.step != ReplaceStep::Open && !c.replaced;
      EXPECT_EQ(fs::exists(temporary), leftover);
    }
  }
  fs::remove(temporary);
  EXPECT_TRUE(host::ReplaceFile("saves/save.bin", ".tmp", newBytes));
  EXPECT_EQ(Slurp(target), newText);
  EXPECT_FALSE(fs::exists(temporary));
  // No folder for it: nothing made.
  EXPECT_FALSE(host::ReplaceFile("Nowhere/save.bin", ".tmp", newBytes));
  EXPECT_FALSE(fs::exists(fs::path(temp.path()) / "Nowhere"));
}

TEST_F(FilesTest, FindsResourcesByIdAndByName) {
  ASSERT_TRUE(temp.WriteFile("resources/Bitmap/1032.BMP", "fallback picture"));
  ASSERT_TRUE(temp.WriteFile("resources/Bitmap/10320.bmp", "another picture"));
  ASSERT_TRUE(temp.MakeFolders("resources/Bitmap/7.a"));
  ASSERT_TRUE(temp.WriteFile("resources/Bitmap/7.bmp", "seven"));
  ASSERT_TRUE(temp.MakeFolders("resources/Bitmap/8.bmp"));
  ASSERT_TRUE(temp.WriteFile("resources/WAVE/1029", "beep"));
  ASSERT_TRUE(temp.WriteFile("resources/ICON/talvor_icon.png", "icon"));
  ASSERT_TRUE(temp.WriteFile("resources/CURSOR/Arrow.a", "folded"));
  ASSERT_TRUE(temp.WriteFile("resources/CURSOR/ARROW.b", "exact"));

  struct Case {
    const char* type;
    uint32_t id;
    bool found;
    const char* bytes;
  };
  const Case byId[] = {
      {"BITMAP", 1032, true, "fallback picture"},
      {"BITMAP", 10320, true, "another picture"},
      {"BITMAP", 103, false, ""},  // a stem is matched whole
      {"BITMAP", 7, true, "seven"},  // a folder of the same stem is passed over
      {"BITMAP", 8, false, ""},      // folders are not resources
      {"WAVE", 1029, true, "beep"},
      {"PALETTE", 1032, false, ""},
      {"../resources/BITMAP", 1032, false, ""},
  };
  std::vector<uint8_t> bytes;
  for (const Case& c : byId) {
    EXPECT_EQ(host::LoadResource(c.type, c.id, &bytes), c.found) << c.type << " " << c.id;
    EXPECT_EQ(AsText(bytes), c.bytes) << c.type << " " << c.id;
  }

  ASSERT_TRUE(host::LoadNamedResource("ICON", "TALVOR_ICON", &bytes));
  EXPECT_EQ(AsText(bytes), "icon");
  ASSERT_TRUE(host::LoadNamedResource("CURSOR", "ARROW", &bytes));
  EXPECT_EQ(AsText(bytes), "exact");
  ASSERT_TRUE(host::LoadNamedResource("CURSOR", "arrow", &bytes));
  EXPECT_EQ(AsText(bytes), "folded");
  EXPECT_FALSE(host::LoadNamedResource("ICON", "../ICON/talvor_icon", &bytes));
  EXPECT_FALSE(host::LoadNamedResource("ICON", "", &bytes));
  EXPECT_FALSE(host::LoadNamedResource("ICON", nullptr, &bytes));
}

// A folder's files are looked up through an index of it: a file added or removed after a load
// is seen by the next one, as is another folder made in its place. The folder's time is set back
// so that its index is kept between loads (a folder changed a moment ago is listed again).
TEST_F(FilesTest, SeesResourcesAddedAndRemovedBetweenLoads) {
  ASSERT_TRUE(temp.WriteFile("Resources/BITMAP/1.bmp", "one"));
  const fs::path folder = fs::path(temp.path()) / "Resources" / "BITMAP";
  const auto settle = [&] {
    fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  settle();
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(host::LoadResource("BITMAP", 1, &bytes));
  EXPECT_FALSE(host::LoadResource("BITMAP", 2, &bytes));

  ASSERT_TRUE(temp.WriteFile("Resources/BITMAP/2.bmp", "two"));
  ASSERT_TRUE(host::LoadResource("BITMAP", 2, &bytes));
  EXPECT_EQ(AsText(bytes), "two");

  settle();
  ASSERT_TRUE(host::LoadResource("BITMAP", 1, &bytes));
  ASSERT_TRUE(host::DeleteFile("Resources/BITMAP/1.bmp"));
  EXPECT_FALSE(host::LoadResource("BITMAP", 1, &bytes));
  EXPECT_TRUE(bytes.empty());

  settle();
  ASSERT_TRUE(host::LoadResource("BITMAP", 2, &bytes));
  fs::rename(folder, fs::path(temp.path()) / "Resources" / "old");
  ASSERT_TRUE(temp.WriteFile("Resources/BITMAP/1.bmp", "new one"));
  settle();
  ASSERT_TRUE(host::LoadResource("BITMAP", 1, &bytes));
  EXPECT_EQ(AsText(bytes), "new one");
  EXPECT_FALSE(host::LoadResource("BITMAP", 2, &bytes));
}

}  // namespace
