/*
 * Draws bevelled controls out of fills, one-pixel lines and text, and supports modal boxes with an
 * event wait and a way to put back the pixels they covered. Raised and sunken edges share one
 * routine and differ only in the order of their colours; PushButton builds on the raised edge and
 * on Label. A SavedPixels object copies its rectangle when made and writes it back when destroyed,
 * so it has to outlive the drawing on top of it.
 */
#include "platform/classic_look.h"

#include <cstring>

#include "platform/app_frame.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"

namespace classic {

namespace {

// Two rings of one pixel inside `r`: the outer and inner colours of the top and left sides, then
// of the bottom and right sides.
void Edge(DrawContext& dc, const DrawRect& r, RgbColour outerTopLeft, RgbColour innerTopLeft,
          RgbColour innerBottomRight, RgbColour outerBottomRight) {
  StrokeScreenLine(dc, r.left, r.top, r.right - 1, r.top, 0, 1, outerTopLeft);
  StrokeScreenLine(dc, r.left, r.top, r.left, r.bottom - 1, 0, 1, outerTopLeft);
  StrokeScreenLine(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 1, 0, 1, innerTopLeft);
  StrokeScreenLine(dc, r.left + 1, r.top + 1, r.left + 1, r.bottom - 2, 0, 1, innerTopLeft);
  StrokeScreenLine(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 2, 0, 1, innerBottomRight);
  StrokeScreenLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - 1, 0, 1, innerBottomRight);
  // The bottom and right lines own the shared corners: in a 10 x 10 rectangle at the origin,
  // pixels (9, 0) and (0, 9) take the bottom-right colour.
  StrokeScreenLine(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, 0, 1, outerBottomRight);
  StrokeScreenLine(dc, r.right - 1, r.top, r.right - 1, r.bottom, 0, 1, outerBottomRight);
}

}  // namespace

void RaisedEdge(DrawContext& dc, const DrawRect& r) { Edge(dc, r, kFace, kLight, kShadow, kDark); }

// Dark tones move to the top and left and the light one to the bottom right, so the rectangle
// looks pressed in.
void SunkenEdge(DrawContext& dc, const DrawRect& r) { Edge(dc, r, kShadow, kDark, kFace, kLight); }

void PushButton(DrawContext& dc, const DrawRect& r, const char* label, bool pressed, int font) {
  FillScreenRect(dc, r, kFace);
  // A pressed button gets two even frames, the same on all four sides, instead of SunkenEdge.
  if (pressed) {
    FrameScreenRect(dc, r, 1, kDark);
    FrameScreenRect(dc, DrawRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, 1, kShadow);
  } else {
    RaisedEdge(dc, r);
  }
  const size_t length = std::strlen(label);
  const int32_t w = TextRunWidth(font, label, length);
  const int32_t h = FontCellHeight(font);
  const int32_t shift = pressed ? 1 : 0;
  // In a button 80 wide, a label 30 wide starts 25 from the left, or 26 when pressed. A label
  // wider than the button starts left of it, and r is passed as the clip.
  Label(dc, font, label, r.left + (r.right - r.left - w) / 2 + shift,
        r.top + (r.bottom - r.top - h) / 2 + shift, r, kDark);
}

void Label(DrawContext& dc, int font, const char* text, int32_t x, int32_t y,
           const DrawRect& clip, RgbColour colour) {
  DrawTextRun(dc, font, text, std::strlen(text), x, y, &clip, true, colour, kFace);
}

// True means an event was delivered. Quitting is reported only on a pass without one, so waiting
// events come first.
bool NextModalEvent(host::Event* event, bool* quitting) {
  *quitting = false;
  if (host::PollEvent(event) || host::WaitEvent(event, 5)) return true;
  ServiceShellWindows();
  *quitting = IsQuitRequested() || IsCloseRequested();
  return false;
}

int InterfaceFont(bool bold) { return FindOrCreateFont(2, -12, bold); }

SavedPixels::SavedPixels(const DrawRect& rect) : rect_(rect) {
  DrawContext dc(true);
  // Leaves pixels_ empty, which tells the destructor that there is nothing to put back.
  if (!dc.Valid()) return;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    for (int32_t x = rect.left; x < rect.right; ++x) pixels_.push_back(dc.Get(x, y));
  }
}

SavedPixels::~SavedPixels() {
  if (pixels_.empty()) return;
  DrawContext dc(true);
  size_t i = 0;
  // Must walk row by row exactly as the constructor did, since the pixels carry no positions.
  for (int32_t y = rect_.top; y < rect_.bottom; ++y) {
    for (int32_t x = rect_.left; x < rect_.right; ++x) dc.Put(x, y, pixels_[i++]);
  }
}

}  // namespace classic
