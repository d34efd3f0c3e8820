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
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {
namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsFolded(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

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

bool LoadByStem(const char* type, const std::string& stem, std::vector<uint8_t>* bytes) {
  if (bytes == nullptr) return false;
  bytes->clear();
  if (!IsPlainName(type) || stem.empty()) return false;
  std::string folder = std::string("Resources/") + type;
  std::vector<FolderEntry> entries;
  if (!ListFolder(folder, &entries)) return false;
  const FolderEntry* chosen = nullptr;
  for (const FolderEntry& entry : entries) {
    if (entry.isFolder) continue;
    std::string entryStem = StemOf(entry.name);
    if (entryStem == stem) {
      chosen = &entry;
      break;
    }
    if (chosen == nullptr && EqualsFolded(entryStem, stem)) chosen = &entry;
  }
  if (chosen == nullptr) return false;
  return ReadWholeFile(folder + "/" + chosen->name, bytes);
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
