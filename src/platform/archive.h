// The data archive: one read-only file ("VeskaDemo.Dat") holding a fixed directory of up to 600
// named members followed by their bytes, all integers big-endian. A flight opens it as its first
// step and closes it as its last; in between any module loads members by name into fresh blocks.
//
// The file is not held open: OpenArchive reads the directory and closes it, and every member load
// opens, seeks, reads and closes again. Loads never nest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The game's archive, in the game folder; the folder is known by it.
constexpr const char* kGameArchiveName = "VeskaDemo.Dat";
constexpr uint32_t kArchiveVersion = 768;
constexpr int32_t kArchiveMaxMembers = 600;
constexpr int32_t kArchiveNameLength = 12;
constexpr int32_t kArchiveEntryBytes = 32;
constexpr int32_t kArchiveHeadBytes = 8 + kArchiveMaxMembers * kArchiveEntryBytes;  // 19,208
// The longest path OpenArchive keeps (its buffer holds this many characters and a NUL).
constexpr int32_t kArchivePathMax = 47;

// One directory entry, with its numbers in the machine's order. The stored stream word is always
// 0 here: the stream of a member being read is kept by the reader, outside the directory.
struct ArchiveEntry {
  char name[kArchiveNameLength];  // NUL-terminated when shorter than 12, no NUL at 12
  uint32_t stream;
  uint32_t offset;                // of the member's first byte from the start of the file
  uint32_t size;                  // bytes
  uint32_t reserved[2];
};

// The file's head as read: version, count of entries in use and all 600 entries.
struct ArchiveDirectory {
  uint32_t version;
  uint32_t count;
  ArchiveEntry entries[kArchiveMaxMembers];
};

// The open archive's directory; null while none is open.
extern ArchiveDirectory* gArchiveDirectory;
// The path the open archive was opened with.
extern char gArchivePath[kArchivePathMax + 1];

// Opens the archive at a plain path (relative to the game folder or absolute) and reads its
// directory. False, with no archive open, when one is open already (that one stays), the path
// is longer than 47 characters, the file cannot be opened, its head is shorter than 19,208
// bytes or its member count is above 600.
bool OpenArchive(const char* path);
// The version word of the open archive; 0 when none is open.
uint32_t GetArchiveVersion();
// Releases the directory. Always true, also with nothing open.
bool CloseArchive();

// The size of the first entry whose name matches (names compare on at most 12 characters);
// 0 when none matches or no archive is open.
uint32_t GetArchiveMemberSize(const char* name);
// The whole member in a new zero-filled block that the caller frees with FreeBlock; null when
// the name is not found, the member is empty, lies past the end of the file, memory is short or
// the file cannot be read. Big-endian data inside the member is the caller's to swap.
void* LoadArchiveMember(const char* name);
// Loads the member named by a template whose trailing characters are replaced by the decimal
// digits of `number` ("PDB000" and 12 give "PDB012"; 0 leaves the template as it is). Null when
// the number has more digits than the template has digit characters, or is negative.
void* LoadNumberedArchiveMember(const char* nameTemplate, int32_t number);

// Which member a loader last refused and why, so that a failed step can name it: a loader that
// gives up on a member it needs says NoteMemberProblem(name, "is damaged: ...") or "is missing".
// The note is the last one since ClearMemberProblem; MemberProblem() is "the member FONT098 of
// VeskaDemo.Dat is damaged: ..." or empty.
void NoteMemberProblem(const char* name, const std::string& what);
// A member that could not be loaded (missing from the archive, or not read) or that its parser
// refused (`loaded` true): says which of the two in the note.
void NoteMemberRefused(const char* name, bool loaded);
const std::string& MemberProblem();
void ClearMemberProblem();

// The three steps of one load. OpenArchiveMember finds the entry, opens the file and seeks to
// the member (null on any failure); ReadArchiveMember reads up to itemCount items of itemSize
// bytes from it (0 for a missing entry or one not opened); CloseArchiveMember closes the stream
// (false for a missing entry, one not opened, or a failed close).
ArchiveEntry* OpenArchiveMember(const char* name);
size_t ReadArchiveMember(void* buffer, size_t itemSize, size_t itemCount, ArchiveEntry* entry);
bool CloseArchiveMember(ArchiveEntry* entry);
