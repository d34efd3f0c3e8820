// veska-shell: runs the game's shell without a window, on the headless back end, from a script
// of waits, keys, mouse moves and clicks; prints every screen as it opens and closes and writes
// the 640 x 480 screen as a PNG file whenever the script asks.
//
//   veska-shell [--game DIR] [--fresh] [--out DIR] [--settings FILE] [--replays DIR]
//               [--settings-out FILE] [--replays-out DIR] [--hashes FILE] SCRIPT
//
// The game folder (default: the current folder) holds VeskaDemo.Dat and the shell's resources.
// --fresh runs in a scratch folder beside it that sees the game folder's files but has its own
// settings file and replay folder (so a run neither reads nor changes the game folder's; with
// no settings file the start movies play, as on a first start), removed at the end.
// --settings copies FILE in as the settings file Veska.cfg before the start, --replays copies
// the *.rpl files of DIR into its Replays folder (both with --fresh). --out is where the
// pictures go (default: the current folder when the tool started). --settings-out copies the
// settings file the run left (with --fresh) to FILE, --replays-out the replay files it left
// (its Replays folder's *.rpl, the last flight's __lastreplay__.rpl among them) into DIR.
// --hashes writes to FILE, for every flight the shell runs (live or replayed), a line "flight
// <live|replay> <mission type> <mission number>" and then the simulation's state hash after each
// of its steps, "<step> <16 hexadecimal digits>", as veska-fly prints them.
//
// Script: one command a line; '#' starts a comment, blank lines are skipped. Times are
// milliseconds of the shell's virtual clock (a tick is 50/3 ms); every command acts at the
// script's current time, which only `wait` moves on.
//   wait MS          the shell runs MS milliseconds
//   key NAME [MOD..] [xN]  a key pressed and let go 30 ms later (N times, 40 ms apart); NAME a
//                    letter, a digit, or one of enter escape space tab backspace delete up down
//                    left right pageup pagedown home end f1..f12; MOD shift, ctrl or alt, held
//                    around it
//   hold NAME MS     a key held down for MS milliseconds (kp8, kp5, kp4, kp6: the keypad's
//                    stick keys)
//   type TEXT        the rest of the line typed key by key, 40 ms apart
//   move X Y         the mouse moves to (X, Y) of the 640 x 480 screen
//   click X Y        the mouse moves there, its left button goes down and 50 ms later up
//   down X Y, up X Y the left button alone
//   shot NAME        the screen as NAME.png (the picture as it stands at that time)
//   close            the window's close button
//   open SLOT        every screen closed and screen SLOT opened, as the screen that leads to it
//                    would (for screens whose way in takes a flight first, such as the
//                    save-replay dialog 18 after the debriefing)
//   save NAME        the mission editor's open mission, its Mission tab's texts committed as New
//                    and Load commit them, written as the mission file NAME (in the --out
//                    folder) for a test to read back; the editor itself writes no mission files
// After the last command the shell runs 100 ms more and quits as a close of the window does
// (the settings file is saved), unless the script closed the window itself.
//
// Output: one line per screen opened or closed, "<ms> open <slot> <name>" or "<ms> close <slot>
// <name>", a line "<ms> shot <file>" for each picture, "<ms> beep" for each refusal beep,
// "<ms> box <caption>: <text>" for each error box shown (its line breaks as spaces), "<ms> save
// <file>" for each mission written, "<ms> flight <live|replay|network> <mission type> <mission
// number> <stores>" as a flight or replay starts (after the record is set up for it) and "<ms> landed <exit code>" as
// it ends (negative: the start failed), and "<ms> quit" at the end.
// Exit status 0 when the script ran, 1 when the game folder or a file could not be used, 2 for
// a bad command line or script line (the reason on stderr).
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/editor_frame.h"
#include "editor/mission_document.h"
#include "flight/flight_start.h"
#include "flight/frame_loops.h"
#include "graphics/hardware_output.h"
#include "host/headless.h"
#include "mission_file_writer.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/message_box.h"
#include "net/network_play.h"
#include "platform/app_frame.h"
#include "platform/archive.h"
#include "platform/key_events.h"
#include "platform/screen_manager.h"
#include "platform/settings_file.h"
#include "shell/flight_launcher.h"
#include "shell/open_network_session.h"
#include "shell/shell_program.h"
#include "shell/shell_screens.h"
#include "sim/sim_state_hash.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint64_t kKeyHoldMs = 30, kClickHoldMs = 50, kTypeStepMs = 40, kTailMs = 100;

int Usage() {
  std::fprintf(stderr,
               "usage: veska-shell [--game DIR] [--fresh] [--out DIR] [--settings FILE] "
               "[--replays DIR] [--settings-out FILE] [--replays-out DIR] [--hashes FILE] SCRIPT\n");
  return 2;
}

const char* ScreenName(int32_t slot) {
  switch (slot) {
    case kShellFrameSlot: return "shell-frame";
    case kTrainingSlot: return "training";
    case kMoviePlayerSlot: return "movie-player";
    case kDebriefSlot: return "debriefing";
    case kLoadoutSlot: return "loadout";
    case kPilotRecordSlot: return "pilot-record";
    case kPreferencesSlot: return "preferences";
    case kCreditsSlot: return "credits";
    case kTheatreMapSlot: return "theatre-map";
    case kBriefingSlot: return "briefing";
    case kSingleMissionSlot: return "single-mission";
    case kSaveReplaySlot: return "save-replay";
    case kReplayLibrarySlot: return "replay-library";
    case kMainMenuSlot: return "main-menu";
    case kSquadronChooserSlot: return "squadron-chooser";
    default: break;
  }
  if (slot >= kFirstLessonClipsSlot && slot < kMoviePlayerSlot) return "lesson";
  if (slot >= kMissionEditorSlot && slot < kSquadronChooserSlot) return "mission-editor";
  return "screen";
}

// A picture the script asked for, taken when the clock first reaches its time.
struct Shot {
  uint64_t atMs;
  std::string path;
  bool taken = false;
};
std::vector<Shot> gShots;

bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      row[size_t(x) * 3] = uint8_t(p >> 16);
      row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
      row[size_t(x) * 3 + 2] = uint8_t(p);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

bool gShotFailed = false;

void TakeDueShots(uint64_t ms) {
  for (Shot& shot : gShots) {
    if (shot.taken || ms < shot.atMs) continue;
    shot.taken = true;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    host::CaptureScreen(&pixels, &width, &height);
    if (width <= 0 || height <= 0 || !WritePng(shot.path, pixels, width, height)) {
      std::fprintf(stderr, "veska-shell: the picture %s could not be written\n", shot.path.c_str());
      gShotFailed = true;
      continue;
    }
    std::printf("%" PRIu64 " shot %s\n", shot.atMs, fs::path(shot.path).filename().c_str());
  }
}

void OnClock(uint64_t ms) { TakeDueShots(ms); }

void PlayAndTellBeeps(uint32_t id) {
  if (id == kBeepSound) std::printf("%" PRIu64 " beep\n", host::Milliseconds());
  PlayMenuWave(id);
}

// --hashes: every flight's state hash after each of its steps.
std::FILE* gHashes = nullptr;

void WriteStepHash(uint32_t step) {
  std::fprintf(gHashes, "%" PRIu32 " %016" PRIx64 "\n", step, HashSimulationState());
}

// Every flight the shell starts goes through here: it is told, flown as the program flies it,
// and its end told.
int32_t RunAndTellFlight(FlightSettings* settings, FlightRecord* record) {
  static const char* const kModes[3] = {"live", "replay", "network"};
  constexpr int32_t kNetworkType = 1;  // the record's mission type of a network flight
  const int32_t mode = settings->runMode;
  char stores[kFlightNameBytes];
  std::memcpy(stores, record->loadout, sizeof stores);
  stores[kFlightNameBytes - 1] = '\0';
  std::printf("%" PRIu64 " flight %s %d %d %s\n", host::Milliseconds(),
              record->missionType == kNetworkType ? kModes[2]
              : mode == 1                                ? kModes[1]
                                                         : kModes[0],
              int(record->missionType), int(record->missionNumber), stores[0] != 0 ? stores : "-");
  gRunFlightCall = nullptr;
  if (gHashes != nullptr) {
    std::fprintf(gHashes, "flight %s %d %d\n", mode == 1 ? kModes[1] : kModes[0],
                 int(record->missionType), int(record->missionNumber));
    gFlightStepObserver = WriteStepHash;
  }
  const int32_t code = RunFlight(settings, record);
  gFlightStepObserver = nullptr;
  if (gHashes != nullptr) std::fflush(gHashes);
  gRunFlightCall = RunAndTellFlight;
  std::printf("%" PRIu64 " landed %d\n", host::Milliseconds(), int(code));
  return code;
}

void PrintShownBoxes() {
  for (std::string box : host::TakeShownMessageBoxes()) {
    // One event a line: the box's own line breaks become spaces.
    std::replace(box.begin(), box.end(), '\n', ' ');
    std::printf("%" PRIu64 " box %s\n", host::Milliseconds(), box.c_str());
  }
}

void OnScreen(int32_t slot, bool open) {
  std::printf("%" PRIu64 " %s %d %s\n", host::Milliseconds(), open ? "open" : "close", int(slot),
              ScreenName(slot));
}

// The USB usage id of a named key (what MapScancode reads); 0 for a name not known.
int UsageOfName(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return 4 + (name[0] - 'a');
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') return 30 + (name[0] - '1');
  if (name == "0") return 39;
  struct Named {
    const char* name;
    int usage;
  };
  static const Named kNamed[] = {
      {"enter", 40},   {"escape", 41}, {"backspace", 42}, {"tab", 43},     {"space", 44},
      {"minus", 45},   {"period", 55}, {"slash", 56},     {"home", 74},    {"pageup", 75},
      {"delete", 76},  {"end", 77},    {"pagedown", 78},  {"right", 79},   {"left", 80},
      {"down", 81},    {"up", 82},     {"insert", 73},
      // The keypad's stick keys.
      {"kp4", 92},     {"kp5", 93},    {"kp6", 94},       {"kp8", 96},
  };
  for (const Named& n : kNamed) {
    if (name == n.name) return n.usage;
  }
  if (name.size() >= 2 && name[0] == 'f') {
    const int n = std::atoi(name.c_str() + 1);
    if (n >= 1 && n <= 12) return 57 + n;
  }
  return 0;
}

// The key and Shift state that types a character on a US keyboard; usage 0 when none does.
int UsageOfChar(char c, bool* shift) {
  *shift = false;
  if (c >= 'a' && c <= 'z') return 4 + (c - 'a');
  if (c >= 'A' && c <= 'Z') {
    *shift = true;
    return 4 + (c - 'A');
  }
  if (c >= '1' && c <= '9') return 30 + (c - '1');
  static const char kPlain[] = "0\0\0\0\0 -=[]\\\0;'`,./";
  static const char kShifted[] = ")\0\0\0\0 _+{}|\0:\"~<>?";
  static const char kShiftDigits[] = "!@#$%^&*(";
  for (int i = 0; i < 9; ++i) {
    if (c == kShiftDigits[i]) {
      *shift = true;
      return 30 + i;
    }
  }
  for (int i = 0; i < int(sizeof kPlain) - 1; ++i) {
    if (kPlain[i] != 0 && c == kPlain[i]) return 39 + i;
    if (kShifted[i] != 0 && c == kShifted[i] && c != ' ') {
      *shift = true;
      return 39 + i;
    }
  }
  return 0;
}

constexpr int kUsageLeftShift = 225, kUsageLeftControl = 224, kUsageLeftAlt = 226;

void QueueUsage(bool down, int usage, uint8_t mods, uint64_t at) {
  const host::KeyCodes codes = host::MapScancode(usage);
  host::headless::QueueKey(down, codes.vk, codes.scan, mods, at);
}

void QueuePress(int usage, uint8_t mods, uint64_t at, const char* text) {
  static const int kModUsages[3] = {kUsageLeftShift, kUsageLeftControl, kUsageLeftAlt};
  uint8_t held = 0;
  for (int i = 0; i < 3; ++i) {
    if (mods & (1 << i)) {
      held = uint8_t(held | (1 << i));
      QueueUsage(true, kModUsages[i], held, at);
    }
  }
  QueueUsage(true, usage, mods, at);
  if (text != nullptr && (mods & (host::kModControl | host::kModAlt)) == 0) {
    host::headless::QueueText(text, at);
  }
  QueueUsage(false, usage, mods, at + kKeyHoldMs);
  for (int i = 2; i >= 0; --i) {
    if (mods & (1 << i)) {
      held = uint8_t(held & ~(1 << i));
      QueueUsage(false, kModUsages[i], held, at + kKeyHoldMs);
    }
  }
}

struct Script {
  uint64_t endMs = 0;
  bool closes = false;
};

// Screens the script opens itself, at their times.
struct OpenRequest {
  uint64_t atMs;
  int32_t slot;
};
std::vector<OpenRequest> gOpens;

// Mission files the script writes, at their times.
struct SaveRequest {
  uint64_t atMs;
  std::string path;
  bool done = false;
};
std::vector<SaveRequest> gSaves;
bool gSaveFailed = false;

void SaveDueMissions(uint64_t ms) {
  for (SaveRequest& save : gSaves) {
    if (save.done || ms < save.atMs) continue;
    save.done = true;
    bool ok = false;
    if (gEditorMission != nullptr) {
      CommitEditorTabEdits();
      const std::vector<uint8_t> bytes = EncodeMissionFile(*gEditorMission);
      std::ofstream file(save.path, std::ios::binary);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      ok = bool(file.flush());
    }
    if (!ok) {
      std::fprintf(stderr, "veska-shell: no open mission could be written to %s\n", save.path.c_str());
      gSaveFailed = true;
      continue;
    }
    std::printf("%" PRIu64 " save %s\n", ms, fs::path(save.path).filename().c_str());
  }
}

bool Fail(int line, const std::string& what) {
  std::fprintf(stderr, "veska-shell: script line %d: %s\n", line, what.c_str());
  return false;
}

bool ReadScript(const std::string& text, const std::string& outDir, Script* script) {
  std::istringstream lines(text);
  std::string line;
  uint64_t now = 0;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t hash = line.find('#');
    const std::string body = hash == std::string::npos ? line : line.substr(0, hash);
    std::istringstream words(body);
    std::string command;
    if (!(words >> command)) continue;
    if (command == "wait") {
      int64_t ms = -1;
      if (!(words >> ms) || ms < 0) return Fail(number, "wait needs a time in milliseconds");
      now += uint64_t(ms);
    } else if (command == "key") {
      std::string name, mod;
      if (!(words >> name)) return Fail(number, "key needs a key name");
      const int usage = UsageOfName(name);
      if (usage == 0) return Fail(number, "no key is named " + name);
      uint8_t mods = 0;
      int times = 1;
      while (words >> mod) {
        if (mod.size() > 1 && mod[0] == 'x' && std::isdigit(static_cast<unsigned char>(mod[1]))) {
          times = std::atoi(mod.c_str() + 1);
          if (times < 1 || times > 1000) return Fail(number, "a key repeats 1 to 1000 times");
        } else if (mod == "shift") mods |= host::kModShift;
        else if (mod == "ctrl") mods |= host::kModControl;
        else if (mod == "alt") mods |= host::kModAlt;
        else return Fail(number, "no modifier is named " + mod);
      }
      char text[2] = {0, 0};
      if (name.size() == 1) text[0] = (mods & host::kModShift) && name[0] >= 'a' ? char(name[0] - 32) : name[0];
      if (name == "space") text[0] = ' ';
      for (int i = 0; i < times; ++i) {
        if (i > 0) now += kTypeStepMs;
        QueuePress(usage, mods, now, text[0] != 0 ? text : nullptr);
      }
    } else if (command == "hold") {
      std::string name;
      int64_t ms = -1;
      if (!(words >> name >> ms) || ms < 0) return Fail(number, "hold needs a key name and a time");
      const int usage = UsageOfName(name);
      if (usage == 0) return Fail(number, "no key is named " + name);
      QueueUsage(true, usage, 0, now);
      QueueUsage(false, usage, 0, now + uint64_t(ms));
    } else if (command == "type") {
      const size_t at = body.find("type") + 5;
      const std::string typed = at <= body.size() ? body.substr(at) : "";
      for (char c : typed) {
        bool shift = false;
        const int usage = UsageOfChar(c, &shift);
        if (usage == 0) return Fail(number, std::string("no key types '") + c + "'");
        const char text[2] = {c, 0};
        QueuePress(usage, shift ? host::kModShift : 0, now, text);
        now += kTypeStepMs;
      }
    } else if (command == "move" || command == "click" || command == "down" || command == "up") {
      int32_t x = 0, y = 0;
      if (!(words >> x >> y)) return Fail(number, command + " needs X and Y");
      if (command != "up") host::headless::QueueMouseMove(x, y, now);
      if (command == "click" || command == "down") {
        host::headless::QueueMouseButton(true, host::kMouseLeft, x, y, now);
      }
      if (command == "click") {
        host::headless::QueueMouseButton(false, host::kMouseLeft, x, y, now + kClickHoldMs);
      }
      if (command == "up") host::headless::QueueMouseButton(false, host::kMouseLeft, x, y, now);
    } else if (command == "shot") {
      std::string name;
      if (!(words >> name) || name.find('/') != std::string::npos) {
        return Fail(number, "shot needs a file name (without folders)");
      }
      gShots.push_back(Shot{now, (fs::path(outDir) / (name + ".png")).string()});
    } else if (command == "open") {
      int32_t slot = 0;
      if (!(words >> slot) || slot < 1 || slot >= kScreenSlots) return Fail(number, "open needs a screen slot 1..47");
      gOpens.push_back(OpenRequest{now, slot});
    } else if (command == "save") {
      std::string name;
      if (!(words >> name) || name.find('/') != std::string::npos) {
        return Fail(number, "save needs a file name (without folders)");
      }
      gSaves.push_back(SaveRequest{now, (fs::path(outDir) / name).string()});
    } else if (command == "close") {
      host::headless::QueueClose(now);
      script->closes = true;
    } else {
      return Fail(number, "no command is named " + command);
    }
    script->endMs = std::max(script->endMs, now);
  }
  return true;
}

// A folder that sees every file of the game folder but the settings file and the replays.
bool MakeScratchFolder(const fs::path& game, fs::path* scratch) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) return false;
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/veska-shell-XXXXXX", base.c_str());
  if (mkdtemp(pattern) == nullptr) return false;
  *scratch = pattern;
  for (const fs::directory_entry& entry : fs::directory_iterator(game, error)) {
    const std::string name = entry.path().filename().string();
    if (name == "Veska.cfg" || name == "Replays" || name.rfind("Veska.cfg", 0) == 0) continue;
    fs::create_symlink(fs::absolute(entry.path()), *scratch / name, error);
    if (error) return false;
  }
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  std::string game = ".", out, settings, replays, settingsOut, replaysOut, hashes, scriptPath;
  bool fresh = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fresh") {
      fresh = true;
    } else if ((a == "--game" || a == "--out" || a == "--settings" || a == "--replays" ||
                a == "--settings-out" || a == "--replays-out" || a == "--hashes") && i + 1 < argc) {
      (a == "--game" ? game : a == "--out" ? out : a == "--settings" ? settings
                            : a == "--replays" ? replays : a == "--replays-out" ? replaysOut
                            : a == "--hashes" ? hashes : settingsOut) = argv[++i];
    } else if (!a.empty() && a[0] != '-' && scriptPath.empty()) {
      scriptPath = a;
    } else {
      return Usage();
    }
  }
  std::error_code error;
  if (scriptPath.empty() || ((!settings.empty() || !replays.empty() || !settingsOut.empty() ||
                               !replaysOut.empty()) && !fresh)) {
    return Usage();
  }
  if (!settingsOut.empty()) settingsOut = fs::absolute(settingsOut, error).string();
  if (!hashes.empty()) {
    gHashes = std::fopen(hashes.c_str(), "w");
    if (gHashes == nullptr) {
      std::fprintf(stderr, "veska-shell: the hash file %s can't be written\n", hashes.c_str());
      return 1;
    }
  }
  if (!replaysOut.empty()) replaysOut = fs::absolute(replaysOut, error).string();
  std::ifstream scriptFile(scriptPath, std::ios::binary);
  if (!scriptFile) {
    std::fprintf(stderr, "veska-shell: the script %s can't be read\n", scriptPath.c_str());
    return 1;
  }
  std::stringstream scriptText;
  scriptText << scriptFile.rdbuf();
  if (out.empty()) out = fs::current_path(error).string();
  out = fs::absolute(out, error).string();

  fs::path folder = fs::absolute(game, error);
  if (!fs::exists(folder / kGameArchiveName)) {
    std::fprintf(stderr, "veska-shell: %s is not the game folder (it has no %s)\n",
                 folder.c_str(), kGameArchiveName);
    return 1;
  }
  fs::path scratch;
  if (fresh) {
    if (!MakeScratchFolder(folder, &scratch)) {
      std::fprintf(stderr, "veska-shell: no scratch folder could be made beside the game\n");
      return 1;
    }
    folder = scratch;
    if (!settings.empty() && !fs::copy_file(settings, scratch / "Veska.cfg", error)) {
      std::fprintf(stderr, "veska-shell: the settings file %s can't be copied\n", settings.c_str());
      fs::remove_all(scratch, error);
      return 1;
    }
    if (!replays.empty()) {
      fs::create_directory(scratch / "Replays", error);
      for (const fs::directory_entry& entry : fs::directory_iterator(replays, error)) {
        if (entry.path().extension() == ".rpl") {
          fs::copy_file(entry.path(), scratch / "Replays" / entry.path().filename(), error);
        }
      }
    }
  }
  if (chdir(folder.c_str()) != 0 || !host::Init(host::Backend::Headless)) {
    std::fprintf(stderr, "veska-shell: the shell could not be started in %s\n", folder.c_str());
    if (fresh) fs::remove_all(scratch, error);
    return 1;
  }
  Script script;
  if (!ReadScript(scriptText.str(), out, &script)) {
    host::Shutdown();
    if (fresh) fs::remove_all(scratch, error);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  host::headless::SetClockObserver(OnClock);
  gScreenObserver = OnScreen;
  int status = 0;
  if (!host::OpenWindow("S/V-41 Veska", kWidth, kHeight, false)) {
    std::fprintf(stderr, "veska-shell: the window could not be opened\n");
    status = 1;
  } else {
    // The program's own start and main loop, on the headless back end; beeps are also told.
    gMenuSoundCalls.play = PlayAndTellBeeps;
    gRunFlightCall = RunAndTellFlight;
    StartShellProgram();
    const uint64_t end = script.endMs + kTailMs;
    while (!IsQuitRequested()) {
      if (!RunShellPass()) break;
      PrintShownBoxes();
      for (OpenRequest& request : gOpens) {
        if (request.slot == 0 || host::Milliseconds() < request.atMs) continue;
        CloseAllScreens();
        OpenScreen(request.slot);
        request.slot = 0;
      }
      SaveDueMissions(host::Milliseconds());
      if (!script.closes && host::Milliseconds() >= end && host::headless::PendingEvents() == 0) {
        TakeDueShots(host::Milliseconds());
        QuitFromOutside();
        break;
      }
    }
    std::printf("%" PRIu64 " quit\n", host::Milliseconds());
  }
  gScreenObserver = nullptr;
  gRunFlightCall = nullptr;
  host::headless::SetClockObserver(nullptr);
  host::Shutdown();
  if (!settingsOut.empty()) {
    fs::copy_file(scratch / "Veska.cfg", settingsOut, fs::copy_options::overwrite_existing, error);
    if (error) {
      std::fprintf(stderr, "veska-shell: the settings file can't be copied to %s\n", settingsOut.c_str());
      status = 1;
    }
  }
  if (!replaysOut.empty()) {
    for (const fs::directory_entry& entry : fs::directory_iterator(scratch / "Replays", error)) {
      if (entry.path().extension() != ".rpl") continue;
      fs::copy_file(entry.path(), fs::path(replaysOut) / entry.path().filename(),
                    fs::copy_options::overwrite_existing, error);
      if (error) {
        std::fprintf(stderr, "veska-shell: %s can't be copied to %s\n",
                     entry.path().filename().c_str(), replaysOut.c_str());
        status = 1;
      }
    }
  }
  if (fresh) fs::remove_all(scratch, error);
  if (gHashes != nullptr && std::fclose(gHashes) != 0) status = status != 0 ? status : 1;
  return status != 0 ? status : (gShotFailed || gSaveFailed) ? 1 : 0;
}
