// The flight palette: quantised sharing, fixed hints, the replacement order, the commit
// schedule, the fade tables and gamma, and what the 3D devices receive.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/flight_palette.h"
#include "graphics/graphics_core.h"

namespace {

// Red goes in the lowest byte and alpha is fixed at 255, so Rgba(0x20, 0x10, 0x40) is 0xFF401020.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b) {
  return r | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

// Records the palette uploads a 3D device receives.
struct PaletteRecorder {
  static inline int uploads = 0;
  static inline std::vector<uint16_t> last;
  static void SetPalette(int32_t first, int32_t count, const uint16_t* colours) {
    ++uploads;
    // Clearing first means slots outside the uploaded range read as 0 instead of keeping values
    // from an earlier upload.
    last.assign(256 * 3, 0);
    for (int32_t i = 0; i < count * 3; ++i) last[size_t(first) * 3 + i] = colours[i];
  }
};

// Each case runs in render mode 2 with the device's palette upload replaced by the recorder, so a
// commit shows up as a higher upload count and new values in `last`. The override points at
// `ops_`, so it is removed in TearDown before the fixture goes away.
class FlightPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    ops_ = OpenGlDeviceOps();
    ops_.setDevicePalette = PaletteRecorder::SetPalette;
    SetDevice3DOverride(&ops_);
    gRenderMode = 2;
    ASSERT_EQ(InitFlightPalette(), 1);
    // Fades persist from flight to flight: start each case without any.
    SetPaletteFade(0, 0, 0, 0);
    SetPaletteFade(1, 0, 0, 0);
    // Zeroed after the setup calls, so a case counts its own uploads alone. `last` is not cleared
    // here.
    PaletteRecorder::uploads = 0;
  }
  void TearDown() override {
    FreeFlightPalette();
    SetDevice3DOverride(nullptr);
    gRenderMode = 0;
  }
  // Commits until the first upload; the number of flushes it took.
  static int FlushesUntilCommit(int most) {
    const int before = PaletteRecorder::uploads;
    for (int i = 1; i <= most; ++i) {
      CommitPalette();
      if (PaletteRecorder::uploads != before) return i;
    }
    return 0;
  }
  // Valid only once an upload has filled `last`, so cases commit before they read a slot. Each
  // slot has three 16-bit values: red, green, blue.
  static const uint16_t* Device(int slot) { return &PaletteRecorder::last[size_t(slot) * 3]; }
  Device3DOps ops_;
};

TEST_F(FlightPalette, AllocationSharesQuantisedColoursAndKeepsFixedHints) {
  const int32_t dark = AllocateColourSlot(0, Rgba(0x20, 0x10, 0x40));
  EXPECT_GE(dark, kFirstFreeSlot);
  EXPECT_LE(dark, kLastFreeSlot);
  struct Case {
    const char* name;
    int32_t hint;
    uint32_t colour;
    int32_t expected;  // -1: a slot other than `dark`
  };
  const Case cases[] = {
      {"low two bits of a dark channel", 0, Rgba(0x23, 0x11, 0x43), dark},
      {"its own slot as the hint", dark, Rgba(0x21, 0x12, 0x42), dark},
      {"a fixed hint whatever the colour", 18, Rgba(1, 2, 3), 18},
      {"fixed hint 245", 245, Rgba(0x20, 0x10, 0x40), 245},
      {"bright channels share by 16", 0, Rgba(0x20, 0x10, 0xF0), -1},
  };
  // The order matters: `dark` already holds its colour, so 0x23, 0x11, 0x43 drop their low two
  // bits to 0x20, 0x10, 0x40 and find it again.
  for (const Case& c : cases) {
    const int32_t got = AllocateColourSlot(c.hint, c.colour);
    if (c.expected >= 0) EXPECT_EQ(got, c.expected) << c.name;
    else EXPECT_NE(got, dark) << c.name;
  }
  // 0xFC and 0xF0 differ by 12, more than the dark step of 4 but within one bright step of 16.
  EXPECT_EQ(AllocateColourSlot(0, Rgba(0x20, 0x10, 0xFC)), AllocateColourSlot(0, Rgba(0x20, 0x10, 0xF0)));
}

TEST_F(FlightPalette, TheSlotUnusedLongestIsRecolouredFirst) {
  // Fill every free slot, one colour per frame.
  std::vector<int32_t> slots;
  // Slots 22 to 239 make 218. Channels in multiples of 16 stay distinct after quantising, so no
  // two requests share a slot.
  for (int i = 0; i < 218; ++i) {
    slots.push_back(AllocateColourSlot(0, Rgba(uint8_t(16 * (i % 16)), uint8_t(16 * (i / 16)), 0)));
    // The commit ends the frame, giving every slot a different age, with slots[0] the oldest.
    CommitPalette();
  }
  std::vector<int32_t> sorted = slots;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "all distinct";
  // The first colour is still drawn every frame: the next new colour must not take its slot.
  AllocateColourSlot(slots[0], Rgba(0, 0, 0));
  CommitPalette();
  // 0x99 in blue matches none of the colours above, so a slot has to be recoloured. slots[0] was
  // just used again, which leaves slots[1] the oldest.
  const int32_t fresh = AllocateColourSlot(0, Rgba(0x99, 0x99, 0x99));
  EXPECT_NE(fresh, slots[0]);
  EXPECT_EQ(fresh, slots[1]);
  // A locked slot is never handed out.
  LockColourSlot(slots[2], 1);
  // With slots[1] freshly recoloured, slots[2] would be next in age; only the lock keeps it out.
  EXPECT_NE(AllocateColourSlot(0, Rgba(0x55, 0x11, 0x99)), slots[2]);
  EXPECT_EQ(AllocateColourSlot(slots[2], Rgba(0x55, 0x11, 0x99)), slots[2]) << "as a fixed hint";
}

TEST_F(FlightPalette, CommitsAreScheduledByTheShortestDelay) {
  FlushesUntilCommit(1);  // the initial colours
  EXPECT_EQ(FlushesUntilCommit(3), 0) << "nothing pending";
  EXPECT_EQ(SetSlotColour(30, Rgba(1, 2, 3), 5), 1);
  EXPECT_EQ(SetSlotColour(31, Rgba(1, 2, 4), 2), 1);
  EXPECT_EQ(FlushesUntilCommit(10), 3) << "delay 2: the third flush";
  EXPECT_EQ(SetSlotColour(31, Rgba(1, 2, 4), 0), 0) << "the same colour";
  // These are flushes four to six since slot 30 was set. Its own delay of 5 would have run out on
  // the sixth, so this also shows that the earlier upload took its change along.
  EXPECT_EQ(FlushesUntilCommit(3), 0);
  SetPaletteFade(0, 0, 0, 0);  // unchanged fade values
  EXPECT_EQ(FlushesUntilCommit(3), 0);
  SetPaletteFade(1, 300, 0, Rgba(255, 0, 0));
  EXPECT_EQ(FlushesUntilCommit(3), 1);
}

TEST_F(FlightPalette, GammaEndsAndTheTransparentSlot) {
  EXPECT_EQ(GetGammaTable()[0], 0);
  EXPECT_EQ(GetGammaTable()[255], 255);
  EXPECT_GT(GetGammaTable()[64], 64) << "gamma 130 brightens the middle";
  FlushesUntilCommit(1);
  // Device values carry the 8-bit level in the high byte, so full blue is 255 << 8 = 0xFF00.
  EXPECT_EQ(Device(240)[0], 0);
  EXPECT_EQ(Device(240)[1], 0);
  EXPECT_EQ(Device(240)[2], 0xFF00);
  SetSlotColour(240, Rgba(255, 255, 255), 0);
  FlushesUntilCommit(1);
  EXPECT_EQ(Device(240)[2], 0xFF00) << "blue whatever its colour";
  EXPECT_EQ(Device(240)[0], 0);
  EXPECT_EQ(Device(241)[0], 0xFF00);
}

TEST_F(FlightPalette, ModelColoursAreVisibleFromTheFirstCommit) {
  const int32_t slot = AllocateColourSlot(0, Rgba(200, 100, 50));
  FlushesUntilCommit(1);
  const uint16_t* c = Device(slot);
  // The exact colour is stored, not the quantised one used for sharing: 50 is looked up as 50, not
  // as 48.
  EXPECT_EQ(c[0] >> 8, GetGammaTable()[200]);
  EXPECT_EQ(c[1] >> 8, GetGammaTable()[100]);
  EXPECT_EQ(c[2] >> 8, GetGammaTable()[50]);
}

TEST_F(FlightPalette, TheSceneFadeReachesTheFreeSlotsOnly) {
  // Second amounts fade the model colours (22-239), first amounts the fixed slots.
  SetSlotColour(22, Rgba(255, 255, 255), 0);
  SetSlotColour(239, Rgba(255, 255, 255), 0);
  SetPaletteFade(0, 0, 255, Rgba(0, 0, 0));
  FlushesUntilCommit(1);
  struct Case {
    int slot;
    bool faded;
  };
  // The slots sit on both sides of each boundary. Slot 240 is left out because it is always blue:
  // its red and green are 0 and would pass for faded.
  for (Case c : {Case{21, false}, Case{22, true}, Case{239, true}, Case{240 + 1, false}, Case{1, false}}) {
    const bool black = Device(c.slot)[0] >> 8 == 0 && Device(c.slot)[1] >> 8 == 0;
    EXPECT_EQ(black, c.faded) << "slot " << c.slot;
  }
  // The second amount returns to 0 in the same call, so slot 22 must come back while slot 1 goes
  // black.
  SetPaletteFade(0, 255, 0, Rgba(0, 0, 0));
  FlushesUntilCommit(1);
  EXPECT_EQ(Device(1)[0] >> 8, 0) << "slot 1 fades with the instruments";
  EXPECT_GT(Device(22)[0] >> 8, 200);
}

TEST_F(FlightPalette, ColourArithmetic) {
  const uint32_t a = Rgba(100, 200, 40) & 0x80FFFFFFu;  // alpha 0x80
  EXPECT_EQ(BlendColours(a, Rgba(200, 0, 40), 128), (Rgba(150, 100, 40) & 0x80FFFFFFu));
  // The amount is capped at 255 of 256, so red gains 99.6 and stops at 199, one short of the
  // target 200.
  EXPECT_EQ(BlendColours(a, Rgba(200, 0, 40), 999), (Rgba(199, 0, 40) & 0x80FFFFFFu));
  // 16384 leaves the colour whole and 128 is half of 256, so 200 becomes 100.
  EXPECT_EQ(ScaleColour(Rgba(200, 100, 50), 16384, 128), Rgba(100, 50, 25));
  // Only the low 16 bits count: 0x10080 acts as 0x80, which is 128.
  EXPECT_EQ(ScaleColourBy(Rgba(200, 100, 50), 0x10080), Rgba(100, 50, 25)) << "16 bits";
  // Grey 120 tints toward (120, 60, 0); amounts above 255 count as 255.
  EXPECT_EQ(TintTowardAmber(Rgba(120, 120, 120), 256), Rgba(120, 60, 0));
  EXPECT_EQ(TintTowardAmber(Rgba(120, 120, 120), 0), Rgba(120, 120, 120));
}

TEST_F(FlightPalette, InstrumentLightingFollowsTheLightLevel) {
  SetInstrumentLighting(255, 0);
  EXPECT_EQ(gColourSlots[12].colour, GetFixedSlotTableColour(12));
  EXPECT_EQ(gColourSlots[18].colour, ScaleColourBy(Rgba(255, 239, 197), 250));
  // Even full light scales by 255/256, so the expected value is computed and not taken straight
  // from the table.
  EXPECT_EQ(gColourSlots[2].colour, ScaleColour(GetFixedSlotTableColour(2), 16384, 255));
  SetInstrumentLighting(100, 50);
  EXPECT_EQ(gColourSlots[18].colour, ScaleColourBy(Rgba(0xCC, 0x70, 0x14), 250)) << "night light";
  // The table colour is dimmed first and tinted afterwards, by the light level 100 and then the
  // amount 50.
  EXPECT_EQ(gColourSlots[3].colour,
            TintTowardAmber(ScaleColour(GetFixedSlotTableColour(3), 16384, 100), 50));
}

}  // namespace
