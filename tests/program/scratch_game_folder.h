// A game folder of a test's own: it sees every file of the built one but has no settings file
// and no replays of its own, as on a first start.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures/game_folder.h"
#include "host/host.h"

namespace program_test {

class ScratchGameFolder {
 public:
  ScratchGameFolder() {
    char pattern[] = "/tmp/veska-first-start-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    path_ = pattern;
    std::vector<host::FolderEntry> entries;
    host::ListFolder(fixtures::GameFolder(), &entries);
    for (const host::FolderEntry& e : entries) {
      // The lock is the folder's own: a link to the shared one would lock that.
      if (e.name == "Veska.cfg" || e.name == "Veska.lock" || e.name == "Replays" ||
          e.name == "Missions") {
        continue;
      }
      if (symlink((fixtures::GameFolder() + "/" + e.name).c_str(), (path_ + "/" + e.name).c_str()) != 0) {
        path_.clear();
        return;
      }
    }
  }
  ~ScratchGameFolder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  ScratchGameFolder(const ScratchGameFolder&) = delete;
  ScratchGameFolder& operator=(const ScratchGameFolder&) = delete;
  const std::string& path() const { return path_; }
  // Makes room at `relative` (a path inside the folder, '/' between its parts) for whatever a
  // test puts there: each linked folder on the way becomes a folder of its own that links the
  // shared one's entries, and the entry at `relative` itself is removed. False when it cannot.
  bool MakeRoomAt(const std::string& relative) {
    if (path_.empty() || relative.empty()) return false;
    std::string at = path_;
    size_t start = 0;
    while (true) {
      const size_t slash = relative.find('/', start);
      at += "/" + relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      if (slash == std::string::npos) return unlink(at.c_str()) == 0 || errno == ENOENT;
      if (!OwnFolder(at)) return false;
      start = slash + 1;
    }
  }

 private:
  // A link to a folder replaced by a folder of links to its entries.
  static bool OwnFolder(const std::string& at) {
    char target[4096];
    const ssize_t n = readlink(at.c_str(), target, sizeof target - 1);
    if (n < 0) return errno == EINVAL;  // a folder of its own already
    target[n] = '\0';
    std::vector<host::FolderEntry> entries;
    if (!host::ListFolder(target, &entries) || unlink(at.c_str()) != 0 || mkdir(at.c_str(), 0755) != 0) {
      return false;
    }
    for (const host::FolderEntry& e : entries) {
      if (symlink((std::string(target) + "/" + e.name).c_str(), (at + "/" + e.name).c_str()) != 0) return false;
    }
    return true;
  }
  std::string path_;
};

// The names in a folder with their sizes and times: what "wrote nothing" compares.
inline std::vector<std::string> FolderState(const std::string& folder) {
  std::vector<std::string> state;
  std::vector<host::FolderEntry> entries;
  host::ListFolder(folder, &entries);
  for (const host::FolderEntry& e : entries) {
    struct stat info {};
    stat((folder + "/" + e.name).c_str(), &info);
    state.push_back(e.name + " " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtime));
  }
  return state;
}

}  // namespace program_test
