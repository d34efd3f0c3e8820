/*
 * Holds 256 colour slots and sends them to the screen through gamma and fade tables. Changing a
 * slot or a fade does not touch the device; it sets a shared countdown, and CommitPalette, called
 * once per flush, rebuilds what is needed when that countdown runs out. Locked slots keep their
 * place, while the allocatable range is shared out by quantised colour and reused by age.
 * InitFlightPalette has to succeed first: without the slot array the slot setters do nothing.
 */
#include "graphics/flight_palette.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/graphics_core.h"

ColourSlot* gColourSlots = nullptr;
int32_t gFogColourSlot = 0;
uint32_t gPaletteClock = 0;
int32_t gVisionFadeLevel = 0;
uint32_t gVisionFadeColour = 0xFF000000u;

namespace {

// One fade colour with two strengths: first acts on table A, second on table B. The applied values
// record what the tables were last built with, and -1 forces a rebuild.
struct FadeGroup {
  uint32_t colour = 0;
  int32_t first = 0, second = 0;
  int32_t appliedFirst = -1, appliedSecond = -1;
};

uint8_t gGamma[256];
uint8_t gQuantise[256];
FadeGroup gFade[2];
uint16_t gTableA[256][3];
uint16_t gTableB[256][3];
// Flushes left until the next commit: 0 commits at the coming flush, -1 means nothing is pending.
int32_t gCountdown = -1;
uint16_t gDevice[256][3];

struct FixedColour {
  int32_t slot;
  uint32_t rgb;  // 0xRRGGBB
};
constexpr FixedColour kFixedColours[] = {
    {1, 0xFEFEFE},   {2, 0x9CB5CC},   {3, 0x8C929A},   {4, 0x7F848C},   {5, 0x72767D},
    {6, 0x65696E},   {7, 0x585B60},   {8, 0x4B4E51},   {9, 0x393A3D},   {10, 0x313234},
    {11, 0x242526},  {12, 0x000F00},  {13, 0xA67D0D},  {14, 0x330E0E},  {15, 0x181818},
    {16, 0xFFEC10},  {17, 0x101010},  {18, 0xCC7014},  {19, 0x000000},  {20, 0x80460C},
    {21, 0x331C05},  {240, 0x0000FF}, {241, 0xFFFFFF}, {242, 0xFF1414}, {243, 0xFFD232},
    {244, 0xFFFF64}, {245, 0xFFFFC8}, {246, 0x000000}, {247, 0x404040}, {248, 0x808080},
    {249, 0xFFFFC8}, {250, 0x002000}, {251, 0x004000}, {252, 0x008000}, {253, 0x00C800},
    {254, 0x00FF00},
};

// 0xRRGGBB as an RGBA word (red lowest) with alpha FF.
constexpr uint32_t Rgba(uint32_t rgb) {
  // Swaps red and blue: 0x9CB5CC becomes 0xFFCCB59C.
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16) | 0xFF000000u;
}

int32_t R(uint32_t c) { return int32_t(c & 0xFF); }
int32_t G(uint32_t c) { return int32_t((c >> 8) & 0xFF); }
int32_t B(uint32_t c) { return int32_t((c >> 16) & 0xFF); }
uint32_t Pack(int32_t r, int32_t g, int32_t b, uint32_t alphaFrom) {
  return (uint32_t(r) & 0xFF) | (uint32_t(g) & 0xFF) << 8 | (uint32_t(b) & 0xFF) << 16 |
         (alphaFrom & 0xFF000000u);
}
int32_t Clamp255(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Colours that quantise alike get the same key and so share a slot. Alpha plays no part.
uint32_t KeyOf(uint32_t colour) {
  return uint32_t(gQuantise[R(colour)]) | uint32_t(gQuantise[G(colour)]) << 8 |
         uint32_t(gQuantise[B(colour)]) << 16;
}

void BuildGamma(int32_t g) {
  const double e = (g - 100) / 100.0;
  for (int i = 0; i < 256; ++i) {
    // Equals 256 * (i / 256)^(1 - e). With g at 100 the curve is the identity; with g at 150, e is
    // 0.5 and 64 becomes 16 * 8 = 128.
    const double v = std::pow(256.0, e) * std::pow(double(i), 1.0 - e);
    gGamma[i] = uint8_t(v >= 255.0 ? 255 : int32_t(v));
  }
}
// The curve is there before the first flight: the 3D devices show their colours through it.
const bool gGammaBuilt = (BuildGamma(kPaletteGamma), true);

// Steps of 4 up to 85, 8 up to 170 and 16 above, so dark shades are told apart more finely: 85
// gives 84, 170 gives 168, 200 gives 192.
void BuildQuantise() {
  for (int i = 0; i < 256; ++i)
    gQuantise[i] = uint8_t(i < 86 ? (i & 0xFC) : i <= 170 ? (i & 0xF8) : (i & 0xF0));
}

void BuildFadeTable(uint16_t table[256][3], int32_t amount0, uint32_t colour0, int32_t amount1,
                    uint32_t colour1) {
  for (int i = 0; i < 256; ++i) {
    int32_t c[3] = {gGamma[i], gGamma[i], gGamma[i]};
    const int32_t target0[3] = {R(colour0), G(colour0), B(colour0)};
    const int32_t target1[3] = {R(colour1), G(colour1), B(colour1)};
    for (int k = 0; k < 3; ++k) {
      // The fades work one after the other on the gamma-corrected value, so the second also covers
      // the first. Amounts are 256ths: from 100 towards 200 at 128 gives 150.
      if (amount0 != 0) c[k] += ((target0[k] - c[k]) * amount0) >> 8;
      if (amount1 != 0) c[k] += ((target1[k] - c[k]) * amount1) >> 8;
      table[i][k] = uint16_t((c[k] & 255) << 8);
    }
  }
}

// Brings a commit forward to at most `delay` flushes from now.
void ScheduleCommit(int32_t delay) {
  // A commit that is already due sooner stays: countdown 0 with delay 5 remains 0, while countdown
  // 3 with delay 0 becomes 0.
  if (!(gCountdown >= 0 && gCountdown <= delay)) gCountdown = delay;
}

// Fixed slots fade with table A, the allocatable range with table B.
bool UsesTableA(int32_t slot) { return slot < kFirstFreeSlot || slot > kLastFreeSlot; }

}  // namespace

int32_t InitFlightPalette() {
  // A second call keeps the existing array and resets its contents. The result is 0 when the
  // memory cannot be had.
  if (!gColourSlots) {
    gColourSlots = static_cast<ColourSlot*>(std::calloc(256, sizeof(ColourSlot)));
    if (!gColourSlots) return 0;
  }
  BuildGamma(kPaletteGamma);
  BuildQuantise();
  for (int32_t i = 0; i < 256; ++i) gColourSlots[i] = {0, uint32_t(i), 0, -1};
  gColourSlots[0].colour = 0xFF000000u;
  gColourSlots[0].key = gColourSlots[0].colour;
  // Must follow the loop above, which would wipe the locks. The new colours also schedule the
  // first commit.
  for (const FixedColour& f : kFixedColours) SetFixedSlot(f.slot, Rgba(f.rgb));
  // Both tables are rebuilt at the first commit: a table left from nothing would send every
  // colour as black.
  for (FadeGroup& g : gFade) {
    g.appliedFirst = -1;
    g.appliedSecond = -1;
    g.second = 0;
  }
  return 1;
}

void FreeFlightPalette() {
  std::free(gColourSlots);
  // Cleared so that later calls see there is no palette and leave early.
  gColourSlots = nullptr;
}

void SetFixedSlot(int32_t slot, uint32_t colour) {
  // The lock keeps AllocateColourSlot from giving this slot to another colour.
  LockColourSlot(slot, 1);
  SetSlotColour(slot, colour, 0);
}

void LockColourSlot(int32_t slot, int32_t lock) {
  if (!gColourSlots) return;
  // Unlocking resets the key, which makes a slot in the allocatable range available again.
  gColourSlots[slot & 255].key = lock > 0 ? kFixedSlotKey : 0;
}

int32_t SetSlotColour(int32_t slot, uint32_t colour, int32_t delay) {
  if (!gColourSlots) return 0;
  ColourSlot& s = gColourSlots[slot & 255];
  // An unchanged colour schedules nothing, so callers may set the same value each frame at no
  // cost.
  if (s.colour == colour) return 0;
  s.colour = colour;
  ScheduleCommit(delay);
  return 1;
}

// Tries the caller's slot, then any slot with the same key, then takes over the one unused for
// longest. A slot found by key keeps the colour it has, which may differ slightly from the one
// asked for. Callers should store the result and pass it back next time.
int32_t AllocateColourSlot(int32_t currentSlot, uint32_t colour) {
  if (!gColourSlots) return currentSlot & 255;
  const int32_t current = currentSlot & 255;
  if (gColourSlots[current].key == kFixedSlotKey) return current;
  const uint32_t key = KeyOf(colour);
  // The mask keeps the stamp from turning negative, which would make a fresh slot look like the
  // oldest.
  const int32_t stamp = int32_t(gPaletteClock & 0x7FFFFFFF);
  // A slot in use is stamped, so that the slots recoloured are those not drawn with for the
  // longest time; otherwise colours still on the screen would be taken over.
  if (current >= kFirstFreeSlot && current <= kLastFreeSlot && gColourSlots[current].key == key) {
    gColourSlots[current].lastUse = stamp;
    return current;
  }
  for (int32_t i = kFirstFreeSlot; i <= kLastFreeSlot; ++i) {
    if (gColourSlots[i].key == key) {
      gColourSlots[i].lastUse = stamp;
      return i;
    }
  }
  int32_t best = -1;
  for (int32_t i = kFirstFreeSlot; i <= kLastFreeSlot; ++i) {
    if (gColourSlots[i].key == kFixedSlotKey) continue;
    // The strict comparison lets the lowest slot win among equal ages.
    if (best < 0 || gColourSlots[i].lastUse < gColourSlots[best].lastUse) best = i;
  }
  if (best < 0) return current;  // every allocatable slot locked: keep the caller's slot
  ColourSlot& s = gColourSlots[best];
  s.colour = colour;
  s.key = key;
  s.lastUse = stamp;
  ScheduleCommit(0);
  return best;
}

void SetPaletteFade(int32_t group, int32_t firstAmount, int32_t secondAmount, uint32_t colour) {
  FadeGroup& g = gFade[group == 0 ? 0 : 1];
  firstAmount = firstAmount > 255 ? 255 : firstAmount;
  secondAmount = secondAmount > 255 ? 255 : secondAmount;
  if (g.first == firstAmount && g.second == secondAmount && g.colour == colour) return;
  ScheduleCommit(0);
  // CommitPalette compares amounts and not colours, so a new colour at the same strength needs
  // both tables marked as out of date.
  if (g.colour != colour) {
    g.appliedFirst = -1;
    g.appliedSecond = -1;
  }
  g.first = firstAmount;
  g.second = secondAmount;
  g.colour = colour;
}

void SetInstrumentLighting(int32_t level, int32_t tint) {
  const uint32_t light = level >= 200 ? Rgba(0xFFEFC5) : Rgba(0xCC7014);
  for (int32_t slot = 1; slot <= 21; ++slot) {
    // Starts from the fixed table and not from the slot's present colour, so repeated calls do not
    // darken the panel further and further.
    const uint32_t table = GetFixedSlotTableColour(slot);
    uint32_t c;
    if (slot == 12) {
      c = table;
    } else if (slot == 18) {
      c = ScaleColourBy(light, 250);
    } else if (slot == 20) {
      c = ScaleColourBy(light, 170);
    } else if (slot == 21) {
      c = ScaleColourBy(light, 100);
    } else {
      // 16384 * 256 is 2^22, so this scales by level / 256: a channel of 200 at level 128 becomes
      // 100.
      c = ScaleColour(table, 16384, level);
      if (tint != 0) c = TintTowardAmber(c, tint);
    }
    SetSlotColour(slot, c, 0);
  }
}

void CommitPalette() {
  // Advances at every flush, with or without a commit, because AllocateColourSlot measures age by
  // it.
  ++gPaletteClock;
  const int32_t was = gCountdown;
  if (gCountdown >= 0) --gCountdown;
  // Tests the count from before the decrement: delay 0 commits in this call, delay 2 in the third
  // call from now.
  if (was != 0 || !gColourSlots) return;
  // Both groups feed both tables, so a change in either one rebuilds the table for the two
  // together.
  if (gFade[0].first != gFade[0].appliedFirst || gFade[1].first != gFade[1].appliedFirst) {
    gFade[0].appliedFirst = gFade[0].first;
    gFade[1].appliedFirst = gFade[1].first;
    BuildFadeTable(gTableA, gFade[0].first, gFade[0].colour, gFade[1].first, gFade[1].colour);
  }
  if (gFade[0].second != gFade[0].appliedSecond || gFade[1].second != gFade[1].appliedSecond) {
    gFade[0].appliedSecond = gFade[0].second;
    gFade[1].appliedSecond = gFade[1].second;
    BuildFadeTable(gTableB, gFade[0].second, gFade[0].colour, gFade[1].second, gFade[1].colour);
  }
  for (int32_t i = 0; i < 256; ++i) {
    const uint32_t c = gColourSlots[i].colour;
    const uint16_t(*t)[3] = UsesTableA(i) ? gTableA : gTableB;
    gDevice[i][0] = t[R(c)][0];
    gDevice[i][1] = t[G(c)][1];
    gDevice[i][2] = t[B(c)][2];
  }
  if (gRenderMode == 1 || gRenderMode == 2) {
    // Written after the fades, so that in these modes the transparent slot reaches the device as
    // the same pure blue at any fade strength.
    gDevice[kTransparentSlot][0] = 0;
    gDevice[kTransparentSlot][1] = 0;
    gDevice[kTransparentSlot][2] = 0xFF00;
  }
  // Entries 0 and 255 are left out.
  SetPaletteEntries(1, 254, &gDevice[1][0]);
}

uint32_t BlendColours(uint32_t c1, uint32_t c2, int32_t amount) {
  // The limit of 255 in 256ths stops just short of the second colour: from 0 towards 255 it
  // reaches 254. Alpha stays that of the first.
  amount = Clamp255(amount);
  return Pack(R(c1) + (((R(c2) - R(c1)) * amount) >> 8), G(c1) + (((G(c2) - G(c1)) * amount) >> 8),
              B(c1) + (((B(c2) - B(c1)) * amount) >> 8), c1);
}

uint32_t ScaleColour(uint32_t colour, int32_t factor, int32_t amount) {
  amount = Clamp255(amount);
  auto ch = [&](int32_t v) { return int32_t((int64_t(v) * factor * amount) >> 22); };
  return Pack(ch(R(colour)), ch(G(colour)), ch(B(colour)), colour);
}

uint32_t ScaleColourBy(uint32_t colour, int32_t amount) {
  const int32_t a = int32_t(uint16_t(amount));
  return Pack((R(colour) * a) >> 8, (G(colour) * a) >> 8, (B(colour) * a) >> 8, colour);
}

uint32_t TintTowardAmber(uint32_t colour, int32_t amount) {
  // Weighs the brightness and gives amber half as much green as red, with no blue: white yields
  // 253 and so the target (253, 126, 0).
  const int32_t y = R(colour) / 4 + G(colour) / 2 + B(colour) / 4;
  return BlendColours(colour, Pack(y, y / 2, 0, 0), amount < 255 ? amount : 255);
}

const uint8_t* GetGammaTable() { return gGamma; }
const uint8_t* GetQuantiseTable() { return gQuantise; }
int32_t GetCommitCountdown() { return gCountdown; }
// Points into the live table, so the values change with the next commit.
const uint16_t* GetCommittedColour(int32_t slot) { return gDevice[slot & 255]; }
uint32_t GetFixedSlotTableColour(int32_t slot) {
  for (const FixedColour& f : kFixedColours)
    if (f.slot == slot) return Rgba(f.rgb);
  // Has zero alpha, which tells a slot without an entry from a black one.
  return 0;
}
