/*
 * Checks the settings block in memory, its 13,812-byte file image and the way from one to the
 * other: layout, defaults, repair, pilot changes, and what loading and saving do when the file is
 * bad or cannot be written. Most file tests fill gSettings, write it out through Image and
 * WriteImage or through SaveSettings, zero it, and load again, so that what is then found can only
 * come from the file or the defaults. gSettings and the hooks in gSettingsCalls are shared globals
 * which SetUp clears; the clear leaves zeros, not defaults, so tests that need a valid block call
 * ResetSettings first.
 */
#include "platform/settings_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_folder.h"
#include "host/file_test_hooks.h"
#include "host/headless.h"
#include "host/host.h"
#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host::Init(host::Backend::Headless));
    host::headless::SetIdleStep(0);
    ASSERT_TRUE(host::OpenWindow("test", 640, 480, false));
    gSettingsCalls = SettingsCalls{};
    gSettings = SettingsBlock{};
  }
  void TearDown() override { host::Shutdown(); }

  // Encodes gSettings as it stands at the call, without validating it here, so a test can put a
  // damaged value into a file on purpose.
  static std::vector<uint8_t> Image() {
    std::vector<uint8_t> image(kSettingsFileBytes);
    EXPECT_TRUE(EncodeSettings(gSettings, image.data(), image.size()));
    return image;
  }
  // Writes the bytes directly instead of through SaveSettings, which lets a test make files of any
  // length or content. The file is closed even after a short write, and fclose is part of the
  // result because buffered data may fail only then. An empty image skips fwrite, as its data
  // pointer may be null.
  static bool WriteImage(const std::vector<uint8_t>& image) {
    std::FILE* out = std::fopen(kSettingsFileName, "wb");
    if (out == nullptr) return false;
    const bool ok = image.empty() || std::fwrite(image.data(), 1, image.size(), out) == image.size();
    return std::fclose(out) == 0 && ok;
  }

  fixtures::TempFolder folder_;
};

TEST_F(SettingsTest, FieldsLandAtTheirStoredOffsets) {
  ResetSettings();
  // The values differ from the defaults and mostly from each other, so a field stored in its
  // neighbour's place shows up in the table below.
  SettingsBlock& s = gSettings;
  std::strcpy(s.pilot.name, "Kestrel");
  s.pilot.rank = 3;
  s.pilot.squadron = 6;
  s.pilot.score = 41000;
  s.pilot.campaignMission = 17;
  s.pilot.missionType = 4;
  s.pilot.stageDone = 1;
  s.pilot.redFlagChoice = 7;
  s.pilot.loadout[8] = 0x40000;
  s.topPilots.count = 2;
  s.topPilots.scores[1] = 9999;
  s.prefs.visibility = 1;
  s.prefs.enemySamSkill = 8;
  s.prefs.buttonBindings[31] = 0xBEEF;
  s.prefs.videoMode = 2;
  s.prefs.renderMode = 2;
  s.prefs.hudColour = 0x1234;
  s.lastResult.kind = 3;
  s.lastResult.missionNumber = 6;
  s.lastResult.replayType = 4;
  s.currentPilotNumber = 5;
  s.roster[1].squadron = 5;
  s.roster[1].score = 777;
  s.roster[1].hudColour = 0xABCD;
  s.roster[7].preset2[8] = 0x400;
  std::strcpy(s.lastMissionPath, "Missions/strike.msn");

  const std::vector<uint8_t> image = Image();
  ASSERT_EQ(image.size(), 13812u);
  struct Case {
    size_t offset;
    int width;
    uint32_t value;
  };
  // Roster records are 1392 bytes apart from 0x0974. Eight of them end at 2420 + 8 x 1392 = 13556,
  // which is 0x34F4, where the mission path starts; its 256 bytes bring the file to 13812.
  const size_t r1 = 0x0974 + 1392, r7 = 0x0974 + 7 * 1392;
  // Array entries are reached by adding index times width: loadout[8] lies 8 x 4 = 32 bytes after
  // 0x502. Binding 31 lies 62 bytes after 0x0782, at 0x07C0, and so ends just where the marker
  // begins at 0x07C2. A field moved by even one byte would make existing files unreadable.
  const Case cases[] = {
      {0x000, 1, 'K'},        {0x040, 4, 3},          {0x044, 4, kFirstPilotSerial},
      {0x4A4, 4, 6},          {0x4A8, 4, 41000},  // current pilot: squadron, then score
      {0x4E8, 4, 17},         {0x4EC, 4, 4},          {0x4F0, 1, 1},
      {0x4FE, 4, 7},          {0x502 + 32, 4, 0x40000},
      {0x056E, 4, 2},         {0x073A + 4, 4, 9999},  {0x0756, 4, 1},
      {0x0776, 4, 8},         {0x0782 + 62, 2, 0xBEEF}, {0x07C2, 4, kBindingMarker},
      {0x07C6, 4, 2},         {0x07CB, 1, 2},         {0x07CC, 2, 0x1234},
      {0x07CE, 4, 3},         {0x084C, 4, 6},         {0x0856, 4, 4},
      {0x096C, 4, kFirstPilotSerial + 9},             {0x0970, 4, 5},
      {r1 + 0x044, 4, kFirstPilotSerial + 2},
      {r1 + 0x4A4, 4, 777},   {r1 + 0x4A8, 4, 5},  // roster record: score, then squadron
      {r1 + 0x56E, 2, 0xABCD}, {r7 + 0x54A + 32, 4, 0x400},
      {0x34F4, 1, 'M'},
  };
  for (const Case& c : cases) {
    // Multi-byte values are read as little-endian whatever the machine's own order, so the table
    // checks the file format and not the struct in memory.
    const uint32_t got = c.width == 1   ? image[c.offset]
                         : c.width == 2 ? LoadLE16(&image[c.offset])
                                        : LoadLE32(&image[c.offset]);
    EXPECT_EQ(got, c.value) << "offset 0x" << std::hex << c.offset;
  }

  // Decoding and encoding again must give the same image. Comparing whole images also covers the
  // bytes the table does not name, and the roster checks below make sure that squadron and score
  // are not swapped in both directions at once.
  SettingsBlock decoded{};
  ASSERT_TRUE(DecodeSettings(image.data(), image.size(), &decoded));
  std::vector<uint8_t> again(kSettingsFileBytes);
  ASSERT_TRUE(EncodeSettings(decoded, again.data(), again.size()));
  EXPECT_EQ(again, image);
  EXPECT_EQ(decoded.roster[1].squadron, 5);
  EXPECT_EQ(decoded.roster[1].score, 777);
  // One byte short of a block is refused; the handling of short files is tested through
  // LoadSettings further down.
  EXPECT_FALSE(DecodeSettings(image.data(), image.size() - 1, &decoded));

  // A record encoded alone must equal its bytes inside the block, so a single pilot's record and a
  // roster slot share one layout.
  std::vector<uint8_t> record(kPilotRecordBytes);
  EncodePilotRecord(s.roster[1], record.data());
  EXPECT_EQ(0, std::memcmp(record.data(), &image[r1], kPilotRecordBytes));
}

TEST_F(SettingsTest, AMissingFileGivesDefaultsAndConsecutiveSerials) {
  ASSERT_FALSE(fs::exists(kSettingsFileName));
  LoadSettings();
  EXPECT_TRUE(gSettingsFileMissing);
  const SettingsBlock& s = gSettings;
  EXPECT_EQ(s.pilot.serial, kFirstPilotSerial);
  // The current pilot takes the first serial and the eight roster pilots the next eight, so the
  // counter checked below stands at the first plus 9: the number the next new pilot will get.
  for (int i = 0; i < kRosterPilots; ++i) {
    EXPECT_EQ(s.roster[i].serial, kFirstPilotSerial + 1 + uint32_t(i));
    // The starting campaign mission is checked as a range from 1 to 4, since the roster pilots
    // need not share one value.
    EXPECT_GE(s.roster[i].campaignMission, 1);
    EXPECT_LE(s.roster[i].campaignMission, 4);
    EXPECT_EQ(s.roster[i].preset2[2], 0x400u);
  }
  EXPECT_EQ(s.serialCounter, kFirstPilotSerial + 9);
  EXPECT_EQ(s.currentPilotNumber, 1);
  EXPECT_EQ(s.pilot.preset1[4], 0x20000u);
  EXPECT_EQ(s.pilot.loadout[0], 1u);
  EXPECT_EQ(s.prefs.visibility, 2);
  EXPECT_EQ(s.prefs.enemyPilotSkill, 5);
  EXPECT_EQ(s.prefs.normalFrameRate, 1);
  EXPECT_EQ(s.prefs.autoSetResolution, 1);
  EXPECT_EQ(s.prefs.bindingMarker, kBindingMarker);
  // No renderer library can be loaded: the software renderer.
  EXPECT_EQ(s.prefs.renderMode, 0);
  EXPECT_EQ(gMissionType, kMissionTraining);
  EXPECT_EQ(gCurrentMission, 1);
}

// OpenGL is the default only on graphics hardware: a software rasteriser (as under Xvfb) keeps
// the software mode, though OpenGL stays offered.
TEST_F(SettingsTest, RenderModeDefaultFollowsTheAvailableDrivers) {
  struct Case {
    bool glide, openGl, hardware;
    uint8_t mode;
  };
  // Mode 0 is software, 1 Glide and 2 OpenGL. Glide wins whenever it is there; OpenGL needs the
  // hardware answer as well; and hardware without OpenGL still gives 0.
  const Case cases[] = {
      {false, false, false, 0}, {false, true, false, 0}, {false, true, true, 2},
      {false, false, true, 0},  {true, true, false, 1},  {true, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.glide) + std::to_string(c.openGl) + std::to_string(c.hardware));
    // The unary plus turns a lambda into a plain function pointer, which gives both arms of the
    // conditional one type. A null hook counts as a driver that is not there.
    gSettingsCalls.isGlideAvailable = c.glide ? +[] { return true; } : nullptr;
    gSettingsCalls.isOpenGlAvailable = c.openGl ? +[] { return true; } : nullptr;
    gSettingsCalls.isOpenGlOnHardware = c.hardware ? +[] { return true; } : +[] { return false; };
    ResetOptions();
    EXPECT_EQ(gSettings.prefs.renderMode, c.mode);
    // No mode has the number 7. Validation must fall back on the same choice as the defaults, not
    // simply on 0: with Glide present the result is 1.
    gSettings.prefs.renderMode = 7;
    ValidateSettings();
    EXPECT_EQ(gSettings.prefs.renderMode, c.mode) << "an unknown stored mode";
    // Being offered is a separate question from being the default: with OpenGL present but no
    // hardware, mode 2 may be chosen although the default stays 0.
    EXPECT_EQ(IsRenderModeOffered(2), c.openGl);
  }
}

TEST_F(SettingsTest, ThePreferencesChooseOnlyARenderModeThatIsOffered) {
  struct Case {
    bool glide, openGl;
    int32_t asked;
    bool taken;
  };
  const Case cases[] = {
      {false, false, 0, true}, {false, false, 1, false}, {false, false, 2, false},
      {false, true, 2, true},  {false, true, 1, false},  {true, true, 1, true},
      {true, false, 2, false}, {true, true, 3, false},   {true, true, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.glide) + std::to_string(c.openGl) + " " +
                 std::to_string(c.asked));
    gSettingsCalls.isGlideAvailable = c.glide ? +[] { return true; } : nullptr;
    gSettingsCalls.isOpenGlAvailable = c.openGl ? +[] { return true; } : nullptr;
    // Starting from 0 makes a refusal visible: the stored mode must still be 0 after a refused
    // request, while an accepted one replaces it.
    gSettings.prefs.renderMode = 0;
    EXPECT_EQ(IsRenderModeOffered(c.asked), c.taken);
    EXPECT_EQ(SetRenderModePreference(c.asked), c.taken);
    EXPECT_EQ(gSettings.prefs.renderMode, c.taken ? c.asked : 0);
  }
}

TEST_F(SettingsTest, ValidationRepairsWhatIsOutOfRange) {
  struct Case {
    const char* what;
    void (*damage)(SettingsBlock&);
    bool (*repaired)(const SettingsBlock&);
  };
  // Some cases show where a rule ends. With a medal count of 2, entry 1 holding 29 is reset to 1
  // but entry 2 keeps its 99, being past the count. A total is unsigned, yet 0x80000000 counts as
  // negative. The range of a result's mission depends on its kind: mission 29 clears a kind 4
  // result, while kind 6 keeps even 500.
  const Case cases[] = {
      {"status 7", [](SettingsBlock& s) { s.pilot.status = 7; },
       [](const SettingsBlock& s) { return s.pilot.status == 0; }},
      {"rank 5 status 3 kept",
       [](SettingsBlock& s) { s.pilot.rank = 5, s.pilot.status = 3; },
       [](const SettingsBlock& s) { return s.pilot.rank == 5 && s.pilot.status == 3; }},
      {"roster squadron 5 kept, 8 reset",
       [](SettingsBlock& s) { s.roster[2].squadron = 5, s.roster[3].squadron = 8; },
       [](const SettingsBlock& s) { return s.roster[2].squadron == 5 && s.roster[3].squadron == 0; }},
      {"negative score", [](SettingsBlock& s) { s.roster[0].score = -4; },
       [](const SettingsBlock& s) { return s.roster[0].score == 0; }},
      {"negative total", [](SettingsBlock& s) { s.pilot.totals[8] = 0x80000000u; },
       [](const SettingsBlock& s) { return s.pilot.totals[8] == 0; }},
      {"medals below the count",
       [](SettingsBlock& s) { s.pilot.medalCount = 2, s.pilot.medals[1] = 29, s.pilot.medals[2] = 99; },
       [](const SettingsBlock& s) { return s.pilot.medals[1] == 1 && s.pilot.medals[2] == 99; }},
      {"medal count 15", [](SettingsBlock& s) { s.pilot.medalCount = 15; },
       [](const SettingsBlock& s) { return s.pilot.medalCount == 0; }},
      {"choices", [](SettingsBlock& s) { s.pilot.networkChoice = 7, s.pilot.redFlagChoice = 9, s.pilot.singleChoice = 0; },
       [](const SettingsBlock& s) { return s.pilot.networkChoice == 1 && s.pilot.redFlagChoice == 1 && s.pilot.singleChoice == 1; }},
      {"station masks", [](SettingsBlock& s) { s.pilot.loadout[0] = 0, s.roster[4].preset1[3] = 0x40001; },
       [](const SettingsBlock& s) { return s.pilot.loadout[0] == 1 && s.roster[4].preset1[3] == 1; }},
      {"pilot number 9", [](SettingsBlock& s) { s.currentPilotNumber = 9; },
       [](const SettingsBlock& s) { return s.currentPilotNumber == 1; }},
      {"top count 7", [](SettingsBlock& s) { s.topPilots.count = 7; },
       [](const SettingsBlock& s) { return s.topPilots.count == 0; }},
      {"top rank and squadron", [](SettingsBlock& s) { s.topPilots.ranks[0] = 6, s.topPilots.squadrons[5] = 8; },
       [](const SettingsBlock& s) { return s.topPilots.ranks[0] == 0 && s.topPilots.squadrons[5] == 0; }},
      {"visibility 3", [](SettingsBlock& s) { s.prefs.visibility = 3; },
       [](const SettingsBlock& s) { return s.prefs.visibility == 2; }},
      {"level scales", [](SettingsBlock& s) { s.prefs.enemyLethality = 0, s.prefs.enemySamSkill = 10; },
       [](const SettingsBlock& s) { return s.prefs.enemyLethality == 5 && s.prefs.enemySamSkill == 5; }},
      {"video mode 3", [](SettingsBlock& s) { s.prefs.videoMode = 3; },
       [](const SettingsBlock& s) { return s.prefs.videoMode == 0; }},
      {"render mode 7", [](SettingsBlock& s) { s.prefs.renderMode = 7; },
       [](const SettingsBlock& s) { return s.prefs.renderMode == 0; }},
      {"binding area from before the marker",
       [](SettingsBlock& s) { s.prefs.bindingMarker = 0, s.prefs.buttonBindings[3] = 9; },
       [](const SettingsBlock& s) { return s.prefs.buttonBindings[3] == 0 && s.prefs.bindingMarker == kBindingMarker; }},
      {"bindings kept with the marker", [](SettingsBlock& s) { s.prefs.buttonBindings[3] = 9; },
       [](const SettingsBlock& s) { return s.prefs.buttonBindings[3] == 9; }},
      {"result kind 4 mission 29", [](SettingsBlock& s) { s.lastResult.kind = 4, s.lastResult.missionNumber = 29; },
       [](const SettingsBlock& s) { return s.lastResult.kind == 0; }},
      {"result kind 3 mission 6", [](SettingsBlock& s) { s.lastResult.kind = 3, s.lastResult.missionNumber = 6; },
       [](const SettingsBlock& s) { return s.lastResult.kind == 3; }},
      {"result kind 7 without Red Flag", [](SettingsBlock& s) { s.lastResult.kind = 7, s.lastResult.missionNumber = 2; },
       [](const SettingsBlock& s) { return s.lastResult.kind == 0; }},
      {"result kind 9", [](SettingsBlock& s) { s.lastResult.kind = 9; },
       [](const SettingsBlock& s) { return s.lastResult.kind == 0; }},
      {"result kind 6 any mission", [](SettingsBlock& s) { s.lastResult.kind = 6, s.lastResult.missionNumber = 500; },
       [](const SettingsBlock& s) { return s.lastResult.kind == 6; }},
      {"result portrait and rank", [](SettingsBlock& s) { s.lastResult.portrait = 11, s.lastResult.rank = -1; },
       [](const SettingsBlock& s) { return s.lastResult.portrait == 0 && s.lastResult.rank == 0; }},
      {"texts without terminator",
       [](SettingsBlock& s) {
         // Each array is filled to its last byte, so no terminator is left. Repair must cut inside
         // the array, which gives lengths one below the sizes: 63 of 64, 999 of 1000 and 255 of
         // 256. Without it, strlen would run on into the next field.
         std::memset(s.pilot.name, 'n', sizeof s.pilot.name);
         std::memset(s.roster[6].notes, 'x', sizeof s.roster[6].notes);
         std::memset(s.lastMissionPath, 'p', sizeof s.lastMissionPath);
         std::memset(s.topPilots.names[2], 't', sizeof s.topPilots.names[2]);
       },
       [](const SettingsBlock& s) {
         return std::strlen(s.pilot.name) == 63 && std::strlen(s.roster[6].notes) == 999 &&
                std::strlen(s.lastMissionPath) == 255 && std::strlen(s.topPilots.names[2]) == 63;
       }},
  };
  for (const Case& c : cases) {
    // Every case starts from fresh defaults, so damage from one cannot hide or cause a result in
    // the next.
    ResetSettings();
    c.damage(gSettings);
    // True is expected whether the case's value is reset or kept.
    EXPECT_TRUE(ValidateSettings()) << c.what;
    EXPECT_TRUE(c.repaired(gSettings)) << c.what;
  }
}

TEST_F(SettingsTest, LoadDerivesTheCurrentMission) {
  struct Case {
    int32_t type, campaign, training, network, redFlag;
    bool redFlagOffered;
    int32_t wantType, wantMission;
  };
  // Training, network and Red Flag missions take their number from their own choice field. The
  // campaign and file rows load as mission 1 although 9 is stored as the campaign mission. Red
  // Flag that is not offered turns into the campaign, and its choice of 8 is then not used.
  const Case cases[] = {
      {kMissionCampaign, 9, 1, 1, 1, false, kMissionCampaign, 1},
      {kMissionTraining, 9, 4, 1, 1, false, kMissionTraining, 4},
      {kMissionNetwork, 9, 4, 6, 1, false, kMissionNetwork, 6},
      {kMissionRedFlag, 9, 4, 6, 8, false, kMissionCampaign, 1},
      {kMissionRedFlag, 9, 4, 6, 8, true, kMissionRedFlag, 8},
      {kMissionFile, 9, 4, 6, 8, false, kMissionFile, 1},
  };
  for (const Case& c : cases) {
    ResetSettings();
    gSettings.pilot.missionType = c.type;
    gSettings.pilot.campaignMission = c.campaign;
    gSettings.pilot.trainingChoice = c.training;
    gSettings.pilot.networkChoice = c.network;
    gSettings.pilot.redFlagChoice = c.redFlag;
    ASSERT_TRUE(WriteImage(Image()));
    gSettingsCalls.isRedFlagAvailable = c.redFlagOffered ? +[] { return true; } : nullptr;
    // The block is zeroed after the image is written, so the mission number below must have come
    // through the file.
    gSettings = SettingsBlock{};
    LoadSettings();
    EXPECT_FALSE(gSettingsFileMissing);
    EXPECT_EQ(gMissionType, c.wantType) << c.type;
    // The fallback is written into the pilot too, not just into the live mission type; otherwise
    // the two would disagree after a load.
    EXPECT_EQ(gSettings.pilot.missionType, c.wantType) << c.type;
    EXPECT_EQ(gCurrentMission, c.wantMission) << c.type;
  }
}

TEST_F(SettingsTest, SelectPilotSwapsThroughTheRoster) {
  ResetSettings();
  // The hooks are plain functions without captures, so what they record has to be static. The
  // initialisers run only once per process, which is why the values are set again on the next line
  // in case the test is repeated.
  static int theatreType = -1, headerDraws = 0;
  theatreType = -1, headerDraws = 0;
  gSettingsCalls.setTheatreMapType = [](int32_t type) { theatreType = type; };
  gSettingsCalls.drawShellHeaderPictures = [] { ++headerDraws; };
  std::strcpy(gSettings.pilot.name, "First");
  gSettings.pilot.squadron = 2;
  gSettings.pilot.score = 3100;
  // The current pilot's HUD colour is kept in the preferences, a roster pilot's in his own record.
  // A swap therefore has to carry it both ways: 250 comes out of the record and 244 goes into slot
  // 1.
  gSettings.prefs.hudColour = 244;
  PilotRecord& other = gSettings.roster[3];
  std::strcpy(other.name, "Fourth");
  other.squadron = 5;
  other.score = 12500;
  other.hudColour = 250;
  other.missionType = kMissionRedFlag;
  other.medalCount = 1;
  other.medals[0] = 12;

  // Pilot numbers count from 1 and the roster from 0, so number 4 is roster[3].
  SelectPilot(4);
  EXPECT_EQ(gSettings.currentPilotNumber, 4);
  EXPECT_STREQ(gSettings.pilot.name, "Fourth");
  EXPECT_EQ(gSettings.pilot.squadron, 5);
  EXPECT_EQ(gSettings.pilot.score, 12500);
  EXPECT_EQ(gSettings.prefs.hudColour, 250);
  EXPECT_EQ(gSettings.pilot.medals[0], 12u);
  // Red Flag is not offered: the pilot flies the campaign.
  EXPECT_EQ(gSettings.pilot.missionType, kMissionCampaign);
  EXPECT_EQ(gMissionType, kMissionCampaign);
  EXPECT_EQ(theatreType, kMissionCampaign);
  EXPECT_EQ(headerDraws, 1);
  // The first pilot went back into slot 1, with his own colour.
  EXPECT_STREQ(gSettings.roster[0].name, "First");
  EXPECT_EQ(gSettings.roster[0].squadron, 2);
  EXPECT_EQ(gSettings.roster[0].score, 3100);
  EXPECT_EQ(gSettings.roster[0].hudColour, 244);

  // The swap survives the file: the roster keeps squadron and score in its own order.
  ASSERT_TRUE(SaveSettings());
  gSettings = SettingsBlock{};
  LoadSettings();
  // The file names pilot 4 as the current one, so choosing pilot 1 first stores him back into
  // roster[3]. His squadron 5 and score 12500 there show that neither the file nor the second swap
  // mixed the two fields up.
  SelectPilot(1);
  EXPECT_STREQ(gSettings.pilot.name, "First");
  EXPECT_EQ(gSettings.pilot.squadron, 2);
  EXPECT_EQ(gSettings.roster[3].squadron, 5);
  EXPECT_EQ(gSettings.roster[3].score, 12500);

  // Out of range: the current pilot is only stored.
  for (int32_t n : {0, 9, -1}) {
    // The score differs in each round, 4242, 4251 and then 4241, so a store left over from an
    // earlier round cannot pass for this one.
    gSettings.pilot.score = 4242 + n;
    SelectPilot(n);
    EXPECT_EQ(gSettings.currentPilotNumber, 1);
    EXPECT_EQ(gSettings.roster[0].score, 4242 + n);
    EXPECT_EQ(gSettings.pilot.score, 4242 + n);
  }
}

TEST_F(SettingsTest, ResetCurrentPilotTakesTheNextSerialAndKeepsPresets) {
  ResetSettings();
  gSettings.pilot.preset1[0] = 0x100;
  gSettings.pilot.missionType = kMissionFile;
  gSettings.pilot.score = 9000;
  gSettings.pilot.medalCount = 3;
  // The new serial is the counter's old value, after which the counter moves on by one. Score and
  // medals are cleared, while the weapon presets and the stored mission type stay.
  ResetCurrentPilot();
  EXPECT_EQ(gSettings.pilot.serial, kFirstPilotSerial + 9);
  EXPECT_EQ(gSettings.serialCounter, kFirstPilotSerial + 10);
  EXPECT_EQ(gSettings.pilot.score, 0);
  EXPECT_EQ(gSettings.pilot.medalCount, 0);
  EXPECT_EQ(gSettings.pilot.preset1[0], 0x100u);
  EXPECT_EQ(gSettings.pilot.missionType, kMissionFile);
  // The live mission type goes to the campaign although the pilot's stored type is still the file
  // mission, so the two differ until something sets them again.
  EXPECT_EQ(gMissionType, kMissionCampaign);
  EXPECT_EQ(gCurrentMission, gSettings.pilot.campaignMission);
}

TEST_F(SettingsTest, AFailedSaveReportsItAndKeepsTheOldFile) {
  ResetSettings();
  std::strcpy(gSettings.pilot.name, "Kept");
  ASSERT_TRUE(SaveSettings());
  EXPECT_EQ(fs::file_size(kSettingsFileName), kSettingsFileBytes);
  std::strcpy(gSettings.pilot.name, "Lost");
  // The new file cannot be made beside the old one: said once in words, not at every save.
  fs::create_directory(std::string(kSettingsFileName) + ".new");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveSettings());
  EXPECT_FALSE(SaveSettings());
  // The whole output of both saves is compared, so a second copy of the message would fail here.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "veska: The settings could not be saved to Veska.cfg (Veska.cfg.new: Is a directory): "
            "what changed since the last save is not kept\n");
  fs::remove(std::string(kSettingsFileName) + ".new");
  gSettings = SettingsBlock{};
  LoadSettings();
  EXPECT_STREQ(gSettings.pilot.name, "Kept");
  // After a save that works, a new failure is told again.
  ASSERT_TRUE(SaveSettings());
  // This fault strikes at the sync step instead, so the reason given in the message changes from
  // the folder to an input/output error.
  host::SetReplaceFileFaultForTest(host::ReplaceStep::Sync, false);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SaveSettings());
  host::SetReplaceFileFaultForTest(host::ReplaceStep::None, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "veska: The settings could not be saved to Veska.cfg (Veska.cfg.new: Input/output "
            "error): what changed since the last save is not kept\n");
}

// A folder of that name gives the defaults and is never replaced by a save. A temporary a save
// left behind is removed at the next start, the file itself still whole.
TEST_F(SettingsTest, AFolderIsNoSettingsFileAndLeftoversGoAtStart) {
  fs::create_directory(kSettingsFileName);
  testing::internal::CaptureStderr();
  LoadSettings();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Veska.cfg is a folder"), std::string::npos);
  EXPECT_EQ(gSettings.serialCounter, kFirstPilotSerial + 9);
  // The save has to fail rather than remove or rename the folder, whose contents could belong to
  // the player.
  EXPECT_FALSE(SaveSettings());
  EXPECT_TRUE(fs::is_directory(kSettingsFileName));
  fs::remove(kSettingsFileName);

  // A save killed before its rename: the old file stays and the temporary goes at the start.
  ResetSettings();
  std::strcpy(gSettings.pilot.name, "Old");
  ASSERT_TRUE(SaveSettings());
  std::strcpy(gSettings.pilot.name, "New");
  // The fault stops the save at the rename, when the temporary is already written: both files now
  // exist, and the old one is still the valid one.
  host::SetReplaceFileFaultForTest(host::ReplaceStep::Rename, true);
  EXPECT_FALSE(SaveSettings());
  host::SetReplaceFileFaultForTest(host::ReplaceStep::None, false);
  const std::string leftover = std::string(kSettingsFileName) + ".new";
  ASSERT_TRUE(fs::exists(leftover));
  LoadSettings();
  EXPECT_STREQ(gSettings.pilot.name, "Old");
  EXPECT_FALSE(fs::exists(leftover));
}

// A file is taken as a block when its first 13,812 bytes are one as the game writes it, however
// much follows (the next save writes the block alone); anything else is renamed aside whole
// before a save could overwrite it, and the player is told in one line. Nothing that is not a
// regular file is read: a FIFO without a writer does not hold the start.
TEST_F(SettingsTest, OnlyASoundBlockIsTakenAndEveryOtherFileIsKeptAside) {
  ResetSettings();
  std::strcpy(gSettings.pilot.name, "Current");
  std::strcpy(gSettings.roster[5].name, "Rosa");
  const std::vector<uint8_t> good = Image();
  std::vector<uint8_t> badHead = good;
  // This one bad field separates two cases below. In a file of exactly one block it is repaired
  // and the roster is still used; in a longer file the block is not accepted at all and the roster
  // comes from the defaults.
  StoreLE32(badHead.data() + 0x88, 9);  // the current pilot's status, 0..4
  std::vector<uint8_t> random(kSettingsFileBytes);
  // The bytes are computed, so each run sees the same ones. The second term keeps the pattern from
  // repeating every 256 bytes: byte 0 is 0 but byte 256 is 34.
  for (size_t i = 0; i < random.size(); ++i) random[i] = uint8_t(i * 131 + (i >> 7) * 17);
  auto longer = [](std::vector<uint8_t> image, size_t extra) {
    image.resize(image.size() + extra, 0xEE);
    return image;
  };
  enum Kind { kBytes, kFifo, kDevice };
  struct Case {
    const char* what;
    Kind kind;
    std::vector<uint8_t> bytes;
    const char* said;  // null: taken as it stands, nothing said, nothing kept
    bool rosterKept;   // the roster is read from it
  };
  // The cut at 0x2000, which is 8192, falls inside roster[4], which starts at 7988. The name
  // checked is in roster[5], from 9380 on, so it is lost with the cut.
  const Case cases[] = {
      {"one byte longer", kBytes, longer(good, 1), nullptr, true},
      {"1 MB longer", kBytes, longer(good, 1 << 20), nullptr, true},
      {"exactly a block", kBytes, good, nullptr, true},
      {"longer, its block damaged", kBytes, longer(badHead, 1), "is longer than a settings file and damaged", false},
      {"a block that needs repair", kBytes, badHead, "is damaged", true},
      {"random bytes", kBytes, random, "is damaged", false},
      {"cut short in the roster", kBytes, std::vector<uint8_t>(good.begin(), good.begin() + 0x2000), "is cut short", false},
      {"empty", kBytes, {}, "is cut short", false},
      {"a FIFO", kFifo, {}, "is not a file that can be read", false},
      {"a link to a device", kDevice, {}, "is not a file that can be read", false},
  };
  const std::string kept = std::string(kSettingsFileName) + ".damaged";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy kept by the case before goes first; otherwise this case's file would get a numbered
    // name and the expected message would not match.
    fs::remove(kept);
    fs::remove(kSettingsFileName);
    if (c.kind == kFifo) {
      ASSERT_EQ(mkfifo(kSettingsFileName, 0644), 0);
    } else if (c.kind == kDevice) {
      // The device never reaches an end of file, so a load that followed the link and read it
      // whole would not return.
      fs::create_symlink("/dev/zero", kSettingsFileName);
    } else {
      ASSERT_TRUE(WriteImage(c.bytes));
    }
    gSettings = SettingsBlock{};
    testing::internal::CaptureStderr();
    LoadSettings();
    const std::string said = testing::internal::GetCapturedStderr();
    // A file that is there but unusable does not count as missing. The flag also decides whether
    // the start movies play, and those are for a new player.
    EXPECT_FALSE(gSettingsFileMissing);
    if (c.rosterKept) {
      EXPECT_STREQ(gSettings.roster[5].name, "Rosa");
    }
    if (c.said == nullptr) {
      EXPECT_EQ(said, "");
      EXPECT_STREQ(gSettings.pilot.name, "Current");
      EXPECT_FALSE(fs::exists(kept));
    } else {
      EXPECT_EQ(said, std::string("veska: Veska.cfg ") + c.said +
                          ": it is kept as Veska.cfg.damaged and a new one is written\n");
      // The status of the name itself is asked for, since a plain exists would follow a link to
      // its target. Nothing may be left under the settings name, not even a link.
      EXPECT_FALSE(fs::exists(fs::symlink_status(kSettingsFileName)));
      if (c.kind == kFifo) {
        EXPECT_TRUE(fs::is_fifo(kept));
      }
      if (c.kind == kDevice) {
        // The link is moved as a link; its target is neither copied nor renamed.
        EXPECT_TRUE(fs::is_symlink(kept));
      }
      if (c.kind == kBytes) {
        // Kept whole: the pilots it holds can be had back from it.
        ASSERT_EQ(fs::file_size(kept), c.bytes.size());
        std::vector<uint8_t> back;
        ASSERT_TRUE(host::ReadWholeFile(kept, &back));
        EXPECT_TRUE(back == c.bytes);
      }
    }
    ASSERT_TRUE(SaveSettings());
    // Whatever the case left behind, the next save gives exactly one block, so the file that was 1
    // MB too long shrinks back to 13,812 bytes.
    EXPECT_EQ(fs::file_size(kSettingsFileName), kSettingsFileBytes);
  }

  // A copy kept earlier is never replaced: the next one is numbered.
  ASSERT_TRUE(WriteImage({1, 2, 3}));
  // The last case left its link under the plain .damaged name. The three bytes just written are a
  // cut-short file that must go aside too, and therefore take the suffix .2.
  testing::internal::CaptureStderr();
  LoadSettings();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("kept as Veska.cfg.damaged.2"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_EQ(fs::file_size(kept + ".2"), 3u);
}

TEST_F(SettingsTest, AShortFileKeepsWhatItHoldsAndTakesDefaultsForTheRest) {
  ResetSettings();
  std::strcpy(gSettings.pilot.name, "Shorty");
  gSettings.pilot.rank = 2;
  std::vector<uint8_t> image = Image();
  // The cut at 256 keeps the name and the rank, which is at 0x40. The preferences from 0x0756 and
  // the roster from 0x0974 are gone and must come from the defaults.
  image.resize(0x100);
  // A long name without its terminator at the cut.
  std::memset(image.data(), 'a', 64);
  ASSERT_TRUE(WriteImage(image));
  gSettings = SettingsBlock{};
  LoadSettings();
  EXPECT_FALSE(gSettingsFileMissing);
  // The 64 bytes of the name are all letters, so loading must give up the last one for the
  // terminator. The rank right behind them still reads 2.
  EXPECT_EQ(std::string(gSettings.pilot.name), std::string(63, 'a'));
  EXPECT_EQ(gSettings.pilot.rank, 2);
  EXPECT_EQ(gSettings.prefs.visibility, 2);
  EXPECT_EQ(gSettings.prefs.enemyPilotSkill, 5);
  EXPECT_EQ(gSettings.currentPilotNumber, 1);
  EXPECT_EQ(gSettings.roster[0].loadout[0], 1u);

  // An empty file, too.
  ASSERT_TRUE(WriteImage({}));
  // Zeroing again matters here: the load before had already put defaults into the block, and they
  // would pass for the ones expected from the empty file.
  gSettings = SettingsBlock{};
  LoadSettings();
  EXPECT_EQ(gSettings.prefs.normalFrameRate, 1);
  EXPECT_EQ(gSettings.serialCounter, kFirstPilotSerial + 9);
}

}  // namespace
