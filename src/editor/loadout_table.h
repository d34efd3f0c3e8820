// The aircraft loadouts the editor offers: for every aircraft kind from 8 to 24 sixteen loadouts
// of ten station letters (A an empty station; the wingmen use kind 8's rows), the short store
// names of the letters in the own and the enemy set, and the text of a loadout's menu line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kLoadoutStations = 10;

// The ten station letters of a kind's loadout ("AAAAAAAAAA" for a kind without loadouts or a
// loadout outside 0..15).
const char* LoadoutStations(uint32_t kind, uint32_t loadout);
// Whether the menu offers the loadout: loadout 0 always, another when a station holds a store.
bool IsLoadoutOffered(uint32_t kind, uint32_t loadout);
// Whether a station of the loadout holds the letter.
bool LoadoutHoldsLetter(uint32_t kind, uint32_t loadout, char letter);
// The short store name of a letter A..T ("" for R and outside), own set below kind 20, the
// enemy set from kind 20.
const char* ShortStoreName(uint32_t kind, char letter);
// The loadout name, and for a loadout with counted stores "   (" their entries ")": one entry
// per counted letter (B, D to Q, T) in alphabetical order, "x%d" after a count above 1.
void LoadoutLineText(uint32_t kind, uint32_t loadout, char* out, size_t size);
