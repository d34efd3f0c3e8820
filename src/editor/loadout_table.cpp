/*
 * Looks up what hangs on an aircraft's stations for a kind and loadout, and turns that into menu
 * text. A loadout is a string with one letter per station, read from a constant table by
 * LoadoutStations, which the offer test, the letter search and the text line all go through. Any
 * combination the table lacks comes back as the all-empty string, never null, so callers can read
 * it unchecked. Nothing here changes after start-up, and the returned strings are constants that
 * nobody frees.
 */
#include "editor/loadout_table.h"

#include <cstdio>
#include <cstring>

#include "editor/mission_units.h"

namespace {

constexpr const char* kEmpty = "AAAAAAAAAA";
constexpr uint32_t kFirstLoadoutKind = 8, kLastLoadoutKind = 24;

struct LoadoutRow {
  uint8_t loadout;
  // Null in the unused rows of a KindLoadouts entry, which aggregate initialization fills with
  // zeros. Every real string must have at least kLoadoutStations letters, since readers walk that
  // many without looking for the end.
  const char* stations;
};
struct KindLoadouts {
  uint32_t kinds[5];  // the kinds that share these rows (0 ends)
  LoadoutRow rows[16];
};

// Every loadout not listed is all empty stations.
const KindLoadouts kLoadouts[] = {
    {{8, 10},
     {{1, "AAAAAUAAAA"}, {2, "BAAAAUAAAB"}, {3, "BHTAHUATHB"}, {4, "BEEEAUEEEB"},
      {5, "BDADQUDADB"}, {6, "BEFANUAFEB"}, {7, "BFQDQUDQFB"}, {8, "BAQAQUAQAB"},
      {9, "BDQDAUDQDB"}, {10, "BFFDQUDFFB"}, {11, "BGAAQUAAGB"}, {12, "BMMAQUAMMB"},
      {13, "BJJAQUAJJB"}, {14, "BMQAQUAQMB"}, {15, "BAPAQUAPAB"}}},
    {{9},
     {{1, "AAAAAUAAAA"}, {2, "BAAAAUAAAB"}, {5, "BDDDQUDDDB"}, {7, "CDQDQUDQDC"},
      {8, "BAQAQUAQAB"}, {9, "BDDDAUDDDB"}}},
    {{11},
     {{1, "AAAAAUAAAA"}, {3, "AATTAUTTAA"}, {4, "BEEEAUEEEB"}, {6, "FENNAUNNEF"},
      {8, "BAQAQUAQAB"}, {10, "AFFFQUFFFA"}, {11, "BAAGQUGAAB"}, {12, "AMMMQUMMMA"},
      {13, "AJJJQUJJJA"}, {14, "AMMQQUQMMA"}}},
    {{12, 24}, {{11, "JJJJJAJJJJ"}, {15, "AAPPAAPPAA"}}},
    {{15}, {{11, "JJJJJAJJJJ"}, {12, "MMMMMAMMMM"}, {15, "APPPAAPPPA"}}},
    {{16}, {{11, "AAMAAAAMAA"}}},
    {{20},
     {{1, "AAAAAUAAAA"}, {2, "BAAAAUAAAB"}, {5, "BADAAUADAB"}, {7, "BBAAQUAABB"},
      {8, "BAQAQUAQAB"}, {9, "AADAQUADAA"}}},
    {{21},
     {{1, "AAAAAUAAAA"}, {2, "BAAAAUAAAB"}, {5, "BADAAUADAB"}, {7, "BBAAQUAABB"},
      {8, "BAQAQUAQAB"}, {9, "BADAQUADAB"}}},
    {{22},
     {{1, "AAAAAUAAAA"}, {3, "BHTAHUATHB"}, {4, "BEEEAUEEEB"}, {6, "BEFANUAFEB"},
      {8, "BAQAQUAQAB"}, {10, "BFFAQUAFFB"}, {11, "AGGAQUAGGA"}, {12, "AJJAQUAJJA"},
      {13, "BAQLQULQAB"}, {15, "BAPAQUAPAB"}}},
    {{23},
     {{1, "AAAAAUAAAA"}, {2, "BAAAAUAAAB"}, {3, "BTTDQUDTTB"}, {5, "CDDAQUADDC"},
      {6, "BEFANUAFEB"}, {7, "BDDDQUDDDB"}, {8, "BAQAQUAQAB"}, {9, "DDDDAUDDDD"},
      {10, "BFFDQUDFFB"}, {11, "DAGGQUAGAD"}, {12, "DAJJQUAJAD"}, {13, "DAQLQULQAD"},
      {15, "BAPDQUDPAB"}}},
};

// Letters A to T.
const char* const kOwnStores[20] = {"-",   "9M",  "9M",  "120", "MAV", "HARM", "82",
                                    "82H", "82L", "83",  "83L", "84",  "84L",  "CBU",
                                    "WE",  "B57", "EXT", "",    "FLIR", "DUR"};
const char* const kEnemyStores[20] = {"-",   "AA8", "AA8",  "AA7",  "AS9", "AS12", "25G",
                                      "25H", "25L", "50G",  "50L",  "150G", "150L", "RBK",
                                      "KAB", "NUKE", "EXT", "",    "FLIR", "BtAB"};

// C is left out because its missiles are added to B's count; A, R, S and U never show in the text.
bool IsCountedLetter(char letter) {
  return letter == 'B' || (letter >= 'D' && letter <= 'Q') || letter == 'T';
}

}  // namespace

const char* LoadoutStations(uint32_t kind, uint32_t loadout) {
  // The wingmen fly the S/V-41's loadouts.
  if (kind == kKindWingman1 || kind == kKindWingman2) kind = kKindFriendlySv41;
  if (kind < kFirstLoadoutKind || kind > kLastLoadoutKind || loadout >= kLoadoutCount) return kEmpty;
  // The first entry naming the kind settles the answer, so a kind listed in two entries would only
  // ever use the earlier one.
  for (const KindLoadouts& entry : kLoadouts) {
    bool ours = false;
    for (uint32_t k : entry.kinds) ours = ours || (k != 0 && k == kind);
    if (!ours) continue;
    for (const LoadoutRow& row : entry.rows) {
      // The null test matters for loadout 0: unused rows also carry number 0 and would otherwise
      // match and return null.
      if (row.stations != nullptr && row.loadout == loadout) return row.stations;
    }
    return kEmpty;
  }
  return kEmpty;
}

// Loadout 0 is offered for every kind, though its stations are all empty; any other number needs a
// row with something on it.
bool IsLoadoutOffered(uint32_t kind, uint32_t loadout) {
  if (loadout == 0) return true;
  if (loadout >= kLoadoutCount) return false;
  return std::strcmp(LoadoutStations(kind, loadout), kEmpty) != 0;
}

bool LoadoutHoldsLetter(uint32_t kind, uint32_t loadout, char letter) {
  return std::memchr(LoadoutStations(kind, loadout), letter, kLoadoutStations) != nullptr;
}

const char* ShortStoreName(uint32_t kind, char letter) {
  if (letter < 'A' || letter > 'T') return "";
  return (kind >= kKindMig21 ? kEnemyStores : kOwnStores)[letter - 'A'];
}

void LoadoutLineText(uint32_t kind, uint32_t loadout, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s", LoadoutName(loadout));
  const char* stations = LoadoutStations(kind, loadout);
  int counts[26] = {};
  // For example, BHTAHUATHB counts B 2, H 6 (three stations of two) and T 2, while CDQDQUDQDC
  // counts B 4, D 4 and Q 3.
  for (size_t i = 0; i < kLoadoutStations; ++i) {
    const char c = stations[i];
    if (c < 'A' || c > 'Z') continue;
    // G, H and J hang two bombs on a station; C is a double rack of B's missiles.
    if (c == 'C') counts['B' - 'A'] += 2;
    else counts[c - 'A'] += (c == 'G' || c == 'H' || c == 'J') ? 2 : 1;
  }
  // Without a counted letter, as in AAAAAUAAAA, the line stays the bare loadout name instead of
  // ending in empty brackets.
  bool any = false;
  for (char c = 'A'; c <= 'Z'; ++c) any = any || (IsCountedLetter(c) && counts[c - 'A'] > 0);
  if (!any) return;
  size_t used = std::strlen(out);
  auto append = [&](const char* text) {
    // Once the buffer is full further pieces are dropped; used is measured again after each write,
    // so a cut-off piece cannot push it past size.
    if (used + 1 >= size) return;
    std::snprintf(out + used, size - used, "%s", text);
    used += std::strlen(out + used);
  };
  append("   (");
  bool first = true;
  char entry[24];
  // Stores are listed in letter order, not station order.
  for (char c = 'A'; c <= 'Z'; ++c) {
    const int n = counts[c - 'A'];
    if (!IsCountedLetter(c) || n == 0) continue;
    if (!first) append(", ");
    first = false;
    if (n > 1) std::snprintf(entry, sizeof entry, "%sx%d", ShortStoreName(kind, c), n);
    else std::snprintf(entry, sizeof entry, "%s", ShortStoreName(kind, c));
    append(entry);
  }
  append(")");
}
