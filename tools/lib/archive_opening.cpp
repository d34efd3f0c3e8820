/*
 * Splits a path at its last slash, enters the folder part and opens the rest by name, working out
 * a reason in words when that fails.
 */
#include "archive_opening.h"

#include <unistd.h>

#include "host/host.h"
#include "platform/archive.h"

namespace {

// Opens the archive by its name in the current folder; `why` says what is wrong with it.
bool OpenHere(const std::string& name, std::string* why) {
  if (OpenArchive(name.c_str())) return true;
  // The first reason that fits wins: an overlong name that does not exist is reported as missing.
  if (why != nullptr) {
    const std::string kind = host::DescribeNonFile(name);
    *why = !kind.empty()                ? "it is " + kind + ", not a file"
           : !host::PathExists(name)    ? std::string("it is missing")
           : name.size() > size_t(kArchivePathMax) ? std::string("its name is longer than 47 characters")
                                        : std::string("it is not an archive");
  }
  return false;
}

}  // namespace

bool OpenArchiveInItsFolder(const std::string& path, std::string* why) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    // A slash at index 0 leaves no folder text, so "/a.dat" enters "/", while "data/a.dat" enters
    // "data".
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (chdir(folder.c_str()) != 0) {
      if (why != nullptr) *why = "its folder cannot be entered";
      return false;
    }
    return OpenHere(path.substr(slash + 1), why);
  }
  return OpenHere(path, why);
}
