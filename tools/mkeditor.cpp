// mkeditor <terrain params> <editor palette> <strings file> <game folder>: makes the mission
// editor's content from the theatre's generated terrain and the editor's own sources:
//   - TEXT/VeskaMap.bmp, the theatre map picture in the editor palette's first 236 colours: the
//     sea by depth, the land by height with hill shading, rivers, forests, the airbases' hard
//     ground and runways, and a faint grid of 10-mile squares; one pixel is 528 feet;
//   - Missions/new.msn, empty.msn and fulldeck.msn, the sample missions (the editor's new
//     mission, one without units, and one with every category at its limit and every order),
//     each with the unit table its flight needs, made from its units over the terrain.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_geometry.h"
#include "editor/mission_document.h"
#include "editor/place_table.h"
#include "file_output.h"
#include "mission_file_writer.h"
#include "obj_reader.h"
#include "picture_writer.h"
#include "sample_missions.h"
#include "terrain_generator.h"
#include "terrain_sampler.h"

namespace {

// At 528 feet a pixel the picture covers 256 by 160 miles.
constexpr int32_t kMapWidth = 2560, kMapHeight = 1600;
// DrawMap searches this many palette entries and main writes the same number as the bitmap's
// colour table, so the two must stay equal. It must also stay at 256 or less, because a pixel is
// one byte.
constexpr int32_t kMapColours = 236;

Rgb Scale(Rgb a, double f) { return Rgb{a.r * f, a.g * f, a.b * f}; }

Rgb LandColour(double feet) {
  // Heights are in feet and ascend. DrawMap asks only for heights of 0 and above, since anything
  // lower is drawn as water.
  static const TintStop stops[] = {{0, {206, 196, 146}},    {40, {86, 128, 62}},
                                   {900, {110, 138, 70}},   {2200, {140, 138, 82}},
                                   {3800, {148, 120, 84}},  {5200, {138, 128, 118}},
                                   {6600, {200, 198, 192}}, {7600, {240, 240, 236}}};
  return TintAt(stops, feet);
}

// Works in two passes, because the shore line and the shading of a pixel need its neighbours'
// heights: first all heights, then all colours. Runways and buildings are painted over the result.
// The palette must hold at least kMapColours entries, which main checks. The result is row by row,
// one palette index per pixel.
std::vector<uint8_t> DrawMap(const GeneratedTerrain& terrain,
                             const std::vector<PaletteColour>& palette) {
  const TerrainSampler theatre(terrain);
  // Remembers the answer for each colour already matched, so that four million pixels don't each
  // search the whole palette.
  std::map<uint32_t, uint8_t> nearest;
  auto index = [&](Rgb c) {
    // Shading can lift a channel over 255 (240 * 1.22 is about 293). Without the clamp it would
    // spill into the next channel's bits of the key.
    const int r = std::clamp(int(c.r + 0.5), 0, 255), g = std::clamp(int(c.g + 0.5), 0, 255),
              b = std::clamp(int(c.b + 0.5), 0, 255);
    const uint32_t key = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    auto it = nearest.find(key);
    if (it != nearest.end()) return it->second;
    // The start value is above the largest possible distance, 255 * 255 * 9 = 585225, so some
    // entry is always chosen. On a tie the lowest index stays.
    int best = 0, bestD = 1 << 30;
    for (int i = 0; i < kMapColours; ++i) {
      const int dr = palette[size_t(i)].red - r, dg = palette[size_t(i)].green - g,
                db = palette[size_t(i)].blue - b;
      // A squared distance weighted by channel: a difference in green counts most, one in blue
      // least.
      const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
      if (d < bestD) {
        bestD = d;
        best = i;
      }
    }
    return nearest[key] = uint8_t(best);
  };

  std::vector<double> height(size_t(kMapWidth) * kMapHeight);
  for (int32_t y = 0; y < kMapHeight; ++y) {
    for (int32_t x = 0; x < kMapWidth; ++x) {
      const WorldPoint w = MapToWorld(x, y);
      // Samples half a pixel in from the point MapToWorld gives. The colour pass uses the same
      // offset, so a pixel's height and its ground shares belong to the same spot.
      height[size_t(y) * kMapWidth + size_t(x)] =
          theatre.HeightFeet(w.x + kMapPixelUnits / 2.0, w.z - kMapPixelUnits / 2.0);
    }
  }
  // Outside the picture the nearest border pixel answers, so the border neither reads past the
  // array nor gets a false shore line.
  auto at = [&](int32_t x, int32_t y) {
    x = std::clamp(x, 0, kMapWidth - 1);
    y = std::clamp(y, 0, kMapHeight - 1);
    return height[size_t(y) * kMapWidth + size_t(x)];
  };

  std::vector<uint8_t> pixels(size_t(kMapWidth) * kMapHeight);
  for (int32_t y = 0; y < kMapHeight; ++y) {
    for (int32_t x = 0; x < kMapWidth; ++x) {
      const double h = at(x, y);
      const WorldPoint w = MapToWorld(x, y);
      const double wx = w.x + kMapPixelUnits / 2.0, wz = w.z - kMapPixelUnits / 2.0;
      Rgb c;
      if (h < 0) {
        const double river = theatre.Share(wx, wz, kColourRiver);
        const Rgb deep{20, 46, 96}, shallow{70, 124, 178};
        // At 450 feet deep the weight is 0.5, halfway between the two blues.
        c = Mix(shallow, deep, -h / 900.0);
        c = Mix(c, Rgb{74, 124, 190}, river);
        // The shore line.
        if (at(x - 1, y) >= 0 || at(x + 1, y) >= 0 || at(x, y - 1) >= 0 || at(x, y + 1) >= 0) {
          // Replaces the water colour where one of the four direct neighbours is land. The line
          // lies on the water side, so land pixels keep their colour.
          c = Rgb{30, 52, 88};
        }
      } else {
        c = LandColour(h);
        const double forest = theatre.Share(wx, wz, kColourForest);
        // Full forest weighs 0.55 below 3000 feet and 0.22 from there up. Farmland and hard ground
        // are mixed in afterwards and so partly cover it.
        c = Mix(c, Rgb{52, 92, 44}, forest * 0.55 * (h < 3000 ? 1.0 : 0.4));
        const double farm = theatre.Share(wx, wz, kColourFarmland);
        c = Mix(c, Rgb{150, 156, 88}, farm * 0.35);
        const double hard = theatre.Share(wx, wz, kColourAirbase);
        c = Mix(c, Rgb{156, 152, 146}, hard * 0.8);
        // Light from the north-west: each 528-foot pixel's slope brightens or darkens it.
        const double dx = at(x + 1, y) - at(x - 1, y), dy = at(x, y + 1) - at(x, y - 1);
        const double shade = std::clamp(1.0 + (-dx - dy) / 700.0, 0.72, 1.22);
        c = Scale(c, shade);
      }
      // A faint grid of 10-mile squares.
      if (x % 100 == 0 || y % 100 == 0) c = Scale(c, 0.86);
      pixels[size_t(y) * kMapWidth + size_t(x)] = index(c);
    }
  }

  // Runways at the airbases.
  const uint8_t runway = index(Rgb{70, 70, 68}), edge = index(Rgb{200, 200, 196});
  for (uint32_t place = 2; place <= 8; ++place) {
    const MapPoint p = PlaceMapPoint(place);
    // A strip 29 pixels long and 3 high that slants in steps: i / 4 rounds towards zero, so the
    // shift is -3 at i = -14, 0 from -3 to 3, and 3 at i = 14.
    for (int32_t i = -14; i <= 14; ++i) {
      for (int32_t j = -1; j <= 1; ++j) {
        const int32_t x = p.x + i, y = p.y + j + i / 4;
        if (x >= 0 && y >= 0 && x < kMapWidth && y < kMapHeight) {
          // The light colour goes to the middle row, the dark one to the rows on either side.
          pixels[size_t(y) * kMapWidth + size_t(x)] = j == 0 ? edge : runway;
        }
      }
    }
  }
  // Towns and works at the target areas: a cluster of buildings.
  const uint8_t roof = index(Rgb{150, 70, 52}), wall = index(Rgb{60, 40, 34});
  for (uint32_t place = 13; place < uint32_t(kPlaceCount); ++place) {
    const MapPoint p = PlaceMapPoint(place);
    // Nine blocks of 4 by 4 pixels, three to a row and 5 apart, shifted by up to 2 across and 1
    // down. The shifts come from the place and block numbers, so every run draws the same town.
    // Blocks may overlap by a column, and the later one lies on top.
    for (int32_t b = 0; b < 9; ++b) {
      const int32_t bx = p.x + (b % 3) * 5 - 6 + (int32_t(place) * 7 + b) % 3;
      const int32_t by = p.y + (b / 3) * 5 - 6 + (int32_t(place) * 3 + b) % 2;
      for (int32_t j = 0; j < 4; ++j) {
        for (int32_t i = 0; i < 4; ++i) {
          const int32_t x = bx + i, y = by + j;
          if (x >= 0 && y >= 0 && x < kMapWidth && y < kMapHeight) {
            // The right column and bottom row take the dark wall colour, which sets neighbouring
            // blocks apart.
            pixels[size_t(y) * kMapWidth + size_t(x)] = (i == 3 || j == 3) ? wall : roof;
          }
        }
      }
    }
  }
  return pixels;
}

// Stops at the first failure with the reason in *error; missions written before it stay on disk.
bool WriteMissions(const std::string& strings, const GeneratedTerrain& terrain,
                   const std::string& folder, std::string* error) {
  const TerrainSampler theatre(terrain);
  const GroundHeightFeet ground = [&theatre](int32_t x, int32_t z) { return theatre.HeightFeet(x, z); };
  // The new mission's name, briefing and notes are lines 79 to 81 of the strings file.
  std::istringstream in(strings);
  std::string line, texts[3];
  // A file with fewer than 81 lines is no error: the texts it lacks stay empty.
  for (int n = 1; std::getline(in, line) && n <= 81; ++n) {
    // getline leaves the carriage return of a CR LF line end, which would otherwise end up in the
    // mission's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n >= 79) texts[n - 79] = line;
  }
  struct Sample {
    SampleMission which;
    const char* file;
  };
  for (const Sample& s : {Sample{SampleMission::NewMission, "new.msn"},
                          Sample{SampleMission::Empty, "empty.msn"},
                          Sample{SampleMission::Full, "fulldeck.msn"}}) {
    // A fresh document each time, so nothing carries over from the previous sample.
    MissionDocument doc;
    std::string why;
    if (!BuildSampleMission(s.which, &doc, &why, ground)) {
      *error = std::string("the sample mission ") + s.file + " can't be built: " + why;
      return false;
    }
    if (s.which == SampleMission::NewMission) {
      // Set after the build, so these texts replace whatever it put there. Each is cut to its
      // field and terminated, and the "%s" keeps a percent sign in the text from being read as a
      // format.
      std::snprintf(doc.name, sizeof doc.name, "%s", texts[0].c_str());
      std::snprintf(doc.briefing, sizeof doc.briefing, "%s", texts[1].c_str());
      std::snprintf(doc.notes, sizeof doc.notes, "%s", texts[2].c_str());
    }
    if (!WriteBinaryFile(folder + "/" + s.file, EncodeMissionFile(doc), error)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: mkeditor <terrain params> <palette> <strings file> <game folder>\n");
    return 2;
  }
  std::string paramsText, strings, error;
  if (!ReadTextFile(argv[1], &paramsText) || !ReadTextFile(argv[3], &strings)) {
    std::fprintf(stderr, "mkeditor: cannot read its sources\n");
    return 1;
  }
  TerrainParams params;
  if (!ParseTerrainParams(paramsText, &params, &error)) {
    std::fprintf(stderr, "mkeditor: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::vector<PaletteColour> palette;
  // An unreadable palette and one that is too short get the same message.
  if (!ReadGimpPalette(argv[2], &palette, &error) || palette.size() < size_t(kMapColours)) {
    std::fprintf(stderr, "mkeditor: %s is not a palette of at least 236 colours\n", argv[2]);
    return 1;
  }
  // The picture and the missions share this one terrain, so the units' ground heights match the
  // map.
  GeneratedTerrain terrain;
  GenerateTerrain(params, &terrain);
  const std::vector<uint8_t> pixels = DrawMap(terrain, palette);
  const std::vector<PaletteColour> table(palette.begin(), palette.begin() + kMapColours);
  const std::string game = argv[4];
  // If the picture can't be written, the missions aren't attempted, and error holds the first
  // failure.
  if (!WriteBinaryFile(game + "/TEXT/VeskaMap.bmp",
                       EncodeBmpFile(EncodeDib8(pixels, kMapWidth, kMapHeight, table)), &error) ||
      !WriteMissions(strings, terrain, game + "/Missions", &error)) {
    std::fprintf(stderr, "mkeditor: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
