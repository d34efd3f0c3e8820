#include "platform/archive.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"

ArchiveDirectory* gArchiveDirectory = nullptr;
char gArchivePath[kArchivePathMax + 1] = {};

namespace {

// The open stream of each entry while that member is being read, beside the directory: a
// stream does not fit the directory's 32-bit word.
std::FILE* sMemberStreams[kArchiveMaxMembers] = {};
// The length of the archive file when it was opened; members must lie inside it.
uint64_t sArchiveFileSize = 0;

ArchiveEntry* FindEntry(const char* name) {
  if (gArchiveDirectory == nullptr || name == nullptr) return nullptr;
  // The count was checked against the 600 entries when the archive was opened.
  for (uint32_t i = 0; i < gArchiveDirectory->count; ++i) {
    ArchiveEntry& entry = gArchiveDirectory->entries[i];
    if (std::strncmp(entry.name, name, kArchiveNameLength) == 0) return &entry;
  }
  return nullptr;
}

// The slot of an entry of the open directory; -1 for anything else.
int32_t EntryIndex(const ArchiveEntry* entry) {
  if (gArchiveDirectory == nullptr || entry == nullptr) return -1;
  const ArchiveEntry* first = gArchiveDirectory->entries;
  if (entry < first || entry >= first + kArchiveMaxMembers) return -1;
  return int32_t(entry - first);
}

bool MemberFitsFile(const ArchiveEntry& entry) {
  return uint64_t(entry.offset) + entry.size <= sArchiveFileSize;
}

}  // namespace

bool OpenArchive(const char* path) {
  if (gArchiveDirectory != nullptr) return false;
  // A longer path would be cut to a different file's name: refuse it instead.
  if (path == nullptr || std::strlen(path) > size_t(kArchivePathMax)) return false;

  auto* directory = static_cast<ArchiveDirectory*>(AllocZeroed(int32_t(sizeof(ArchiveDirectory))));
  if (directory == nullptr) return false;
  std::FILE* file = host::OpenFile(path, "rb");
  if (file == nullptr) {
    FreeBlock(directory);
    return false;
  }

  uint8_t head[kArchiveHeadBytes];
  bool ok = std::fread(head, kArchiveHeadBytes, 1, file) == 1;
  if (ok) ok = fseeko(file, 0, SEEK_END) == 0;
  off_t fileSize = -1;
  if (ok) fileSize = ftello(file);
  ok = ok && fileSize >= off_t(kArchiveHeadBytes);

  if (ok) {
    ByteReader in(head, kArchiveHeadBytes, ByteOrder::Big);
    directory->version = in.u32();
    directory->count = in.u32();
    // A count above 600 would walk the lookup past the directory.
    ok = directory->count <= uint32_t(kArchiveMaxMembers);
    for (ArchiveEntry& entry : directory->entries) {
      in.bytes(entry.name, kArchiveNameLength);
      in.skip(4);  // the stored stream word means nothing outside the program that wrote it
      entry.stream = 0;
      entry.offset = in.u32();
      entry.size = in.u32();
      entry.reserved[0] = in.u32();
      entry.reserved[1] = in.u32();
    }
  }

  const bool closed = std::fclose(file) == 0;
  if (!ok || !closed) {
    FreeBlock(directory);
    return false;
  }
  std::memset(gArchivePath, 0, sizeof gArchivePath);
  std::memcpy(gArchivePath, path, std::strlen(path));
  sArchiveFileSize = uint64_t(fileSize);
  gArchiveDirectory = directory;
  return true;
}

uint32_t GetArchiveVersion() {
  return gArchiveDirectory != nullptr ? gArchiveDirectory->version : 0;
}

bool CloseArchive() {
  if (gArchiveDirectory == nullptr) return true;
  for (std::FILE*& stream : sMemberStreams) {
    if (stream != nullptr) std::fclose(stream);
    stream = nullptr;
  }
  FreeBlock(gArchiveDirectory);
  gArchiveDirectory = nullptr;
  sArchiveFileSize = 0;
  return true;
}

uint32_t GetArchiveMemberSize(const char* name) {
  const ArchiveEntry* entry = FindEntry(name);
  return entry != nullptr ? entry->size : 0;
}

ArchiveEntry* OpenArchiveMember(const char* name) {
  ArchiveEntry* entry = FindEntry(name);
  if (entry == nullptr || !MemberFitsFile(*entry)) return nullptr;
  std::FILE*& stream = sMemberStreams[EntryIndex(entry)];
  if (stream != nullptr) return nullptr;  // already being read
  std::FILE* file = host::OpenFile(gArchivePath, "rb");
  if (file == nullptr) return nullptr;
  if (fseeko(file, off_t(entry->offset), SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  stream = file;
  return entry;
}

size_t ReadArchiveMember(void* buffer, size_t itemSize, size_t itemCount, ArchiveEntry* entry) {
  const int32_t index = EntryIndex(entry);
  if (index < 0 || sMemberStreams[index] == nullptr) return 0;
  return std::fread(buffer, itemSize, itemCount, sMemberStreams[index]);
}

bool CloseArchiveMember(ArchiveEntry* entry) {
  const int32_t index = EntryIndex(entry);
  if (index < 0 || sMemberStreams[index] == nullptr) return false;
  const bool closed = std::fclose(sMemberStreams[index]) == 0;
  sMemberStreams[index] = nullptr;
  entry->stream = 0;
  return closed;
}

void* LoadArchiveMember(const char* name) {
  const ArchiveEntry* found = FindEntry(name);
  if (found == nullptr || found->size == 0) return nullptr;
  // Blocks are counted in i32; a member past the end of the file can never be read whole.
  if (found->size > uint32_t(INT32_MAX) || !MemberFitsFile(*found)) return nullptr;
  const uint32_t size = found->size;
  void* block = AllocZeroed(int32_t(size));
  if (block == nullptr) return nullptr;
  ArchiveEntry* entry = OpenArchiveMember(name);
  if (entry == nullptr) {
    FreeBlock(block);
    return nullptr;
  }
  if (ReadArchiveMember(block, 1, size, entry) != size) {
    CloseArchiveMember(entry);
    FreeBlock(block);
    return nullptr;
  }
  if (!CloseArchiveMember(entry)) {
    FreeBlock(block);
    return nullptr;
  }
  return block;
}

namespace {

std::string sMemberProblem;

}  // namespace

void NoteMemberProblem(const char* name, const std::string& what) {
  const char* archive = gArchivePath[0] != '\0' ? gArchivePath : kGameArchiveName;
  const char* slash = std::strrchr(archive, '/');
  sMemberProblem = std::string("the member ") + (name != nullptr ? name : "?") + " of " +
                   (slash != nullptr ? slash + 1 : archive) + " " + what;
}

void NoteMemberRefused(const char* name, bool loaded) {
  if (loaded) {
    NoteMemberProblem(name, "is damaged");
  } else if (GetArchiveMemberSize(name) == 0) {
    NoteMemberProblem(name, "is missing or empty");
  } else {
    NoteMemberProblem(name, "cannot be read (it lies past the end of the file or memory is short)");
  }
}

const std::string& MemberProblem() { return sMemberProblem; }

void ClearMemberProblem() { sMemberProblem.clear(); }

void* LoadNumberedArchiveMember(const char* nameTemplate, int32_t number) {
  if (nameTemplate == nullptr || number < 0) return nullptr;
  char name[100] = {};
  const size_t length = strnlen(nameTemplate, sizeof name - 1);
  if (nameTemplate[length] != '\0') return nullptr;  // no template is that long
  std::memcpy(name, nameTemplate, length);
  int32_t digitChars = 0;
  for (size_t i = 0; i < length; ++i) {
    if (name[i] >= '0' && name[i] <= '9') ++digitChars;
  }
  // Digits go in from the last character backwards, one per digit character of the template,
  // so they never reach in front of the name.
  size_t position = length;
  while (number != 0) {
    if (digitChars == 0) return nullptr;
    name[--position] = char('0' + number % 10);
    number /= 10;
    --digitChars;
  }
  return LoadArchiveMember(name);
}
