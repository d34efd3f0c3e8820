/*
 * Saves byte images by way of a temporary file and a rename, and makes scratch folders. The
 * vector, seed and text forms all end in the pointer form of WriteBinaryFile, so they share its
 * handling of failures.
 */
#include "file_output.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

bool WriteBinaryFile(const std::string& path, const uint8_t* data, size_t size, std::string* error) {
  const std::string temporary = path + ".part";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (f == nullptr) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  // With size 0 there is nothing to write and `data` is not used, so an empty vector's pointer
  // will do.
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  // Closed even after a failed write; buffered bytes may reach the disk only here, so its result
  // counts too.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  return WriteBinaryFile(path, bytes.data(), bytes.size(), error);
}

bool WriteSeedFiles(const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds) {
  for (size_t i = 0; i < seeds.size(); ++i) {
    if (!WriteBinaryFile(folder + "/seed" + std::to_string(i), seeds[i])) return false;
  }
  return true;
}

bool WriteSeedTexts(const std::string& folder, const std::vector<std::string>& texts) {
  std::vector<std::vector<uint8_t>> seeds;
  for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
  return WriteSeedFiles(folder, seeds);
}

std::string MakeScratchFolder(const std::string& stem) {
  for (const char* base : {"/dev/shm", "/tmp"}) {
    if (access(base, W_OK) != 0) continue;
    std::string pattern = std::string(base) + "/veska-" + stem + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy. If it fails,
    // the loop tries the next base.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr) return std::string(buffer.data());
  }
  return std::string();
}
