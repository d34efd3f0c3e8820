// The look of the windows the shell draws itself in place of the desktop's own (the popup menu,
// the file chooser): the classic light grey face with raised and sunken edges, white on navy for
// what is chosen, and text in the interface face.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"
#include "platform/draw_port.h"

namespace classic {

inline constexpr RgbColour kFace{192, 192, 192};
inline constexpr RgbColour kLight{255, 255, 255};
inline constexpr RgbColour kShadow{128, 128, 128};
inline constexpr RgbColour kDark{0, 0, 0};
inline constexpr RgbColour kHighlight{0, 0, 128};
inline constexpr RgbColour kGreyText{128, 128, 128};

// A raised edge two pixels wide inside `r` (light top and left, shadow and dark bottom and right).
void RaisedEdge(DrawContext& dc, const DrawRect& r);
// A sunken edge two pixels wide inside `r` (a field or a list).
void SunkenEdge(DrawContext& dc, const DrawRect& r);
// A push button: face, edge (sunken when pressed) and its label centred in `font`.
void PushButton(DrawContext& dc, const DrawRect& r, const char* label, bool pressed, int font);
// Text in `font` with its cell's top-left at (x, y), clipped to `clip`.
void Label(DrawContext& dc, int font, const char* text, int32_t x, int32_t y,
           const DrawRect& clip, RgbColour colour);
// The interface face at 9 points, regular or bold.
int InterfaceFont(bool bold);

// The next event for a window of ours that runs its own loop (a menu, the chooser), the child
// windows served while it waits. False when none came: the caller looks again, unless the program
// is quitting (`quitting` set then).
bool NextModalEvent(host::Event* event, bool* quitting);

// Keeps the pixels of the window under `rect` and puts them back when it goes.
class SavedPixels {
 public:
  explicit SavedPixels(const DrawRect& rect);
  ~SavedPixels();
  SavedPixels(const SavedPixels&) = delete;
  SavedPixels& operator=(const SavedPixels&) = delete;

 private:
  DrawRect rect_;
  std::vector<uint32_t> pixels_;
};

}  // namespace classic
