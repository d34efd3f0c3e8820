// The flight's fonts as the build packs them into the game's data archive: all five load, hold
// glyphs for the letters and digits the instruments print, and draw legible ink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "fixtures/raster_fixture.h"
#include "graphics/graphics_core.h"
#include "graphics/overlay2d.h"
#include "graphics/viewport.h"
#include "platform/archive.h"

namespace {

class GameFonts : public fixtures::GameArchiveTest {
 protected:
  void TearDown() override {
    FreeViewportFonts();
    fixtures::GameArchiveTest::TearDown();
  }
};

TEST_F(GameFonts, ViewportFontsGrowWithTheirNames) {
  ASSERT_EQ(LoadViewportFonts(), 1);
  int32_t lastAscent = 0;
  for (int32_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const ViewportFont* font = GetViewportFont(f);
    EXPECT_GT(GetViewportFontAscent(f), lastAscent);
    lastAscent = GetViewportFontAscent(f);
    EXPECT_GE(GetViewportFontAdvance(f), 4);
    EXPECT_LE(GetViewportFontAdvance(f), 12);
    for (const char* set : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789", "-+./:%"})
      for (const char* c = set; *c; ++c) EXPECT_GE(font->glyphFirst[int(*c)], 0) << *c;
    EXPECT_LT(font->glyphFirst[int(' ')], 0) << "a space is only an advance";
  }
}

TEST_F(GameFonts, TextDrawsInkWithinItsCells) {
  ASSERT_EQ(LoadViewportFonts(), 1);
  for (int32_t f = 0; f < 3; ++f) {
    fixtures::RasterFrame frame(160, 32);
    Viewport* v = frame.NewViewport(160, 32);
    DrawViewportText(v, -70, 0, "ALT 12500", 1, f);
    FlushViewport(v);
    int ink = 0, above = 0, left = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 160; ++x) {
        if (frame.at(x, y) != 1) continue;
        ++ink;
        above += y < 16 - GetViewportFontAscent(f) - 1;
        left += x < 10;
      }
    EXPECT_GT(ink, 60) << f;
    EXPECT_EQ(above, 0) << "capitals and digits stay below the ascent";
    EXPECT_EQ(left, 0);
  }
}

// The head-up display's symbols draw as symbols centred on the point they mark, not as the
// letters of their character codes: the flight path marker and the waterline reach out on both
// sides of the point and above and below it, the rings surround it, the caret hangs below the
// tape's base line, the tick stands on it.
TEST_F(GameFonts, HudSymbolsAreDrawnAboutTheirPoint) {
  ASSERT_EQ(LoadViewportFonts(), 1);
  struct Case {
    char code;
    bool left, right, above, below;  // ink beyond the point on each side
  };
  const Case cases[] = {{'v', true, true, true, true},   {'w', true, true, false, true},
                        {'s', true, true, true, true},   {'r', true, true, true, true},
                        {'d', true, true, true, true},   {'f', true, true, true, true},
                        {'l', true, true, true, true},   {'n', false, true, true, true},
                        {'m', true, true, true, true},
                        {'^', true, true, false, true},  {'\'', false, false, true, false}};
  for (int32_t font = 0; font < 3; ++font) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "font " << font << " '" << c.code << "'");
      fixtures::RasterFrame frame(160, 160);
      Viewport* v = frame.NewViewport(160, 160);
      SetViewportClearLines(v, 160);
      const char text[2] = {c.code, 0};
      DrawViewportText(v, 0, 0, text, 1, font);
      FlushViewport(v);
      bool left = false, right = false, above = false, below = false;
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 160; ++x) {
          if (frame.at(x, y) != 1) continue;
          left |= x < 79;
          right |= x > 81;
          above |= y < 79;
          below |= y > 81;
        }
      EXPECT_EQ(left, c.left);
      EXPECT_EQ(right, c.right);
      EXPECT_EQ(above, c.above);
      EXPECT_EQ(below, c.below);
    }
  }
}

// Letters of many strokes keep them apart at every size: in at most a third of the rows of "M",
// "W" or "N" does the ink run unbroken from the letter's left stroke to its right one (at the
// smallest sizes the face's outlines close them up into solid blocks). And every letter leaves the
// first column of its cell empty, so that the letters of a text do not run together.
bool RowsKeepTheirStrokes(const std::vector<std::string>& rows, std::string* art) {
  int solid = 0, inked = 0;
  for (const std::string& row : rows) {
    *art += row + "\n";
    const size_t first = row.find('X'), last = row.rfind('X');
    if (first == std::string::npos) continue;
    ++inked;
    if (first != last && row.find('.', first) > last) ++solid;
  }
  return inked > 0 && 3 * solid <= inked;
}

TEST_F(GameFonts, SmallLettersKeepTheirStrokesApart) {
  ASSERT_EQ(LoadViewportFonts(), 1);
  for (int32_t font = 0; font < 3; ++font) {
    for (char letter : {'M', 'W', 'N'}) {
      fixtures::RasterFrame frame(40, 40);
      Viewport* v = frame.NewViewport(40, 40);
      const char text[2] = {letter, 0};
      DrawViewportText(v, 0, 0, text, 1, font);
      FlushViewport(v);
      std::vector<std::string> rows;
      for (int y = 0; y < 40; ++y) {
        std::string row;
        for (int x = 0; x < 40; ++x) row += frame.at(x, y) == 1 ? 'X' : '.';
        if (row.find('X') != std::string::npos) rows.push_back(row);
      }
      std::string art;
      EXPECT_TRUE(RowsKeepTheirStrokes(rows, &art)) << "font " << font << " '" << letter << "'\n"
                                                    << art;
    }
  }
  for (const char* name : {"FONT9", "FONT12"}) {
    BufferFont* font = LoadBufferFont(name);
    ASSERT_NE(font, nullptr) << name;
    // The panel fields draw the same letters from the glyph set that starts at 176 for ' '.
    for (int code : {int('M'), int('W'), int('N'), 'M' + 144}) {
      const uint8_t* g = font->glyph[code];
      ASSERT_NE(g, nullptr) << name << " " << code;
      const int range = code < 128 ? 0 : 2;
      const int w = int(font->width[range]), h = int(font->height[range]);
      std::vector<std::string> rows;
      for (int y = h - 1; y >= 0; --y) {  // stored from the bottom up
        std::string row;
        for (int x = 0; x < w; ++x) row += g[y * w + x] ? 'X' : '.';
        rows.push_back(row);
      }
      std::string art;
      EXPECT_TRUE(RowsKeepTheirStrokes(rows, &art)) << name << " " << code << "\n" << art;
    }
    FreeBufferFont(font);
  }
}

TEST_F(GameFonts, SmallLettersLeaveTheFirstColumnOfTheirCellEmpty) {
  ASSERT_EQ(LoadViewportFonts(), 1);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int32_t font = 0; font < 2; ++font) {
    const int advance = GetViewportFontAdvance(font);
    for (char letter : letters) {
      fixtures::RasterFrame frame(40, 40);
      Viewport* v = frame.NewViewport(40, 40);
      const char text[2] = {letter, 0};
      DrawViewportText(v, 0, 0, text, 1, font);  // the pen at column 20
      FlushViewport(v);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          if (frame.at(x, y) == 1) {
            EXPECT_GT(x, 20) << "font " << font << " '" << letter << "'";
            EXPECT_LT(x, 20 + advance) << "font " << font << " '" << letter << "'";
          }
    }
  }
  BufferFont* font = LoadBufferFont("FONT9");
  ASSERT_NE(font, nullptr);
  const int w = int(font->width[0]), h = int(font->height[0]);
  for (char letter : letters) {
    const uint8_t* g = font->glyph[int(letter)];
    ASSERT_NE(g, nullptr) << letter;
    for (int y = 0; y < h; ++y) EXPECT_EQ(g[y * w], 0) << "FONT9 '" << letter << "'";
  }
  FreeBufferFont(font);
}

TEST_F(GameFonts, BufferFontsHaveTheirCellHeights) {
  struct Case {
    const char* name;
    uint32_t height;
  };
  for (Case c : {Case{"FONT9", 9}, Case{"FONT12", 12}}) {
    BufferFont* font = LoadBufferFont(c.name);
    ASSERT_NE(font, nullptr) << c.name;
    EXPECT_EQ(font->height[0], c.height);
    EXPECT_GE(font->width[0], 4u);
    for (const char* s = "AZ09"; *s; ++s) EXPECT_NE(font->glyph[int(*s)], nullptr) << *s;
    EXPECT_EQ(font->glyph[int(' ')], nullptr);
    FreeBufferFont(font);
  }
}

}  // namespace
