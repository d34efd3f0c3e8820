// The flight palette: 256 colour slots shared by everything a flight draws. Slots 1-21 and
// 240-254 are fixed (cockpit, head-up display, instruments), 22-239 are handed out to the RGBA
// colours of models, terrain, sky and effects. Changes are batched and committed to the device
// (through SetPaletteEntries) at the next Viewport flush, through a gamma curve and two fade
// tables: table A for the fixed slots, table B for the allocatable ones.
#pragma once

#include <cstdint>

// One slot. Colours are RGBA words with red in the lowest byte.
struct ColourSlot {
  uint32_t colour;
  uint32_t index;
  uint32_t key;      // quantised colour of an allocated slot; kFixedSlotKey for a locked slot
  int32_t lastUse;   // gPaletteClock at the slot's last use; -1 when never used
};
static_assert(sizeof(ColourSlot) == 16);

constexpr uint32_t kFixedSlotKey = 0xFFFFFFFFu;
constexpr int32_t kFirstFreeSlot = 22;
constexpr int32_t kLastFreeSlot = 239;
constexpr uint8_t kTransparentSlot = 240;  // in the 3D modes: the 3D picture shows through

// Null until InitFlightPalette; Viewports cannot be created without it.
extern ColourSlot* gColourSlots;
// The slot whose colour the 3D devices clear and fog to (the world scene locks it).
extern int32_t gFogColourSlot;
// Counts commit attempts (one per Viewport flush): the clock of the slots' last use. Every
// slot AllocateColourSlot hands out is stamped with it, so callers need not stamp slots.
extern uint32_t gPaletteClock;

// Built at flight start before any Viewport; 0 only when the slot table cannot be allocated.
int32_t InitFlightPalette();
// Flight end: frees the slot table. The fade tables persist.
void FreeFlightPalette();

void SetFixedSlot(int32_t slot, uint32_t colour);
// lock > 0 fixes the slot, otherwise releases it for allocation. Nothing before the palette.
void LockColourSlot(int32_t slot, int32_t lock);
// 0 when the slot already had the colour; otherwise stores it and brings the commit forward
// to at most `delay` flushes from now, and returns 1.
int32_t SetSlotColour(int32_t slot, uint32_t colour, int32_t delay);
// The slot for `colour`, given the slot the caller last used for it. Fixed hints are returned
// unchanged; a slot whose quantised colour matches is shared; otherwise the least recently used
// free slot is recoloured. Every slot handed out is stamped with the palette clock.
int32_t AllocateColourSlot(int32_t currentSlot, uint32_t colour);
// The cockpit's vision fade of the g-load (level 0..255, RGBA colour), set every drawn frame;
// the 3D back ends apply it, the software mode gets it through fade group 1.
extern int32_t gVisionFadeLevel;
extern uint32_t gVisionFadeColour;
// group 0 for argument 0, else 1; amounts above 255 count as 255.
void SetPaletteFade(int32_t group, int32_t firstAmount, int32_t secondAmount, uint32_t colour);
// Recolours the fixed slots 1-21 for a light level (200 and above: daylight) and a warm tint.
void SetInstrumentLighting(int32_t level, int32_t tint);
// Called first by every Viewport flush: sends slots 1-254 to the device when a commit is due.
void CommitPalette();

// Colour arithmetic; results keep the alpha of the first colour.
uint32_t BlendColours(uint32_t c1, uint32_t c2, int32_t amount);
uint32_t ScaleColour(uint32_t colour, int32_t factor, int32_t amount);
uint32_t ScaleColourBy(uint32_t colour, int32_t amount);
uint32_t TintTowardAmber(uint32_t colour, int32_t amount);

// The gamma of the palette's curve: every colour the palette sends to the device goes through
// it, and the 3D devices put it on the colours of their polygons too.
constexpr int32_t kPaletteGamma = 130;

// Reading access for tests and the device back ends.
const uint8_t* GetGammaTable();           // 256 entries, valid from the program's start
const uint8_t* GetQuantiseTable();        // 256 entries
int32_t GetCommitCountdown();
// Device colour of slot i as last committed: u16 triples whose high bytes count.
const uint16_t* GetCommittedColour(int32_t slot);
// The table colour of a fixed slot (1-21, 240-254); 0 for others.
uint32_t GetFixedSlotTableColour(int32_t slot);
