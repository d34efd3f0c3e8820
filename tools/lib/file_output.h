// Writing a finished byte image to disk for the content tools, the test fixtures and the fuzz
// targets' seed folders. A file is written beside its target as "<path>.part" and renamed over the
// target only once every byte is written and the file is closed, so a failed or interrupted build
// never leaves a half-written member where the next step would read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Writes `size` bytes to `path`. On failure the temporary is removed, *error (when given) is
// "cannot write <path>", and the answer is false.
bool WriteBinaryFile(const std::string& path, const uint8_t* data, size_t size,
                     std::string* error = nullptr);
bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes,
                     std::string* error = nullptr);

// Writes seeds[i] to "<folder>/seed<i>" for every i; false as soon as one cannot be written.
bool WriteSeedFiles(const std::string& folder, const std::vector<std::vector<uint8_t>>& seeds);
// The same for seeds that are texts.
bool WriteSeedTexts(const std::string& folder, const std::vector<std::string>& texts);

// A new private folder for scratch files, "<base>/veska-<stem>-XXXXXX" with base /dev/shm when it
// can be written (memory: the saves' flushes to disk cost nothing there), else /tmp; its path is
// short enough for the archive's 47 characters. Empty when none can be made.
std::string MakeScratchFolder(const std::string& stem);
