/*
 * Parses a text of hand-drawn glyphs, with 'X' for ink and '.' for blank, into bitmaps. A size
 * line applies to the glyphs after it; a glyph line opens an entry at the end of the vector, and
 * the rows below collect until the next size, glyph or end of text closes it. Only then is the
 * entry's bitmap filled. A failure returns at once and can leave an unfilled last entry.
 */
#include "pixel_glyphs.h"

#include <sstream>

namespace {

// Closes the glyph being read: its rows become the bitmap, the baseline under the last row or at
// the "-" row.
bool FinishGlyph(PixelGlyph* g, const std::vector<std::string>& rows, int32_t baselineRows,
                 std::string* why) {
  if (rows.empty()) {
    *why = "the glyph '" + std::string(1, g->code) + "' has no rows";
    return false;
  }
  g->bitmap.width = int32_t(rows[0].size());
  g->bitmap.height = int32_t(rows.size());
  // Rows above the baseline. Of 7 rows with "-" after the fifth, top is 5 and two rows hang below;
  // without "-" it is 7.
  g->bitmap.top = baselineRows >= 0 ? baselineRows : int32_t(rows.size());
  g->bitmap.ink.clear();
  for (const std::string& r : rows)
    for (char c : r) g->bitmap.ink.push_back(c == 'X' ? 1 : 0);
  return true;
}

}  // namespace

bool ParsePixelGlyphText(const std::string& text, std::vector<PixelGlyph>* glyphs,
                         std::string* error) {
  std::istringstream in(text);
  std::string line;
  int32_t number = 0, pixels = 0;
  bool reading = false;
  std::vector<std::string> rows;
  // -1 means that no "-" row has been seen in this glyph.
  int32_t baselineRows = -1;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Closes the open glyph, if there is one. It works on the last entry, so it must run before
  // another glyph is added.
  auto finish = [&]() {
    if (!reading) return true;
    reading = false;
    std::string why;
    if (!FinishGlyph(&glyphs->back(), rows, baselineRows, &why)) return fail(why);
    return true;
  };
  while (std::getline(in, line)) {
    ++number;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string key;
    if (!(words >> key)) continue;
    if (key == "size") {
      if (!finish()) return false;
      if (!(words >> pixels) || pixels < 4 || pixels > 64) return fail("a size of 4 to 64 pixels");
      continue;
    }
    if (key == "glyph") {
      if (!finish()) return false;
      if (pixels == 0) return fail("a glyph before the first size");
      std::string code;
      if (!(words >> code) || code.size() != 1 || code[0] < 33 || code[0] > 126)
        return fail("a glyph is one printable character");
      PixelGlyph g;
      g.pixels = pixels;
      g.code = code[0];
      if (!(words >> g.bitmap.left)) g.bitmap.left = 0;
      if (g.bitmap.left < -8 || g.bitmap.left > 8) return fail("a left offset of -8 to 8");
      // Looked up before the new entry goes in, or the glyph would find itself.
      if (FindPixelGlyph(*glyphs, pixels, g.code) != nullptr)
        return fail("the glyph '" + code + "' twice at one size");
      glyphs->push_back(g);
      reading = true;
      rows.clear();
      baselineRows = -1;
      continue;
    }
    if (!reading) return fail("a row outside a glyph");
    if (key == "-") {
      // The baseline needs at least one row above it, so top is never 0.
      if (baselineRows >= 0 || rows.empty()) return fail("one baseline, below a row");
      baselineRows = int32_t(rows.size());
      continue;
    }
    if (key.find_first_not_of("X.") != std::string::npos) return fail("rows hold only 'X' and '.'");
    // One width for all rows, as FinishGlyph takes the bitmap's width from the first.
    if (!rows.empty() && key.size() != rows[0].size()) return fail("rows of one length");
    if (int32_t(rows.size()) >= 2 * pixels) return fail("more rows than the size allows");
    rows.push_back(key);
  }
  // No line follows the last glyph to close it, so it is closed here.
  return finish();
}

// Searches from the front. The result points into `glyphs` and is valid only until that vector
// changes.
const GlyphBitmap* FindPixelGlyph(const std::vector<PixelGlyph>& glyphs, int32_t pixels, char code) {
  for (const PixelGlyph& g : glyphs)
    if (g.pixels == pixels && g.code == code) return &g.bitmap;
  return nullptr;
}
