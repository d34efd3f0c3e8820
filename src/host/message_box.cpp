#include "host/message_box.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "host/host.h"

namespace host {

namespace {
std::vector<std::string> gShown;
}

void ShowMessageBox(const char* caption, const char* text) {
  if (caption == nullptr) caption = "";
  if (text == nullptr) text = "";
  if (ActiveBackend() == Backend::Sdl &&
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) == 0) {
    return;
  }
  std::fprintf(stderr, "%s: %s\n", caption, text);
  gShown.push_back(std::string(caption) + ": " + text);
}

std::vector<std::string> TakeShownMessageBoxes() {
  std::vector<std::string> shown;
  shown.swap(gShown);
  return shown;
}

}  // namespace host
