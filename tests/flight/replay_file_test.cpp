/*
 * Tests that save replays to a scratch folder, read them back through three separate readers for
 * the record, the unit table and the text, and check the stored bytes against fixed offsets.
 * Helpers build a filled record and table from seeded random numbers, so one seed gives the same
 * data again and a different seed makes leftover data visible. A result of 1 means success and 0
 * means refusal. The failure tests damage or block files on disk, then check what the caller's
 * memory and the old replay look like afterwards.
 */
#include "flight/replay_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "host/file_test_hooks.h"
#include "host/host.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

namespace {

// A record with every byte set and the fields that name data in range, as a flight leaves it.
std::unique_ptr<FlightRecord> FlownRecord(uint32_t seed) {
  // Random bytes go in first and the fields that must be in range are set over them; the other
  // order would wipe them. Tests use different seeds for the record written and the record read
  // into, so a field the reader skips can't match by luck.
  auto r = std::make_unique<FlightRecord>();
  auto* bytes = reinterpret_cast<uint8_t*>(r.get());
  LibrarySeedRandom(seed);
  for (size_t i = 0; i < sizeof(FlightRecord); ++i) bytes[i] = uint8_t(LibraryRandom());
  r->version = kFlightRecordVersion;
  std::strcpy(r->callsign, "Talvor One");
  // Random bytes may hold no zero at all, so each name is ended by hand after at most seven
  // characters.
  for (auto& name : r->names) name[7] = '\0';
  r->missionType = 4;
  r->missionNumber = 17;
  r->unitNumber = 0;
  r->squadron = 5;
  // The first log frame is fixed because StoredBytes checks its four bytes in the file.
  r->log[0] = ControlFrame{3, 0, -1, 2};
  return r;
}

// A table with a few units in use; the run-time words are set as a running flight sets them.
std::unique_ptr<UnitTable> StartTable() {
  auto t = std::make_unique<UnitTable>();
  t->hour = 14;
  t->minute = 35;
  t->skyFlag = 1;
  t->visibility = 2;
  // Reseeding here makes two calls return equal tables, which ReplayWithoutUnitTable relies on for
  // its expected values.
  LibrarySeedRandom(99);
  for (int i = 0; i < 3; ++i) {
    UnitRecord& u = t->units[i];
    u.kind = MakeKindCode("F16C");
    u.number = int16_t(i + 1);
    // The top bit is set as well as low ones, so a swapped or sign-extended word shows up: unit 0
    // holds 0x8001, unit 2 holds 0x8003.
    u.flags = uint16_t(0x8001 + i);
    u.commandPosition = uint8_t(10 * i);
    for (uint8_t& b : u.commands) b = uint8_t(LibraryRandom());
    for (int w = 0; w < kUnitWaypoints; ++w) {
      // The coordinates cover negative values, zero and the top of the 32-bit range. Waypoint 3 of
      // unit 2, for example, is x -3000002, y 240000, z 0x7FFFFFFC.
      u.waypoints[w] = Vector3{-1000000 * w - i, 120000 * i, 0x7FFFFFFF - w};
    }
    u.appearance = uint32_t(50 + i);
  }
  // A unit far behind the first three shows an error in the record size, which would add up over
  // 99 records.
  t->units[99].kind = MakeKindCode("CARR");
  t->units[99].appearance = 100;
  return t;
}

// Compares field by field, not with memcmp over the table, because the run-time pointers and the
// created flag are not stored and may differ between a written and a read table.
void ExpectSameStoredFields(const UnitTable& a, const UnitTable& b) {
  EXPECT_EQ(a.hour, b.hour);
  EXPECT_EQ(a.minute, b.minute);
  EXPECT_EQ(a.skyFlag, b.skyFlag);
  EXPECT_EQ(a.visibility, b.visibility);
  for (int i = 0; i < kUnitTableRecords; ++i) {
    SCOPED_TRACE(i);
    const UnitRecord& x = a.units[i];
    const UnitRecord& y = b.units[i];
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.number, y.number);
    EXPECT_EQ(x.flags, y.flags);
    EXPECT_EQ(x.commandPosition, y.commandPosition);
    EXPECT_EQ(std::memcmp(x.commands, y.commands, sizeof x.commands), 0);
    for (int w = 0; w < kUnitWaypoints; ++w) {
      EXPECT_EQ(x.waypoints[w].x, y.waypoints[w].x);
      EXPECT_EQ(x.waypoints[w].y, y.waypoints[w].y);
      EXPECT_EQ(x.waypoints[w].z, y.waypoints[w].z);
    }
    EXPECT_EQ(x.appearance, y.appearance);
  }
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  host::ReadWholeFile(path, &bytes);
  return bytes;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  // An empty vector may have a null data pointer, so nothing is passed to fwrite then; the empty
  // file is still created by the open.
  const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first in the expression so that the stream is closed even after a short write.
  // Its result counts too, as buffered bytes may only fail to reach the disk at that point.
  return std::fclose(out) == 0 && ok;
}

// Gives each test its own folder. Tests hand the same relative names to folder_ and to the replay
// functions, so both have to resolve them against the same place.
class ReplayFile : public ::testing::Test {
 protected:
  fixtures::TempFolder folder_;
};

TEST_F(ReplayFile, RecordAndTableComeBackIdentical) {
  auto record = FlownRecord(1);
  auto table = StartTable();
  // Only the address matters: it gives unit 0 a non-null state pointer that must not come back
  // from the file.
  int marker = 0;
  table->units[0].state = &marker;  // run-time words: never stored, never trusted when read
  table->units[0].created = true;
  // The copy is taken before the write, so it can show whether the writer put the record back
  // after preparing it for the file.
  auto before = std::make_unique<FlightRecord>(*record);

  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "Two kills over the coast", "a.rpl"), 1);
  // The caller's record is left in its own order; only its description is new.
  std::memset(before->description, 0, sizeof before->description);
  // The expected description is the text followed by zeros up to the end of the field; the random
  // bytes that stood there must be gone.
  std::strcpy(before->description, "Two kills over the coast");
  EXPECT_EQ(std::memcmp(before.get(), record.get(), sizeof(FlightRecord)), 0);
  EXPECT_EQ(FileBytes("a.rpl").size(), kReplayFileBytes);
  EXPECT_FALSE(host::PathExists("a.rpl.tmp"));

  auto read = FlownRecord(2);
  ASSERT_EQ(ReadFlightRecord(read.get(), "a.rpl"), 1);
  EXPECT_EQ(std::memcmp(read.get(), record.get(), sizeof(FlightRecord)), 0);
  EXPECT_EQ(read->radarOption, record->radarOption);  // the two little-endian words
  EXPECT_EQ(read->weaponsOption, record->weaponsOption);

  auto units = std::make_unique<UnitTable>();
  // The written table leaves unit 5 at zero, so this value surviving the read would mean that
  // unused units are skipped.
  units->units[5].kind = 1234;
  ASSERT_EQ(ReadReplayUnits(units.get(), "a.rpl"), 1);
  ExpectSameStoredFields(*units, *table);
  for (const UnitRecord& u : units->units) {
    EXPECT_EQ(u.think, nullptr);
    EXPECT_EQ(u.hit, nullptr);
    EXPECT_EQ(u.object, nullptr);
    EXPECT_EQ(u.state, nullptr);
    EXPECT_FALSE(u.created);
  }

  char text[kReplayTextBytes];
  ASSERT_EQ(ReadReplayText(text, "a.rpl"), 1);
  EXPECT_STREQ(text, "Two kills over the coast");
}

// Pins the file layout itself. A round trip alone would still pass if writer and reader shared the
// same wrong offset or byte order.
TEST_F(ReplayFile, StoredBytes) {
  auto record = FlownRecord(3);
  record->radarOption = 1;
  auto table = StartTable();
  ASSERT_EQ(WriteReplayFile(record.get(), table.get(), "x", "b.rpl"), 1);
  const std::vector<uint8_t> bytes = FileBytes("b.rpl");
  ASSERT_EQ(bytes.size(), kReplayFileBytes);
  const size_t t = kReplayUnitTableOffset;
  struct Expect {
    size_t offset;
    std::vector<uint8_t> bytes;
  };
  // Most numbers are stored high byte first: the version at 1000 reads 0x0302, which is 770. The
  // word at 1068 is low byte first, so 1 is stored as 1, 0, 0, 0. The table starts with four
  // 16-bit words, which puts unit 0 at t + 8, and units follow each other every 514 bytes, so unit
  // 99 begins at t + 8 + 50886.
  const Expect expects[] = {
      {0, {'x', 0, 0}},
      {1000, {0, 0, 0x03, 0x02}},
      {1068, {1, 0, 0, 0}},
      {1316, {0x02, 0xFF, 0x00, 0x03}},  // repeat 3, command 0, stick x -1, stick y 2
      {t, {0, 14, 0, 35, 0, 1, 0, 2}},
      {t + 8, {'F', '1', '6', 'C', 0, 1, 0x80, 0x01, 0}},
      {t + 8 + 210, {0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF}},
      {t + 8 + 498, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}},
      {t + 8 + 99 * 514, {'C', 'A', 'R', 'R'}},
      {t + 8 + 99 * 514 + 510, {0, 0, 0, 100}},
  };
  // Comparing whole vectors makes a failure print both byte runs, and the offset names the row.
  for (const Expect& e : expects) {
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(e.offset),
                                   bytes.begin() + long(e.offset + e.bytes.size())),
              e.bytes)
        << "offset " << e.offset;
  }
}

TEST_F(ReplayFile, ReplayWithoutUnitTable) {
  auto record = FlownRecord(4);
  // With a null table the file ends right after the record. Such a file is still a valid replay
  // for the record reader, while the unit reader answers 0.
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "last flight", "__lastreplay__.rpl"), 1);
  EXPECT_EQ(FileBytes("__lastreplay__.rpl").size(), kFlightRecordBytes);
  auto read = std::make_unique<FlightRecord>();
  EXPECT_EQ(ReadFlightRecord(read.get(), "__lastreplay__.rpl"), 1);
  EXPECT_EQ(std::memcmp(read.get(), record.get(), sizeof(FlightRecord)), 0);
  auto units = StartTable();
  EXPECT_EQ(ReadReplayUnits(units.get(), "__lastreplay__.rpl"), 0);
  ExpectSameStoredFields(*units, *StartTable());  // left as it was
}

TEST_F(ReplayFile, Descriptions) {
  struct Case {
    std::string text;
    bool null;
    size_t stored;  // characters kept
  };
  // The lengths sit around the 1000-byte field: 999 leaves one zero after the text, 1000 leaves
  // none, and 1200 is cut to 1000.
  const Case cases[] = {
      {"", false, 0},
      {"", true, 0},
      {"notes of a short flight", false, 23},
      {std::string(999, 'a'), false, 999},
      {std::string(1000, 'b'), false, 1000},
      {std::string(1200, 'c'), false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    auto record = FlownRecord(5);
    ASSERT_EQ(WriteReplayFile(record.get(), nullptr, c.null ? nullptr : c.text.c_str(),
                              "d.rpl"),
              1);
    const std::vector<uint8_t> bytes = FileBytes("d.rpl");
    ASSERT_EQ(bytes.size(), kFlightRecordBytes);
    EXPECT_EQ(std::memcmp(bytes.data(), c.text.data(), c.stored), 0);
    for (size_t i = c.stored; i < size_t(kFlightDescriptionBytes); ++i) {
      ASSERT_EQ(bytes[i], 0) << i;  // NUL-padded
    }
    char text[kReplayTextBytes];
    // Filling with 'z' proves that the reader ends the text itself. With 1000 characters stored
    // there is no NUL in the field, and the string compare would otherwise run on into the filler.
    std::memset(text, 'z', sizeof text);
    ASSERT_EQ(ReadReplayText(text, "d.rpl"), 1);
    EXPECT_EQ(std::string(text), c.text.substr(0, c.stored));
  }
  // The record's own description handed back in, as the save-replay dialog may do.
  auto record = FlownRecord(6);
  // Source and destination are the same memory here, so a writer that cleared the field before
  // copying would lose the text.
  std::strcpy(record->description, "kept notes");
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, record->description, "e.rpl"), 1);
  char text[kReplayTextBytes];
  ASSERT_EQ(ReadReplayText(text, "e.rpl"), 1);
  EXPECT_STREQ(text, "kept notes");
}

// Short, damaged and missing files are refused, and the caller's record and table stay as they
// were.
TEST_F(ReplayFile, HostileFiles) {
  auto good = FlownRecord(7);
  auto table = StartTable();
  ASSERT_EQ(WriteReplayFile(good.get(), table.get(), "good", "good.rpl"), 1);
  const std::vector<uint8_t> whole = FileBytes("good.rpl");
  ASSERT_EQ(whole.size(), kReplayFileBytes);
  // Both lambdas return new vectors built from the good file, so one case can't damage the next. A
  // patch must lie wholly inside the file.
  auto cut = [&](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(size)); };
  auto patched = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> file = whole;
    std::memcpy(file.data() + offset, bytes.data(), bytes.size());
    return file;
  };
  std::vector<uint8_t> longer = whole;
  longer.resize(whole.size() + 4096, 0xCD);

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t record, units, text;
  };
  // The three results are independent. A field out of range, such as 4096 stored as 0, 0, 0x10, 0,
  // refuses only the record, while units and text still load. Length is different: 1004 bytes
  // already hold the whole description, yet the text is refused until the full record is there.
  // Bytes after the table are ignored.
  const Case cases[] = {
      {"empty", {}, 0, 0, 0},
      {"description only", cut(1004), 0, 0, 0},
      {"record less one byte", cut(kFlightRecordBytes - 1), 0, 0, 0},
      {"record only", cut(kFlightRecordBytes), 1, 0, 1},
      {"one byte of table", cut(kFlightRecordBytes + 1), 1, 0, 1},
      {"table less one byte", cut(kReplayFileBytes - 1), 1, 0, 1},
      {"whole", whole, 1, 1, 1},
      {"trailing bytes", longer, 1, 1, 1},
      {"squadron 99", patched(1096, {0, 0, 0, 99}), 0, 1, 1},
      {"mission type 7", patched(1076, {0, 0, 0, 7}), 0, 1, 1},
      {"mission number -1", patched(1080, {0xFF, 0xFF, 0xFF, 0xFF}), 0, 1, 1},
      {"unit number 4096", patched(1092, {0, 0, 0x10, 0}), 0, 1, 1},
      {"callsign without a NUL", patched(1004, std::vector<uint8_t>(32, 'A')), 0, 1, 1},
      {"name 1 without a NUL", patched(1100, std::vector<uint8_t>(32, 'A')), 0, 1, 1},
      // Another version is read: the flight start refuses it with its own error.
      {"version 769", patched(1000, {0, 0, 0x03, 0x01}), 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteBytes("hostile.rpl", c.bytes));
    auto record = FlownRecord(8);
    // A refused read must leave these bytes untouched, so a record can't be half replaced by a bad
    // file.
    const auto recordBefore = std::make_unique<FlightRecord>(*record);
    EXPECT_EQ(ReadFlightRecord(record.get(), "hostile.rpl"), c.record);
    if (c.record == 0) {
      EXPECT_EQ(std::memcmp(record.get(), recordBefore.get(), sizeof(FlightRecord)), 0);
    }
    auto units = std::make_unique<UnitTable>();
    // The file holds hour 14, so 7 still standing after a refusal shows that the table was not
    // written to.
    units->hour = 7;
    EXPECT_EQ(ReadReplayUnits(units.get(), "hostile.rpl"), c.units);
    if (c.units == 0) {
      EXPECT_EQ(units->hour, 7);
    } else {
      ExpectSameStoredFields(*units, *table);
    }
    char text[kReplayTextBytes];
    std::memset(text, 'z', sizeof text);
    EXPECT_EQ(ReadReplayText(text, "hostile.rpl"), c.text);
    if (c.text == 0) {
      // Unlike the record and the table, the text buffer is changed on refusal: it becomes an
      // empty string, which the caller can show without looking at the result.
      EXPECT_EQ(text[0], '\0');
    }
  }

  // No file, no path, a folder.
  ASSERT_TRUE(host::MakeFolder("folder.rpl"));
  for (const char* path : {"missing.rpl", "", "folder.rpl"}) {
    SCOPED_TRACE(path);
    auto record = FlownRecord(9);
    EXPECT_EQ(ReadFlightRecord(record.get(), path), 0);
    auto units = std::make_unique<UnitTable>();
    EXPECT_EQ(ReadReplayUnits(units.get(), path), 0);
    char text[kReplayTextBytes];
    EXPECT_EQ(ReadReplayText(text, path), 0);
  }
  // The file is the good one, so the null argument is the only reason left for a refusal.
  EXPECT_EQ(ReadFlightRecord(nullptr, "good.rpl"), 0);
  EXPECT_EQ(ReadReplayUnits(nullptr, "good.rpl"), 0);
  EXPECT_EQ(ReadFlightRecord(good.get(), nullptr), 0);
}

// A write that fails is reported, and a replay already under that name survives it.
TEST_F(ReplayFile, FailedWritesAreReported) {
  auto record = FlownRecord(10);
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "the old one", "kept.rpl"), 1);
  const std::vector<uint8_t> old = FileBytes("kept.rpl");

  // The temporary file can't be created.
  ASSERT_TRUE(host::MakeFolder("kept.rpl.tmp"));
  EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "the new one", "kept.rpl"), 0);
  EXPECT_EQ(FileBytes("kept.rpl"), old);
  // The description is taken even so; nothing else of the record changes.
  EXPECT_STREQ(record->description, "the new one");

  // The target is a folder with something in it: the finished file can't take its place.
  ASSERT_TRUE(folder_.MakeFolders("Replays/busy.rpl/inside"));
  EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "x", "Replays/busy.rpl"), 0);
  EXPECT_TRUE(host::IsFolder("Replays/busy.rpl"));
  // After an ordinary failure the writer removes its own temporary file; only the cut saves in the
  // next test leave one.
  EXPECT_FALSE(host::PathExists("Replays/busy.rpl.tmp"));

  // No such folder, no path, no record.
  EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "x", "NoFolder/a.rpl"), 0);
  // The writer must not create missing folders on the way to its target.
  EXPECT_FALSE(host::PathExists("NoFolder"));
  EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "x", ""), 0);
  EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "x", nullptr), 0);
  EXPECT_EQ(WriteReplayFile(nullptr, nullptr, "x", "n.rpl"), 0);
}

// A replay save killed at any step leaves the old replay whole; the next start removes what the
// cut save left, and only that.
TEST_F(ReplayFile, AKilledSaveLeavesTheOldReplayAndItsLeftoverGoes) {
  ASSERT_TRUE(folder_.MakeFolders("Replays"));
  auto record = FlownRecord(12);
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "old", "Replays/last.rpl"), 1);
  const std::vector<uint8_t> old = FileBytes("Replays/last.rpl");
  // Each pass stops the save at one step, up to the rename. Since the new data goes to the
  // temporary file, the old replay has to be byte for byte the same at each of them.
  for (const host::ReplaceStep step : {host::ReplaceStep::Write, host::ReplaceStep::Sync,
                                       host::ReplaceStep::Close, host::ReplaceStep::Rename}) {
    host::SetReplaceFileFaultForTest(step, true);
    EXPECT_EQ(WriteReplayFile(record.get(), nullptr, "new", "Replays/last.rpl"), 0);
    // The fault is global state, so it is switched off before the checks and can't reach a later
    // write.
    host::SetReplaceFileFaultForTest(host::ReplaceStep::None, false);
    EXPECT_EQ(FileBytes("Replays/last.rpl"), old) << int(step);
    EXPECT_TRUE(host::PathExists("Replays/last.rpl.tmp")) << int(step);
  }
  // Three names probe the cleanup's rule: the suffix matches in any letter case, ".tmp" without
  // ".rpl" before it is kept, and a folder is kept even when its name fits.
  ASSERT_TRUE(folder_.WriteFile("Replays/OTHER.RPL.TMP", "x"));
  ASSERT_TRUE(folder_.WriteFile("Replays/notes.tmp", "kept"));
  ASSERT_TRUE(folder_.MakeFolders("Replays/folder.rpl.tmp"));
  RemoveUnfinishedReplays("Replays");
  EXPECT_FALSE(host::PathExists("Replays/last.rpl.tmp"));
  EXPECT_FALSE(host::PathExists("Replays/OTHER.RPL.TMP"));
  EXPECT_TRUE(host::PathExists("Replays/notes.tmp"));
  EXPECT_TRUE(host::IsFolder("Replays/folder.rpl.tmp"));
  EXPECT_EQ(FileBytes("Replays/last.rpl"), old);
}

// The game names its replays with the case of its own texts; the folder on disk may differ.
TEST_F(ReplayFile, FolderNamesIgnoreCase) {
  ASSERT_TRUE(folder_.MakeFolders("Replays"));
  auto record = FlownRecord(11);
  // The path has a backslash as well as the wrong case, and both must lead to the existing folder
  // rather than to a new file with an odd name.
  ASSERT_EQ(WriteReplayFile(record.get(), nullptr, "case", "REPLAYS\\saved.rpl"), 1);
  EXPECT_TRUE(host::PathExists("Replays/saved.rpl"));
  auto read = std::make_unique<FlightRecord>();
  EXPECT_EQ(ReadFlightRecord(read.get(), "replays/saved.rpl"), 1);
}

}  // namespace
