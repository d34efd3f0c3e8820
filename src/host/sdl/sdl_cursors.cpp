// The SDL back end's cursors: the desktop's shapes and the game's pictures, each made once and
// kept until the back end shuts down.
#include <SDL2/SDL.h>

#include <map>

#include "host/cursors.h"

namespace host::sdl_machine {
namespace {

// Keyed by the shape's number. An entry may hold null after a failed creation, so users of the map
// test for it.
std::map<int, SDL_Cursor*> gSystem;
std::map<uint32_t, SDL_Cursor*> gPictures;

SDL_SystemCursor SdlShape(SystemCursor shape) {
  switch (shape) {
    case SystemCursor::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    // SDL has no up arrow, so the plain arrow stands in. The map is keyed by the shape asked for,
    // so UpArrow and Arrow still get a cursor each.
    case SystemCursor::UpArrow: return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::No: return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::WaitArrow: return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::Hand: return SDL_SYSTEM_CURSOR_HAND;
  }
  return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

bool SetSystemCursor(SystemCursor shape) {
  // The reference is the map's own slot, new and null on first use, so the assignment below also
  // stores the cursor. After a failure the slot stays null and the next call tries again.
  SDL_Cursor*& cursor = gSystem[int(shape)];
  if (cursor == nullptr) cursor = SDL_CreateSystemCursor(SdlShape(shape));
  if (cursor == nullptr) return false;
  SDL_SetCursor(cursor);
  return true;
}

// The key alone identifies a picture: once its cursor exists, the pixels, size and hot spot passed
// with that key are ignored. A changed picture needs a new key.
bool SetPictureCursor(uint32_t key, const uint32_t* rgba, int width, int height, int hotX,
                      int hotY) {
  SDL_Cursor*& cursor = gPictures[key];
  if (cursor == nullptr) {
    // SDL copies the pixels into the cursor it makes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(rgba), width, height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return false;
    cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
  }
  if (cursor == nullptr) {
    // The reference dangles once its entry is erased, so it must not be touched after this.
    gPictures.erase(key);
    return false;
  }
  SDL_SetCursor(cursor);
  return true;
}

void ShowCursor(bool shown) { SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE); }

// Must run while SDL's video is still up, since closing that frees the cursors too. With the maps
// emptied, a later Set call makes its cursor anew.
void ReleaseCursors() {
  for (auto& entry : gSystem) {
    if (entry.second != nullptr) SDL_FreeCursor(entry.second);
  }
  for (auto& entry : gPictures) {
    if (entry.second != nullptr) SDL_FreeCursor(entry.second);
  }
  gSystem.clear();
  gPictures.clear();
}

}  // namespace host::sdl_machine
