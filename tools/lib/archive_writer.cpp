/*
 * Collects named members in memory and lays them out as one archive: a fixed-size big-endian head,
 * then the members' bytes back to back in the order added. Add enforces the limits first, so Build
 * can copy names and sum 32-bit offsets without checks of its own.
 */
#include "archive_writer.h"

#include <cstring>

#include "file_output.h"
#include "platform/bytes.h"

std::vector<uint8_t> EncodeArchiveHead(uint32_t version, uint32_t count,
                                       const std::vector<RawArchiveEntry>& entries) {
  // The head keeps its full size however few the entries, and unused slots stay zero.
  std::vector<uint8_t> head(kArchiveHeadBytes, 0);
  ByteWriter out(head.data(), head.size(), ByteOrder::Big);
  out.u32(version);
  out.u32(count);
  for (size_t i = 0; i < entries.size() && i < size_t(kArchiveMaxMembers); ++i) {
    out.bytes(entries[i].name, kArchiveNameLength);
    out.u32(0);  // stream
    out.u32(entries[i].offset);
    out.u32(entries[i].size);
    out.u32(0);
    out.u32(0);
  }
  return head;
}

bool ArchiveWriter::Add(const std::string& name, std::vector<uint8_t> bytes, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = "member '" + name + "': " + why;
    return false;
  };
  if (name.empty() || name.size() > size_t(kArchiveNameLength)) {
    return fail("a name has 1 to 12 characters");
  }
  for (char c : name) {
    if (c < '!' || c > '~') return fail("a name has only visible ASCII characters");
  }
  for (const Member& m : members_) {
    if (m.name == name) return fail("the name is already in the archive");
  }
  if (members_.size() >= size_t(kArchiveMaxMembers)) return fail("an archive holds 600 members");
  // Summed in 64 bits so the test itself cannot wrap; it keeps every offset in Build within 32
  // bits.
  if (uint64_t(kArchiveHeadBytes) + dataBytes_ + bytes.size() > UINT32_MAX) {
    return fail("the archive would pass 4 GiB");
  }
  // Counted before the move below, which takes the contents of `bytes`.
  dataBytes_ += bytes.size();
  members_.push_back(Member{name, std::move(bytes)});
  return true;
}

std::vector<uint8_t> ArchiveWriter::Build() const {
  std::vector<RawArchiveEntry> entries(members_.size());
  uint32_t offset = kArchiveHeadBytes;
  for (size_t i = 0; i < members_.size(); ++i) {
    // A 12-character name fills its slot in the head, leaving no terminating zero.
    std::memcpy(entries[i].name, members_[i].name.data(), members_[i].name.size());
    entries[i].offset = offset;
    entries[i].size = uint32_t(members_[i].bytes.size());
    // Members of 100 and 50 bytes start at kArchiveHeadBytes and 100 past it; the final offset is
    // the file's size.
    offset += entries[i].size;
  }
  std::vector<uint8_t> file = EncodeArchiveHead(version_, uint32_t(members_.size()), entries);
  file.reserve(offset);
  for (const Member& m : members_) file.insert(file.end(), m.bytes.begin(), m.bytes.end());
  return file;
}

bool ArchiveWriter::WriteFile(const std::string& path, std::string* error) const {
  const std::vector<uint8_t> file = Build();
  return WriteBinaryFile(path, file, error);
}
