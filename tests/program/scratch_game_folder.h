// A game folder of a test's own: it sees every file of the built one but has no settings file
// and no replays of its own, as on a first start.
#pragma once

#include <unistd.h>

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

 private:
  std::string path_;
};

}  // namespace program_test
