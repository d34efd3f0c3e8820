// The debriefing (screen 10): the outcome of the last flight printed line by line on a sheet of
// paper that a printer feeds out, under a picture of the pilot's fate, with the offer to keep
// the flight's replay. The text comes from templates in TEXT/ filled with the saved result of
// the last mission; the same sheet carries the error report of a flight that could not start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/shell_screens.h"

struct MissionResult;

constexpr size_t kDebriefTextBytes = 2900;   // the sheet's text, its NUL included
constexpr size_t kReportStringChars = 100;   // a string slot
constexpr size_t kReportNumberBytes = 64;    // a number slot, its NUL included
constexpr size_t kNetworkNameBytes = 45;
constexpr size_t kErrorItemBytes = 32;       // a record's name field

constexpr uint32_t kDebriefBack = 8, kDebriefSaveReplay = 2;
constexpr uint32_t kPrinterBackground = 195, kPaperSheet = 196;
constexpr uint32_t kDebriefPalette = 1020;
constexpr uint32_t kResultUnhurt = 1023, kResultRetired = 1024, kResultRescued = 1025,
                   kResultDead = 1027, kResultCourtMartial = 1028, kResultPrisoner = 1195,
                   kResultPrisonerUnknown = 1196;
constexpr uint32_t kPrinterLineFeedSound = 455, kPrinterMotorSound = 456, kTapsSound = 1015;
constexpr int32_t kSheetX = 101, kSheetBottom = 338;
constexpr uint32_t kPrinterMotorTicks = 30, kPrinterLineGapTicks = 5, kDeadPilotPauseTicks = 30;

// What a template's carets and tildes insert: five strings and ten numbers.
struct ReportSlots {
  char strings[5][kReportStringChars + 1] = {};
  char numbers[10][kReportNumberBytes] = {};
};

// Copies `length` bytes of `text` into `out` (size bytes, at least 1), "^c" inserting string
// slot (c - 48) mod 5 and "~c" number slot (c - 48) mod 10, a lone LF becoming CR LF and, when
// `shiftJis`, a lead byte keeping the byte after it as it is. Stops when `out` is full; always
// NUL-terminated. Returns the characters written.
size_t ExpandReportTemplate(const char* text, size_t length, const ReportSlots& slots,
                            bool shiftJis, char* out, size_t size);

// The result picture of a saved result: campaign results by the pilot's status (and, missing in
// action, by his portrait); every other kind 1023.
uint32_t DebriefResultPicture(const MissionResult& result);

// The error report of start error `code` (1..16, either sign) for the item `name`. With
// `damagedReplay` (what is wrong with a replay that could not be started, not empty) the report
// says that the replay is damaged and what is wrong, in place of the code's explanation.
void ComposeErrorReport(int32_t code, const char* name, char* out, size_t size,
                        const char* damagedReplay = nullptr);
// The debriefing of the saved result, from the templates of the game folder.
void ComposeDebriefing(const MissionResult& result, const char names[4][kNetworkNameBytes],
                       char* out, size_t size);

class DebriefScreen : public ShellScreen {
 public:
  DebriefScreen();
  void Open() override;
  void Close() override;
  void HandleControl(uint32_t id) override;
  bool HandleEvent(KeyEvent event) override;
  void Idle() override;
  void Redraw() override;

  void PrepareReport();
  void ShowErrorReport(int32_t code, const char* name, const char* damagedReplay = nullptr);
  void SetNetworkNames(const char names[4][32]);
  void ComposeText();
  void DrawText();

  bool printing() const { return printing_ != 0; }
  int32_t printedLines() const { return printedLines_; }
  int32_t totalLines() const { return totalLines_; }
  int32_t sheetTop() const { return sheetTop_; }
  uint32_t resultPicture() const { return resultPicture_; }
  const char* text() const { return text_; }

 private:
  void DrawSheet();
  void FinishPrinting();
  void AfterLastLine();

  uint8_t printing_ = 0;
  int32_t sheetX_ = kSheetX;
  int32_t sheetTop_ = kSheetBottom - 1;
  int32_t lineHeight_ = 16;
  int32_t printedLines_ = 0;
  char text_[kDebriefTextBytes] = {};
  int32_t totalLines_ = 16;
  uint8_t redrawPending_ = 0;
  char networkNames_[4][kNetworkNameBytes] = {};
  uint32_t resultPicture_ = kResultUnhurt;
  int32_t pendingError_ = 0;
  char errorItem_[kErrorItemBytes] = {};
  std::string damagedReplay_;  // what is wrong with the replay the report is for, or empty
  int32_t shownError_ = 0;  // the error the sheet reports; 0 a debriefing
};

DebriefScreen* ConstructDebriefScreen();
// Installs the screen's calls into the flight launchers.
void InstallDebriefCalls();
