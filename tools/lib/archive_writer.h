// Writes data archives: the 19,208-byte head (version, member count, 600 directory entries of
// 32 bytes) followed by the members' bytes, every number big-endian, the first member at 19,208.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/archive.h"

// One directory entry exactly as it will be stored. The name is 12 raw bytes (NUL-padded when
// shorter, no NUL at 12); the stream and reserved words are written as 0.
struct RawArchiveEntry {
  uint8_t name[kArchiveNameLength] = {};
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Encodes a head as given, without checks: `count` is stored as it is and the entries fill the
// directory from slot 0 (at most 600 are used). Tests build deliberately broken heads with it.
std::vector<uint8_t> EncodeArchiveHead(uint32_t version, uint32_t count,
                                       const std::vector<RawArchiveEntry>& entries);

// Collects named members and lays them out after the head in the order they were added.
class ArchiveWriter {
 public:
  // Adds a member. False, with `error` set and nothing added, for a name that is empty, longer
  // than 12 characters or has characters outside '!' .. '~', a name already added, a 601st
  // member, or bytes that would put the archive past 4 GiB.
  bool Add(const std::string& name, std::vector<uint8_t> bytes, std::string* error);
  void SetVersion(uint32_t version) { version_ = version; }
  size_t MemberCount() const { return members_.size(); }

  // The whole archive file.
  std::vector<uint8_t> Build() const;
  // Writes it to `path` (through a temporary file renamed over the old one). False with `error`.
  bool WriteFile(const std::string& path, std::string* error) const;

 private:
  struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
  };
  uint32_t version_ = kArchiveVersion;
  uint64_t dataBytes_ = 0;
  std::vector<Member> members_;
};
