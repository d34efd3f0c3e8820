#include "archive_opening.h"

#include <unistd.h>

#include "platform/archive.h"

bool OpenArchiveInItsFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (chdir(folder.c_str()) != 0) return false;
    return OpenArchive(path.substr(slash + 1).c_str());
  }
  return OpenArchive(path.c_str());
}
