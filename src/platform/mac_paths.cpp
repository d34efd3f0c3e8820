/*
 * Turns the game's prefixed colon paths into backslash paths and passes them to the host layer to
 * test, delete or create files and folders. TranslateToString converts strings of any length;
 * TranslateMacPath adds the copy into a caller's fixed buffer, and that result is what
 * OpenGameFile expects. The replay listing is shared state: a snapshot of the matching names is
 * taken when it starts and handed out over several calls until EndReplayFileListing drops it.
 */
#include "platform/mac_paths.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/bytes.h"

namespace {

constexpr char kCurrentPrefix[] = "TALVOR:";
constexpr size_t kCurrentPrefixLength = sizeof kCurrentPrefix - 1;
constexpr char kMediaPrefix[] = "CDROM:";
constexpr size_t kMediaPrefixLength = sizeof kMediaPrefix - 1;
// The media folder that holds the movies, inside the current folder.
constexpr char kMediaFolder[] = "CDROM";

// Converts only what follows a known prefix. "TALVOR:TEXT:strings.txt" gives "TEXT\strings.txt",
// "CDROM:MOVIES:LOGO" gives "CDROM\MOVIES\LOGO", and the doubled colon in "TALVOR:C::GAME" gives
// "C:\GAME".
std::string TranslateToString(const char* path) {
  std::string taken;
  if (std::strncmp(path, kCurrentPrefix, kCurrentPrefixLength) == 0) {
    taken = path + kCurrentPrefixLength;
  } else if (std::strncmp(path, kMediaPrefix, kMediaPrefixLength) == 0) {
    taken = std::string(kMediaFolder) + ":" + (path + kMediaPrefixLength);
  } else {
    return path;
  }
  std::string result;
  result.reserve(taken.size());
  for (size_t i = 0; i < taken.size(); ++i) {
    if (taken[i] != ':') {
      result += taken[i];
    } else if (i + 1 < taken.size() && taken[i + 1] == ':') {
      result += ":\\";
      ++i;
    } else {
      result += '\\';
    }
  }
  return result;
}

bool CopyIfFits(const std::string& text, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return false;
  // The test leaves room for the NUL: "TEXT\strings.txt" has 16 characters and needs 17 bytes, so
  // a buffer of 16 is left empty.
  if (text.size() >= outSize) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// "*." + extension: the name ends with a dot and the extension, in any case.
bool MatchesExtension(const std::string& name, const std::string& extension) {
  // Keeps the subtraction below from wrapping round, since size_t has no negative values.
  if (name.size() < extension.size() + 1) return false;
  size_t dot = name.size() - extension.size() - 1;
  if (name[dot] != '.') return false;
  for (size_t i = 0; i < extension.size(); ++i) {
    if (FoldCase(name[dot + 1 + i]) != FoldCase(extension[i])) return false;
  }
  return true;
}

// The one replay listing in progress: the matching file names, taken when it started.
struct ReplayListing {
  bool open = false;
  std::vector<std::string> names;
  size_t next = 0;
};
ReplayListing gReplayListing;

bool TakeNextReplayName(char* name, size_t nameSize) {
  // The index moves on before the copy is tried, so a name too long for this buffer is passed over
  // for good and the loop goes to the next.
  while (gReplayListing.next < gReplayListing.names.size()) {
    const std::string& candidate = gReplayListing.names[gReplayListing.next++];
    if (CopyIfFits(candidate, name, nameSize)) return true;
  }
  return false;
}

}  // namespace

bool TranslateMacPath(char* out, size_t outSize, const char* path) {
  if (path == nullptr) {
    if (out != nullptr && outSize > 0) out[0] = '\0';
    return false;
  }
  return CopyIfFits(TranslateToString(path), out, outSize);
}

std::FILE* OpenGameFile(const char* platformPath) {
  if (platformPath == nullptr) return nullptr;
  std::FILE* file = host::OpenFile(platformPath, "rb");
  if (file != nullptr) return file;
  // Asked only after the open failed; when the answer is empty nothing is printed and the caller
  // just gets null.
  const std::string kind = host::DescribeNonFile(platformPath);
  // Said once: the texts and pictures are opened again at every redraw.
  static std::set<std::string> told;
  const std::string name = host::ResolvePath(platformPath);
  if (!kind.empty() && told.insert(name).second) {
    std::fprintf(stderr, "veska: %s is %s, not a file: the game leaves it unread\n", name.c_str(),
                 kind.c_str());
  }
  return nullptr;
}

bool FileExists(const char* path) {
  return path != nullptr && host::PathExists(TranslateToString(path));
}

bool DeleteMacFile(const char* path) {
  return path != nullptr && host::DeleteFile(TranslateToString(path));
}

bool CreateDataFolder(const char* name) {
  if (name == nullptr) return false;
  return host::MakeFolder(TranslateToString((std::string(kCurrentPrefix) + name).c_str()));
}

// The name goes to the host as it stands: unlike in CreateDataFolder, no colon becomes a
// separator.
bool FolderExists(const char* name) { return name != nullptr && host::IsFolder(name); }

bool GetNextReplayFileName(const char* extension, char* name, size_t nameSize) {
  if (name == nullptr || nameSize == 0) return false;
  name[0] = '\0';
  // An open listing ignores the extension, so a different one takes effect only after
  // EndReplayFileListing.
  if (gReplayListing.open) return TakeNextReplayName(name, nameSize);
  if (extension == nullptr) return false;
  std::vector<host::FolderEntry> entries;
  if (!host::ListFolder("Replays", &entries)) return false;
  gReplayListing.names.clear();
  gReplayListing.next = 0;
  for (const host::FolderEntry& entry : entries) {
    if (!entry.isFolder && MatchesExtension(entry.name, extension)) {
      gReplayListing.names.push_back(entry.name);
    }
  }
  // The first name is taken before the listing counts as open, so after a start that yields no
  // name the next call reads the folder afresh.
  if (!TakeNextReplayName(name, nameSize)) {
    EndReplayFileListing();
    return false;
  }
  gReplayListing.open = true;
  return true;
}

void EndReplayFileListing() {
  gReplayListing.open = false;
  gReplayListing.names.clear();
  gReplayListing.next = 0;
}

bool SplitFolderAndName(const char* path, char* name, size_t nameSize, char* folder,
                        size_t folderSize) {
  // Both outputs are emptied before path is read, so path must not lie in either buffer.
  if (name != nullptr && nameSize > 0) name[0] = '\0';
  if (folder != nullptr && folderSize > 0) folder[0] = '\0';
  if (path == nullptr || name == nullptr || folder == nullptr) return false;
  const char* last = nullptr;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') last = p;
  }
  if (last == nullptr) return false;
  size_t folderLength = size_t(last - path) + 1;
  size_t nameLength = std::strlen(last + 1);
  // Both lengths are tested before either copy, so no half result is left. "Replays\a.txt" needs 9
  // bytes for the folder and 6 for the name.
  if (folderLength >= folderSize || nameLength >= nameSize) return false;
  std::memcpy(folder, path, folderLength);
  folder[folderLength] = '\0';
  std::memcpy(name, last + 1, nameLength + 1);
  return true;
}

// A short read leaves *out as it was, but the bytes it did get are gone from the stream.
bool ReadBigEndianLong(std::FILE* stream, uint32_t* out) {
  uint8_t bytes[4];
  if (stream == nullptr || out == nullptr || std::fread(bytes, 1, 4, stream) != 4) return false;
  *out = LoadBE32(bytes);
  return true;
}

bool ReadBigEndianShort(std::FILE* stream, uint16_t* out) {
  uint8_t bytes[2];
  if (stream == nullptr || out == nullptr || std::fread(bytes, 1, 2, stream) != 2) return false;
  *out = LoadBE16(bytes);
  return true;
}

bool ReadFileByte(std::FILE* stream, uint8_t* out) {
  uint8_t byte;
  if (stream == nullptr || out == nullptr || std::fread(&byte, 1, 1, stream) != 1) return false;
  *out = byte;
  return true;
}
