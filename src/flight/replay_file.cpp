#include "flight/replay_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"

namespace {

// Why the last ReadFlightRecord refused its file; empty after one it read.
std::string sReplayProblem;
// Why the last WriteReplayFile wrote nothing; empty after one that wrote.
std::string sWriteProblem;

// What stops a replay from being written at `path`, in words that name the folder or the file:
// the folder a file or the file a folder, else the system's reason.
std::string DescribeWriteFailure(const char* path) {
  const std::string resolved = host::ResolvePath(path);
  const size_t slash = resolved.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    const std::string folder = resolved.substr(0, slash);
    if (host::PathExists(folder) && !host::IsFolder(folder)) return folder + " is a file, not a folder";
  }
  if (host::IsFolder(resolved)) return resolved + " is a folder, not a replay file";
  const std::string& why = host::LastReplaceFileFailure();
  return why.empty() ? resolved + " cannot be written" : why;
}

// Reads exactly `size` bytes at `offset` of the file; false when it is no regular file, can't be
// opened or holds fewer. Nothing past those bytes is read, whatever the file's length.
bool ReadSpan(const char* path, size_t offset, size_t size, std::vector<uint8_t>* out) {
  if (path == nullptr || path[0] == '\0') return false;
  if (!host::ReadWholeFile(path, out, offset + size) || out->size() < offset + size) return false;
  out->erase(out->begin(), out->begin() + std::ptrdiff_t(offset));
  return true;
}

}  // namespace

int32_t WriteReplayFile(FlightRecord* record, const UnitTable* table, const char* description,
                        const char* path) {
  if (record == nullptr) return 0;
  // The description is the record's first field; texts of 1000 characters and more fill it.
  const char* text = description != nullptr ? description : "";
  size_t length = 0;
  while (length < size_t(kFlightDescriptionBytes) && text[length] != '\0') ++length;
  if (text != record->description) {
    char copy[kFlightDescriptionBytes];
    std::memcpy(copy, text, length);  // the text may lie inside the record's own field
    std::memset(record->description, 0, sizeof(record->description));
    std::memcpy(record->description, copy, length);
  }
  sWriteProblem.clear();
  if (path == nullptr || path[0] == '\0') {
    sWriteProblem = "no replay file is named";
    return 0;
  }

  std::vector<uint8_t> recordBytes(kFlightRecordBytes);
  if (!EncodeFlightRecord(*record, recordBytes.data(), recordBytes.size())) return 0;
  std::vector<uint8_t> tableBytes;
  if (table != nullptr) {
    tableBytes.resize(kUnitTableBytes);
    if (!EncodeUnitTable(*table, tableBytes.data(), tableBytes.size())) return 0;
  }

  // A full disk, a failing device or a kill never leaves a cut replay in place of a good one.
  recordBytes.insert(recordBytes.end(), tableBytes.begin(), tableBytes.end());
  if (host::ReplaceFile(path, kReplayTemporarySuffix, recordBytes)) return 1;
  sWriteProblem = DescribeWriteFailure(path);
  return 0;
}

const char* ReplayWriteProblem() { return sWriteProblem.c_str(); }

int32_t ReadFlightRecord(FlightRecord* record, const char* path) {
  sReplayProblem.clear();
  if (record == nullptr) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadSpan(path, 0, kFlightRecordBytes, &bytes)) {
    const std::string kind = path != nullptr ? host::DescribeNonFile(path) : std::string();
    sReplayProblem = !kind.empty() ? "it is " + kind + ", not a file"
                     : path != nullptr && host::ReadWholeFile(path, &bytes, kFlightRecordBytes)
                         ? "it is cut short: " + std::to_string(bytes.size()) + " bytes of the " +
                               std::to_string(kFlightRecordBytes) + " of a flight record"
                         : std::string("it cannot be read (it is missing or not a file)");
    return 0;
  }
  auto decoded = std::make_unique<FlightRecord>();
  if (!DecodeFlightRecord(bytes.data(), bytes.size(), decoded.get())) {
    sReplayProblem = "its flight record cannot be decoded";
    return 0;
  }
  sReplayProblem = DescribeFlightRecordFields(*decoded);
  if (!sReplayProblem.empty()) {
    sReplayProblem = "its flight record is damaged: " + sReplayProblem;
    return 0;
  }
  *record = *decoded;
  return 1;
}

int32_t ReadReplayUnits(UnitTable* table, const char* path) {
  if (table == nullptr) return 0;
  std::vector<uint8_t> bytes;
  if (!ReadSpan(path, kReplayUnitTableOffset, kUnitTableBytes, &bytes)) return 0;
  auto decoded = std::make_unique<UnitTable>();
  if (!DecodeUnitTable(bytes.data(), bytes.size(), decoded.get())) return 0;
  *table = *decoded;
  return 1;
}

int32_t ReadReplayText(char (&text)[kReplayTextBytes], const char* path) {
  std::memset(text, 0, sizeof(text));
  // Only a file that holds a whole record is a replay; its notes are its first bytes.
  std::vector<uint8_t> bytes;
  if (!ReadSpan(path, 0, kFlightRecordBytes, &bytes)) return 0;
  std::memcpy(text, bytes.data(), size_t(kFlightDescriptionBytes));
  return 1;
}

const char* ReplayFileProblem() { return sReplayProblem.c_str(); }

void RemoveUnfinishedReplays(const char* folder) {
  std::vector<host::FolderEntry> entries;
  if (folder == nullptr || !host::ListFolder(folder, &entries)) return;
  const std::string ending = std::string(".rpl") + kReplayTemporarySuffix;
  for (const host::FolderEntry& e : entries) {
    if (e.isFolder || e.name.size() <= ending.size()) continue;
    bool matches = true;
    for (size_t i = 0; i < ending.size(); ++i) {
      const char c = e.name[e.name.size() - ending.size() + i];
      matches = matches && (c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) == ending[i];
    }
    if (matches) host::DeleteFile(std::string(folder) + "/" + e.name);
  }
}

std::string ReplayMissionName(uint32_t missionType, uint32_t missionNumber) {
  int32_t line = 0;
  if (missionType == kMissionFile) return "";
  if (missionType == kMissionTraining) {
    // The lessons' names are lines 37..42.
    if (missionNumber >= 1 && missionNumber <= 6) line = 36 + int32_t(missionNumber);
  } else if (missionNumber >= 1 && missionNumber <= 28) {
    // The campaign missions' names are lines 51..78.
    line = 50 + int32_t(missionNumber);
  }
  if (line == 0) return "";
  constexpr size_t kMissionNameChars = 30;
  char text[kMissionNameChars + 1] = "";
  GetStringLine(line, text, sizeof text);
  return text;
}
