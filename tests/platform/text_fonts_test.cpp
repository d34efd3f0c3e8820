/*
 * Checks text drawing and text reading on a headless window. The fixture resets the global text
 * state; the drawing tests then paint through the shell's screen port and count pixels on the
 * locked surface, with sizes taken from the host's own text measurements. The wrapping test
 * compares ranges of characters, and the last two tests write files into a temporary folder and
 * read them back through the shell's functions.
 */
#include "platform/text_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fixtures/headless_window.h"
#include "fixtures/temp_folder.h"
#include "host/fonts.h"
#include "host/host.h"
#include "platform/text_wrap.h"

namespace {

class TextTest : public fixtures::HeadlessShellTest {
 protected:
  // The port, font, size, bold flag and clip rectangle are shared state that a test leaves as it
  // last set them, so each test starts from the same style. The base fixture goes first because
  // the ports need its shell.
  void SetUp() override {
    fixtures::HeadlessShellTest::SetUp();
    UpdateShellPorts();
    SetDrawPort(&gScreenPort);
    SetTextFontId(2);
    SetTextPointSize(9);
    ClearTextBold();
    ClearTextClipRect();
  }
  void TearDown() override {
    // Emptied while the base fixture is still up. TheCacheMakesEachFontOnce counts newly made
    // fonts and would come up short if an earlier test's fonts were still cached.
    DeleteCachedFonts();
    fixtures::HeadlessShellTest::TearDown();
  }
  // Pixels of colour rgb in the rectangle (cut to the screen).
  static int Count(const DrawRect& r, uint32_t rgb) {
    int n = 0;
    const host::Surface32 s = host::LockSurface32();
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, s.height); ++y) {
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, s.width); ++x) {
        // Only exact matches count, so blended letter edges belong to neither the text nor the
        // background colour. The pitch is in pixels, not bytes.
        n += s.pixels[size_t(y) * s.pitch + x] == rgb;
      }
    }
    host::UnlockSurface32(false);
    return n;
  }
  // Pixels that are not black.
  static int Ink(const DrawRect& r) {
    // Unlike Count this takes in blended edges too, so it means something only on an area painted
    // black beforehand.
    int n = 0;
    const host::Surface32 s = host::LockSurface32();
    for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, s.height); ++y) {
      for (int32_t x = std::max(r.left, 0); x < std::min(r.right, s.width); ++x) {
        n += s.pixels[size_t(y) * s.pitch + x] != 0;
      }
    }
    host::UnlockSurface32(false);
    return n;
  }
  fixtures::TempFolder folder_;
};

TEST_F(TextTest, PointSizesAtNinetySixDotsPerInch) {
  // The height is points * 96 / 72, rounded to the nearest pixel and negated: 8 points give 10.67,
  // so -11, and 10 points give 13.33, so -13.
  const int32_t cases[][2] = {{8, -11}, {9, -12}, {10, -13}, {12, -16}};
  for (const auto& c : cases) {
    SetTextPointSize(c[0]);
    EXPECT_EQ(gTextHeight, c[1]) << c[0];
  }
  // The line height follows the global directly, so no point size has to be chosen first.
  gTextHeight = -16;
  EXPECT_EQ(GetTextLineHeight(), 20);
}

TEST_F(TextTest, TheCacheMakesEachFontOnce) {
  const uint32_t before = FontsCreated();
  SetTextFontId(1);
  SetTextPointSize(12);
  DrawTextString("A", 0, 0, true, gColourWhite, gColourBlack);
  SetTextBold();
  DrawTextString("A", 0, 20, true, gColourWhite, gColourBlack);
  // One regular and one bold font. Going back to regular below must find the first one again.
  EXPECT_EQ(FontsCreated() - before, 2u);
  ClearTextBold();
  DrawTextString("A", 0, 40, true, gColourWhite, gColourBlack);
  EXPECT_EQ(FontsCreated() - before, 2u);
  // The fixed-pitch and the proportional faces are different faces.
  const int fixed = FindOrCreateFont(1, -12, false);
  const int sans = FindOrCreateFont(2, -12, false);
  ASSERT_NE(fixed, 0);
  ASSERT_NE(sans, 0);
  EXPECT_NE(host::FontFilePath(fixed), host::FontFilePath(sans));
  // In a fixed-pitch face four narrow letters are as wide as four broad ones; in the proportional
  // face they are narrower.
  EXPECT_EQ(host::MeasureText(fixed, "iiii", 4), host::MeasureText(fixed, "MMMM", 4));
  EXPECT_LT(host::MeasureText(sans, "iiii", 4), host::MeasureText(sans, "MMMM", 4));
  // An eleventh font makes room: the cache never holds more than ten.
  for (int32_t h = 10; h < 22; ++h) FindOrCreateFont(2, -h, false);
  // Four fonts were asked for above and the loop adds eleven, since height 12 of font 2 is already
  // there: fifteen in all, so some had to go.
  EXPECT_EQ(FontCacheCount(), kFontCacheSize);
  // A font dropped from the cache must also be closed in the host, or this count would pass the
  // limit.
  EXPECT_LE(host::OpenFontCount(), kFontCacheSize);
}

TEST_F(TextTest, OpaqueBackgroundsCoverTheCellsAndTransparentOnesLeaveThePicture) {
  SetDrawPort(&gScreenPort);
  PaintRect(DrawRect{0, 0, 200, 100}, gColourBlue);
  const int font = CurrentStyleFont();
  const int32_t width = host::MeasureText(font, "Tarsley", 7);
  const int32_t cell = FontCellHeight(font);
  // Guards the checks below: with a width of zero the box would be empty and hold no blue whatever
  // was drawn.
  ASSERT_GT(width, 20);
  DrawTextString("Tarsley", 10, 10, false, gColourWhite, gColourRed);
  const DrawRect box{10, 10, 10 + width, 10 + cell};
  // The cells hold only text and background colours (and their blends), no blue.
  EXPECT_EQ(Count(box, 0x0000FFu), 0);
  EXPECT_GT(Count(box, 0xFF0000u), width * cell / 3);
  EXPECT_GT(Count(box, 0xFFFFFFu), 10);
  // The background stops at the measured width: the five columns to its right keep all their blue.
  EXPECT_EQ(Count(DrawRect{10 + width, 10, 10 + width + 5, 10 + cell}, 0x0000FFu), 5 * cell);
  DrawTextString("Tarsley", 10, 50, true, gColourWhite, gColourRed);
  const DrawRect clear{10, 50, 10 + width, 50 + cell};
  EXPECT_EQ(Count(clear, 0xFF0000u), 0);
  EXPECT_GT(Count(clear, 0x0000FFu), width * cell / 2);
  // The clip rectangle cuts the text.
  PaintRect(DrawRect{0, 0, 200, 100}, gColourBlack);
  SetTextClipRect(10, 10, 20, 40);
  DrawTextString("WWWWWW", 10, 10, true, gColourWhite, gColourBlack);
  ClearTextClipRect();
  EXPECT_GT(Ink(DrawRect{10, 10, 20, 40}), 0);
  // The right edge of the clip rectangle is exclusive, so column 20 is already free of ink
  // although the text runs on past it.
  EXPECT_EQ(Ink(DrawRect{20, 0, 200, 100}), 0);
}

TEST_F(TextTest, WrapBreaksAtSpacesBreaksLongWordsAndKeepsHardBreaks) {
  const int font = FindOrCreateFont(1, -12, false);  // fixed pitch: every character alike
  const int32_t c = host::MeasureText(font, "x", 1);
  ASSERT_GT(c, 0);
  struct Case {
    const char* text;
    int32_t columns;  // the width in characters
    std::vector<std::string> lines;
  };
  // With 9 columns "alpha beta" needs 10, so the line breaks after "alpha ". A final line break
  // gives one more, empty line, an empty text still gives one line, and a width of 0 still takes
  // one character.
  const Case cases[] = {
      {"alpha beta gamma", 11, {"alpha beta ", "gamma"}},
      {"alpha beta gamma", 10, {"alpha beta ", "gamma"}},  // the space may hang past the edge
      {"alpha beta gamma", 9, {"alpha ", "beta ", "gamma"}},
      {"abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
      {"one\r\ntwo", 20, {"one", "two"}},
      {"one\ntwo\r\n", 20, {"one", "two", ""}},
      {"a\r\n\r\nb", 20, {"a", "", "b"}},
      {"spaces      hang", 8, {"spaces      ", "hang"}},
      {"", 5, {""}},
      {"x", 0, {"x"}},
  };
  for (const Case& k : cases) {
    const size_t n = std::strlen(k.text);
    const auto lines = WrapText(font, k.text, n, k.columns * c);
    std::vector<std::string> got;
    // A line is a start and a length within the text; the characters of a hard break belong to no
    // line.
    for (const auto& l : lines) got.emplace_back(k.text + l.start, l.length);
    EXPECT_EQ(got, k.lines) << k.text << " at " << k.columns;
  }
}

TEST_F(TextTest, WrappedTextDrawsOnlyItsLines) {
  SetTextFontId(1);
  SetTextPointSize(9);
  const int font = CurrentStyleFont();
  const int32_t c = host::MeasureText(font, "x", 1);
  const int32_t step = GetTextLineHeight();
  // Two lines in a box 12 characters wide: opaque backgrounds end with each line's text.
  DrawWrappedText("short words\r\nmore", 0, 0, 12 * c + 2 * kEditTextMargin, 100, false,
                  gColourWhite, gColourRed);
  EXPECT_GT(Count(DrawRect{0, 0, 11 * c, step}, 0xFF0000u), 0);
  // "short words" has 11 characters and the box has room for 12, so the last column shows that the
  // background is not filled out to the box's edge.
  EXPECT_EQ(Count(DrawRect{11 * c, 0, 100 * c, step}, 0xFF0000u), 0);
  EXPECT_GT(Count(DrawRect{0, step, 4 * c, 2 * step}, 0xFF0000u), 0);
  EXPECT_EQ(Count(DrawRect{4 * c, step, 100 * c, 2 * step}, 0xFF0000u), 0);
}

TEST_F(TextTest, StringLines) {
  ASSERT_TRUE(folder_.WriteFile("TEXT/strings.txt",
                                "Ens\r\nPress\\nEnter\n\nback\\tslash\\\\r\nlast line"));
  struct Case {
    int32_t line;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {1, 64, "Ens"},                  // CR before LF is not part of the line
      {2, 64, "Press\nEnter"},         // backslash n
      {3, 64, ""},                     // an empty line
      {4, 64, "back\\tslash\\\r"},     // other escapes stay; backslash r after a backslash
      {5, 64, "last line"},            // no final line feed
      {5, 5, "last"},                  // cut to the buffer
      {6, 64, "untouched"},            // beyond the end
      {0, 64, "untouched"},
  };
  for (const Case& c : cases) {
    // Filled afresh for each case, so a call that writes nothing differs from one that writes an
    // empty line.
    char buffer[64] = "untouched";
    GetStringLine(c.line, buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.line;
  }
  ASSERT_TRUE(host::DeleteFile("TEXT/strings.txt"));
  char buffer[16] = "kept";
  GetStringLine(1, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "kept");
}

TEST_F(TextTest, TextFilesGetCarriageReturnsBeforeLineFeeds) {
  ASSERT_TRUE(folder_.WriteFile("TEXT/lf.txt", "a\nb\n"));
  ASSERT_TRUE(folder_.WriteFile("TEXT/crlf.txt", "a\r\nb\r\n"));
  ASSERT_TRUE(folder_.WriteFile("Notes/first.txt", "\nx"));
  ASSERT_TRUE(folder_.WriteFile("Notes/empty.txt", ""));
  char buffer[32];
  ReadTextFile("TALVOR:TEXT:lf.txt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a\r\nb\r\n");
  ReadTextFile("TALVOR:TEXT:crlf.txt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "a\r\nb\r\n");
  // A line feed at the very start of the file gets no carriage return.
  ReadTextFile("TALVOR:Notes:first.txt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "\nx");
  ReadTextFile("TALVOR:Notes:empty.txt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  // The inserted carriage return counts toward the size: a, CR, LF and the terminator fill the
  // four bytes.
  ReadTextFile("TALVOR:TEXT:lf.txt", buffer, 4);
  EXPECT_STREQ(buffer, "a\r\n");
  std::strcpy(buffer, "kept");
  ReadTextFile("TALVOR:TEXT:none.txt", buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "kept");
}

}  // namespace
