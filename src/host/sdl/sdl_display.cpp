// What the SDL back end asks of the display beyond SDL itself. Kept apart from the rest of the
// back end: the window system's headers define names (None, KeyPress...) that the host layer
// uses for its own.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>

#include <cstring>

namespace host::sdl_machine {

// Whether the X display offers direct rendering (DRI3 or DRI2): then OpenGL runs on graphics
// hardware. A virtual frame buffer (Xvfb) and remote displays offer neither, and their only
// OpenGL is a software rasteriser. The X library is the one SDL has loaded already. Other
// window systems count as without: the window surface serves them all.
bool DisplayRendersOnHardware(SDL_Window* window) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (x11 == nullptr) return false;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(dlsym(x11, "XQueryExtension"));
  bool direct = false;
  if (query != nullptr) {
    int opcode = 0, event = 0, error = 0;
    direct = query(info.info.x11.display, "DRI3", &opcode, &event, &error) != 0 ||
             query(info.info.x11.display, "DRI2", &opcode, &event, &error) != 0;
  }
  dlclose(x11);
  return direct;
}

}  // namespace host::sdl_machine
