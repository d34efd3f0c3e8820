// Shared libraries loaded at run time (the 3D-card driver, the OpenGL probe).
#include <dlfcn.h>

#include "host/host.h"

namespace host {

void* OpenLibrary(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  // Its symbols stay its own: a driver must not stand in for anything the program links.
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibrarySymbol(void* library, const char* symbol) {
  if (library == nullptr || symbol == nullptr) return nullptr;
  return dlsym(library, symbol);
}

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

bool CanLoadLibrary(const char* name) {
  void* library = OpenLibrary(name);
  CloseLibrary(library);
  return library != nullptr;
}

}  // namespace host
