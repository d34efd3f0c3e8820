// Resources of the game: pictures, palettes, sounds, cursors and the icon, found by type and
// numeric id or by name.
//
// Layout in the game folder (the current folder):
//
//     Resources/<TYPE>/<id or name>.<extension>
//
// - <TYPE> is the resource type in upper case: "BITMAP", "PALETTE", "WAVE", "CURSOR", "ICON".
//   Folder names are resolved without regard to case, like every other path.
// - The file's stem (its name up to the last '.') is the decimal id without leading zeros
//   ("1032.bmp") or the resource's name ("TALVOR_ICON.png"), matched without regard to case.
//   The extension says what the content tool wrote and is not interpreted here; a file without
//   an extension matches by its whole name.
// - The bytes are the resource as the game reads it: a BITMAP is a device-independent bitmap
//   without a file header (a 40-byte info header, the colour table, the rows bottom-up), a
//   PALETTE a RIFF "PAL " file, a WAVE a RIFF WAVE file.
// - When several files share a stem, one spelt exactly as asked wins, then the first in the
//   sorted listing of the folder, so the choice is the same on every machine.
//
// A type's folder is listed once and the choice for every stem kept in an index: start-up loads
// hundreds of resources from folders of hundreds of files. The index is made again when the
// folder changes (another folder at that path, or a file added or removed). A folder changed
// within the last seconds may change again within its clock's grain without a new time: its
// index is not kept.
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// A type or a name becomes part of a path or is compared with entries: it must be one plain
// component.
bool IsPlainName(const char* text) {
  if (text == nullptr || text[0] == '\0') return false;
  if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) return false;
  return std::strpbrk(text, "/\\") == nullptr;
}

std::string StemOf(const std::string& fileName) {
  size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::string Folded(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

// The files of one folder by stem: as spelt, and folded, each the first of the sorted listing.
struct FolderIndex {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{}, changed{};
  bool settled = false;  // the folder had not changed for a while when it was listed
  std::unordered_map<std::string, std::string> exact;
  std::unordered_map<std::string, std::string> folded;
};

bool SameFolder(const FolderIndex& index, const struct stat& st) {
  return index.settled && index.device == st.st_dev && index.inode == st.st_ino &&
         index.modified.tv_sec == st.st_mtim.tv_sec &&
         index.modified.tv_nsec == st.st_mtim.tv_nsec &&
         index.changed.tv_sec == st.st_ctim.tv_sec && index.changed.tv_nsec == st.st_ctim.tv_nsec;
}

// The index of the folder at `resolved` (a path found by ResolvePath), made when there is none
// or the folder changed; null when the folder cannot be listed.
const FolderIndex* IndexOf(const std::string& resolved) {
  static std::map<std::string, FolderIndex> indices;  // by the folder's absolute path
  struct stat st;
  if (::stat(resolved.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  std::string key = resolved;
  if (key.empty() || key[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return nullptr;
    key = std::string(cwd) + "/" + resolved;
  }
  auto found = indices.find(key);
  if (found != indices.end() && SameFolder(found->second, st)) return &found->second;
  std::vector<FolderEntry> entries;
  if (!ListFolder(resolved, &entries)) return nullptr;
  FolderIndex index;
  index.device = st.st_dev;
  index.inode = st.st_ino;
  index.modified = st.st_mtim;
  index.changed = st.st_ctim;
  constexpr time_t kSettleSeconds = 2;
  timespec now{};
  index.settled = ::clock_gettime(CLOCK_REALTIME, &now) == 0 &&
                  st.st_mtim.tv_sec + kSettleSeconds < now.tv_sec;
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    const std::string stem = StemOf(entry.name);
    index.exact.emplace(stem, entry.name);
    index.folded.emplace(Folded(stem), entry.name);
  }
  FolderIndex& kept = indices[key];
  kept = std::move(index);
  return &kept;
}

bool LoadByStem(const char* type, const std::string& stem, std::vector<uint8_t>* bytes) {
  if (bytes == nullptr) return false;
  bytes->clear();
  if (!IsPlainName(type) || stem.empty()) return false;
  const std::string folder = ResolvePath(std::string("Resources/") + type);
  const FolderIndex* index = IndexOf(folder);
  if (index == nullptr) return false;
  auto chosen = index->exact.find(stem);
  if (chosen == index->exact.end()) {
    chosen = index->folded.find(Folded(stem));
    if (chosen == index->folded.end()) return false;
  }
  return ReadWholeFile(folder + "/" + chosen->second, bytes);
}

}  // namespace

bool LoadResource(const char* type, uint32_t id, std::vector<uint8_t>* bytes) {
  char stem[16];
  std::snprintf(stem, sizeof stem, "%" PRIu32, id);
  return LoadByStem(type, stem, bytes);
}

bool LoadNamedResource(const char* type, const char* name, std::vector<uint8_t>* bytes) {
  if (!IsPlainName(name)) {
    if (bytes != nullptr) bytes->clear();
    return false;
  }
  return LoadByStem(type, name, bytes);
}

}  // namespace host
