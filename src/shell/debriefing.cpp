/*
 * Turns the saved result of the last flight, or the code of a failed start, into text and feeds it
 * out on a paper sheet line by line. The Compose functions fill a ReportSlots from the result and
 * expand a template into the screen's text buffer. Launchers reach the screen through
 * gLauncherCalls and arm printing; Open then composes the text and measures the lines, and Idle
 * advances the sheet by the tick clock. Redraw and the drawing methods work from the same line
 * counters, so the sheet's top edge and its printed lines must change together.
 */
#include "shell/debriefing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/graphics_core.h"
#include "host/host.h"
#include "platform/app_frame.h"
#include "platform/clock.h"
#include "platform/draw_port.h"
#include "platform/key_events.h"
#include "platform/mac_paths.h"
#include "platform/settings_file.h"
#include "platform/text_fonts.h"
#include "platform/widgets.h"
#include "shell/career_scoring.h"
#include "shell/flight_launcher.h"
#include "shell/save_replay.h"

namespace {

constexpr int32_t kBackX = 526, kBackY = 175, kSaveX = 0, kSaveY = 132;
constexpr uint32_t kBackNormal = 197, kBackHover = 198, kSaveNormal = 444, kSaveHover = 443;
constexpr uint32_t kResultPictureX = 198;
constexpr int32_t kSheetWidth = 396;
// The text starts at x 101 + 27 = 128 and is 345 wide, so it ends at 473, which is also the right
// clip edge.
constexpr int32_t kTextInset = 27, kTextWidth = 345, kClipLeft = 126, kClipRight = 473;
constexpr int32_t kSheetShownRows = 255;
constexpr int32_t kTextFont = 1, kTextPoints = 10;
constexpr uint32_t kSpaceKey = 0x20, kEnterKey = 0x0D, kEscapeKey = 0x1B;
// Template files are a page or two; more than this is not a template.
constexpr size_t kMaxTemplateBytes = 64 * 1024;

// The strings file's lines of the error report.
constexpr int32_t kErrorTitleLine = 22, kErrorCodeLine = 34, kErrorTagOpenLine = 35,
                  kErrorTagCloseLine = 36, kLoadErrorLine = 31, kDamagedReplayLine = 33;

const RgbColour kInk{0, 0, 0};
const RgbColour kPaper{255, 255, 255};

// The printer's cycle: whether the motor runs for a line, and when the line ends or the next
// one is due. Kept from one opening to the next, as the printer itself would be.
struct PrinterCycle {
  // While this is 1, lineEndTick holds the tick at which the current line is finished.
  uint8_t motorOn = 0;
  uint8_t nextDue = 0;  // a next line is waiting for nextLineTick
  uint32_t lineEndTick = 0;
  uint32_t nextLineTick = 0;
} gPrinter;

// The signed difference keeps the test right when the tick counter wraps: with now 5 and deadline
// 0xFFFFFFFE the difference is 7, so the deadline counts as reached. It holds for times less than
// half the counter's range apart.
bool Reached(uint32_t now, uint32_t deadline) { return int32_t(now - deadline) >= 0; }

// The whole file at a Mac-style path as it stands (no line-end change); false when missing.
bool ReadRawFile(const char* macPath, std::string* out) {
  // An empty file still returns true, with empty text; a path that cannot be translated or opened
  // returns false.
  out->clear();
  char path[1024];
  if (!TranslateMacPath(path, sizeof path, macPath)) return false;
  std::FILE* file = OpenGameFile(path);
  if (file == nullptr) return false;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0 && out->size() < kMaxTemplateBytes) {
    // The last chunk is cut to what is left of the limit, so the text never grows past
    // kMaxTemplateBytes.
    out->append(chunk, std::min(n, kMaxTemplateBytes - out->size()));
  }
  std::fclose(file);
  return true;
}

// A slot's text from a file of TEXT/, at most 100 characters; empty when the file is missing.
void ReadSlotFile(const char* macPath, char* slot) {
  slot[0] = '\0';
  ReadTextFile(macPath, slot, kReportStringChars + 1);
}

// Fills the first `count` number slots and leaves the rest empty, as ReportSlots starts zeroed.
// The counters are stored unsigned but printed signed, so a stored 0xFFFFFFFF comes out as "-1"; a
// single digit gets a leading space.
void FormatNumbers(const MissionResult& result, int32_t count, ReportSlots* slots) {
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(slots->numbers[i], kReportNumberBytes, "%2d", int(int32_t(result.counters[i])));
  }
}

// The rank and the name of the pilot of the result, in slots 0 and 1.
void FormatPilot(const MissionResult& result, ReportSlots* slots) {
  GetRankName(result.squadron, result.rank, slots->strings[0], kReportStringChars + 1);
  // The smaller of the two sizes bounds the copy, so it neither reads past the record's field nor
  // writes past the slot.
  CopyFieldText(slots->strings[1], result.pilotName,
                std::min(sizeof slots->strings[1], sizeof result.pilotName));
}

void FormatOutcome(const MissionResult& result, ReportSlots* slots) {
  char path[64];
  // Mission 7 reads dbfm7s.txt after a success and dbfm7f.txt after a failure.
  std::snprintf(path, sizeof path, result.success != 0 ? "TALVOR:TEXT:dbfm%ds.txt" : "TALVOR:TEXT:dbfm%df.txt",
                int(int32_t(result.missionNumber)));
  ReadSlotFile(path, slots->strings[2]);
}

// The template is read raw because ExpandReportTemplate does its own line-end conversion. A
// missing template gives an empty report that is still terminated.
void Expand(const char* templatePath, const ReportSlots& slots, char* out, size_t size) {
  std::string text;
  if (!ReadRawFile(templatePath, &text)) text.clear();
  ExpandReportTemplate(text.data(), text.size(), slots, IsJapaneseCodePage(), out, size);
}

// String slots 0 to 4 hold the rank, the name, the outcome, the pilot's fate and the promotion
// text; the templates refer to them by these positions.
void ComposeCampaign(const MissionResult& result, char* out, size_t size) {
  static constexpr const char* kByStatus[5] = {
      "TALVOR:TEXT:dbfactiv.txt", "TALVOR:TEXT:dbfmia.txt", "TALVOR:TEXT:dbfret.txt",
      "TALVOR:TEXT:dbfdead.txt", "TALVOR:TEXT:dbfcrtms.txt"};
  ReportSlots slots;
  FormatPilot(result, &slots);
  FormatOutcome(result, &slots);
  ReadSlotFile(result.unhurt != 0 ? "TALVOR:TEXT:safe.txt" : "TALVOR:TEXT:rescue.txt", slots.strings[3]);
  ReadSlotFile(result.promoted != 0 ? "TALVOR:TEXT:promote.txt" : "TALVOR:TEXT:npromote.txt",
               slots.strings[4]);
  FormatNumbers(result, 9, &slots);
  // The status comes from saved data and indexes kByStatus, so a value outside 0..4 is replaced by
  // kPilotActive before the lookup.
  const int32_t status = result.status >= 0 && result.status <= 4 ? result.status : kPilotActive;
  Expand(kByStatus[status], slots, out, size);
}

// Pads the four names with spaces to the length of the longest, so what a template puts after a
// name starts at the same character on each row: beside "Viper", "Al" gets three spaces.
void ComposeNetwork(const MissionResult& result, const char names[4][kNetworkNameBytes], char* out,
                    size_t size) {
  ReportSlots slots;
  size_t longest = 0;
  for (int i = 0; i < 4; ++i) longest = std::max(longest, strnlen(names[i], kNetworkNameBytes - 1));
  for (int i = 0; i < 4; ++i) {
    // A name is cut at 44 characters even if it has no NUL, and the padded length has the same
    // limit, so it fits the slot with its terminator.
    const size_t n = strnlen(names[i], kNetworkNameBytes - 1);
    std::memcpy(slots.strings[i], names[i], n);
    std::memset(slots.strings[i] + n, ' ', longest - n);
    slots.strings[i][longest] = '\0';
  }
  FormatNumbers(result, 4, &slots);
  Expand("TALVOR:TEXT:dbfnet.txt", slots, out, size);
}

// The string slots stay empty here, so a caret in such a template inserts nothing.
void ComposeCountersOnly(const char* templatePath, const MissionResult& result, char* out,
                         size_t size) {
  ReportSlots slots;
  FormatNumbers(result, 9, &slots);
  Expand(templatePath, slots, out, size);
}

void ComposeSingleMission(const MissionResult& result, char* out, size_t size) {
  ReportSlots slots;
  FormatPilot(result, &slots);
  if (result.kind == kResultMissionFile) {
    // A mission file brings no outcome texts of its own.
    std::snprintf(slots.strings[2], sizeof slots.strings[2], "%s",
                  result.success != 0 ? "Your mission was successful." : "Your mission was not successful.");
  } else {
    FormatOutcome(result, &slots);
  }
  FormatNumbers(result, 9, &slots);
  Expand("TALVOR:TEXT:dbfpactv.txt", slots, out, size);
}

// The explanation line and the tag of a start error.
void ErrorLineAndTag(int32_t code, int32_t* line, const char** tag) {
  static constexpr const char* kTags[17] = {"",   "cmd", "db",  "ma",  "",    "ob",
                                            "vi", "an",  "vie", "arm", "ins", "plist",
                                            "snd", "rvm", "qt", "dbvrs", "ptvrs"};
  *line = kLoadErrorLine;
  *tag = code >= 1 && code <= 16 ? kTags[code] : "";
  switch (code) {
    case 1: *line = 24; break;
    case 2: *line = 27; break;
    // For this code the graphics error picks the line and the display device's name takes the
    // place of the tag. A graphics error outside 1..7 keeps the general load error line.
    case 4: {
      static constexpr int32_t kByGraphicsError[8] = {kLoadErrorLine, 88, 83, 84, 82, 85, 86, 87};
      if (gGraphicsError >= 1 && gGraphicsError <= 7) *line = kByGraphicsError[gGraphicsError];
      *tag = gDisplayDeviceName;
      break;
    }
    case 12: *line = 32; break;
    case 13: *line = 30; break;
    case 15: *line = 28; break;
    case 16: *line = 29; break;
    default: break;
  }
}

void Append(char* out, size_t size, const char* text) {
  // The used length is searched only within the buffer. Text that does not fit is cut, and a full
  // buffer is left as it is.
  const size_t used = strnlen(out, size);
  if (used + 1 >= size) return;
  std::snprintf(out + used, size - used, "%s", text);
}

}  // namespace

size_t ExpandReportTemplate(const char* text, size_t length, const ReportSlots& slots,
                            bool shiftJis, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  size_t n = 0;
  // One byte is held back for the NUL, so the terminator below fits even when the output is full.
  const size_t room = size - 1;
  auto put = [&](char c) {
    if (n < room) out[n++] = c;
  };
  auto putText = [&](const char* s, size_t max) {
    // Slot text is copied as it stands: a caret or tilde inside a pilot's name is not expanded
    // again.
    for (size_t i = 0; i < max && s[i] != '\0' && n < room; ++i) out[n++] = s[i];
  };
  for (size_t i = 0; i < length && n < room; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '^' || c == '~') {
      if (i + 1 >= length) break;  // a marker with nothing after it inserts nothing
      // The byte after the marker is consumed whatever it is, and the double modulo keeps the
      // index in range even below '0'. "^7" gives 7 mod 5 = slot 2; "^/" gives -1, which becomes
      // slot 4.
      const int32_t d = int32_t(static_cast<unsigned char>(text[++i])) - 48;
      if (c == '^') {
        putText(slots.strings[((d % 5) + 5) % 5], kReportStringChars);
      } else {
        putText(slots.numbers[((d % 10) + 10) % 10], kReportNumberBytes - 1);
      }
    } else if (c == '\n') {
      // The test looks at the template, not the output, so a CR LF already there passes through
      // without a second CR.
      if (i == 0 || text[i - 1] != '\r') put('\r');
      put('\n');
    } else if (shiftJis && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < length) {
      // The second byte of a Shift-JIS character can have the code of '^' or '~'. Copying both
      // bytes together keeps it from being taken for a marker.
      put(char(c));
      put(text[++i]);
    } else {
      put(char(c));
    }
  }
  out[n] = '\0';
  return n;
}

uint32_t DebriefResultPicture(const MissionResult& result) {
  if (result.kind != kResultCampaign) return kResultUnhurt;
  switch (result.status) {
    case kPilotMissing:
      // Portrait 1 needs its own case: adding it to kResultPrisoner would give 1196, the picture
      // for an unknown prisoner. Portraits 2 to 9 do add up, to 1197 through 1204.
      if (result.portrait == 1) return kResultPrisoner;
      if (result.portrait >= 2 && result.portrait <= 9) return kResultPrisoner + uint32_t(result.portrait);
      return kResultPrisonerUnknown;
    case kPilotRetired: return kResultRetired;
    case kPilotDead: return kResultDead;
    case kPilotCourtMartialled: return kResultCourtMartial;
    default: return result.unhurt != 0 ? kResultUnhurt : kResultRescued;
  }
}

// Builds the report in a fixed order: title, explanation, code line, item name, then the tag
// between its opening and closing strings. Too small a buffer cuts the end off.
void ComposeErrorReport(int32_t code, const char* name, char* out, size_t size,
                        const char* damagedReplay) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  // The launchers pass the negative result of the flight, while the tables are indexed by the
  // positive code.
  const int32_t c = code < 0 ? -code : code;
  int32_t line = kLoadErrorLine;
  const char* tag = "";
  ErrorLineAndTag(c, &line, &tag);
  // The name comes from a flight record (perhaps a damaged replay): at most its field, and
  // nothing that could move the sheet's lines.
  char item[kErrorItemBytes] = "";
  if (name != nullptr) {
    const size_t n = strnlen(name, kErrorItemBytes - 1);
    for (size_t i = 0; i < n; ++i) {
      const unsigned char b = static_cast<unsigned char>(name[i]);
      // Control bytes become '?', so a name with a line feed in it cannot start a new line. Bytes
      // from 128 up are kept.
      item[i] = b < 32 || b == 127 ? '?' : char(b);
    }
    item[n] = '\0';
  }
  const bool damaged = damagedReplay != nullptr && damagedReplay[0] != '\0';
  char part[256];
  for (const int32_t l : {kErrorTitleLine, damaged ? kDamagedReplayLine : line, kErrorCodeLine}) {
    // Emptied before each read, so that the previous line is not appended twice if GetStringLine
    // writes nothing.
    part[0] = '\0';
    GetStringLine(l, part, sizeof part);
    Append(out, size, part);
    if (l == kDamagedReplayLine) {
      // What is wrong, as a sentence of its own.
      std::string why = damagedReplay;
      if (why[0] >= 'a' && why[0] <= 'z') why[0] = char(why[0] - 'a' + 'A');
      Append(out, size, (why + ".\n").c_str());
    }
  }
  Append(out, size, item);
  part[0] = '\0';
  GetStringLine(kErrorTagOpenLine, part, sizeof part);
  Append(out, size, part);
  Append(out, size, tag);
  part[0] = '\0';
  GetStringLine(kErrorTagCloseLine, part, sizeof part);
  Append(out, size, part);
}

// The names are used only for a network result. A kind without a case gets nodebrf.txt read
// straight into the buffer, with no slots expanded.
void ComposeDebriefing(const MissionResult& result, const char names[4][kNetworkNameBytes],
                       char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  out[0] = '\0';
  switch (result.kind) {
    case kResultCampaign: ComposeCampaign(result, out, size); break;
    case kResultNetwork: ComposeNetwork(result, names, out, size); break;
    case kResultTraining: ComposeCountersOnly("TALVOR:TEXT:dbftrain.txt", result, out, size); break;
    case kResultSingleMission:
    case kResultMissionFile: ComposeSingleMission(result, out, size); break;
    case kResultAborted: ComposeCountersOnly("TALVOR:TEXT:dbfabort.txt", result, out, size); break;
    default: ReadTextFile("TALVOR:TEXT:nodebrf.txt", out, size); break;
  }
}

// ---------------------------------------------------------------------------------------------

DebriefScreen* ConstructDebriefScreen() { return new DebriefScreen; }

DebriefScreen::DebriefScreen() {
  AddScreenControl(NewPictureButton(kDebriefBack, kBackX, kBackY, kButtonKindHighlight, kBackNormal,
                                    kBackNormal, kBackHover, 0));
  AddScreenControl(NewPictureButton(kDebriefSaveReplay, kSaveX, kSaveY, kButtonKindHighlight,
                                    kSaveNormal, kSaveNormal, kSaveHover, 0));
  RegisterScreenControls();
  // Save stays disabled until Open finds a replay to offer.
  DisableButton(FindScreenControl(kDebriefSaveReplay));
  // Printing advances only in Idle, so the screen depends on its idle calls.
  wantsIdle = 1;
}

// Arms printing for the next Open and composes nothing itself. Open does not set printing_, so an
// opening without this call after a finished report, such as a return from the save screen, shows
// the whole sheet at once.
void DebriefScreen::PrepareReport() {
  printing_ = 1;
  sheetTop_ = kSheetBottom;
  printedLines_ = 0;
}

// Stores the error and opens the screen itself, so no separate OpenScreen is needed. The name and
// the damage text are copied because Open composes from the members.
void DebriefScreen::ShowErrorReport(int32_t code, const char* name, const char* damagedReplay) {
  pendingError_ = code;
  errorItem_[0] = '\0';
  if (name != nullptr) CopyFieldText(errorItem_, name, sizeof errorItem_);
  damagedReplay_ = damagedReplay != nullptr ? damagedReplay : "";
  printing_ = 1;
  Open();
}

void DebriefScreen::SetNetworkNames(const char names[4][32]) {
  for (int i = 0; i < 4; ++i) {
    // A record's name field need not end in a NUL.
    const size_t n = strnlen(names[i], 31);
    std::memcpy(networkNames_[i], names[i], n);
    networkNames_[i][n] = '\0';
  }
  // The network launcher does not call prepareDebriefReport, so printing is armed here.
  PrepareReport();
}

// An error report leaves resultPicture_ as Open set it, since the saved result belongs to an
// earlier flight.
void DebriefScreen::ComposeText() {
  if (shownError_ != 0) {
    ComposeErrorReport(shownError_, errorItem_, text_, sizeof text_, damagedReplay_.c_str());
    return;
  }
  const MissionResult& result = gSettings.lastResult;
  ComposeDebriefing(result, networkNames_, text_, sizeof text_);
  resultPicture_ = DebriefResultPicture(result);
}

void DebriefScreen::Open() {
  ScreenBase::Open();
  // The pending error is used up by this opening, so the next one shows a debriefing again unless
  // another error is reported.
  shownError_ = pendingError_;
  pendingError_ = 0;
  for (uint32_t id : {kPrinterBackground, 442u, kPaperSheet, kResultUnhurt, kResultRescued, 1393u,
                      kResultRetired, kResultDead, kResultCourtMartial}) {
    PreloadPicture(id);
  }
  PictureButton* back = FindScreenControl(kDebriefBack);
  PictureButton* save = FindScreenControl(kDebriefSaveReplay);
  SetButtonState(back, kButtonNormal);
  SetButtonState(save, kButtonNormal);
  // The saved result's flag alone is not enough, as the file may have gone since; and under an
  // error report, a replay on disk would not be the failed flight's.
  if (shownError_ == 0 && gSettings.lastResult.replayWritten != 0 && FileExists(kLastReplayPath)) {
    EnableButton(save);
    ShowButton(save);
  } else {
    DisableButton(save);
    HideButton(save);
  }
  resultPicture_ = kResultUnhurt;
  ComposeText();
  // Font and size must be set before the line height is measured. The height is kept at 1 or more
  // because it divides the sheet's height below.
  SetTextFontId(kTextFont);
  SetTextPointSize(kTextPoints);
  lineHeight_ = std::max<int32_t>(1, GetTextLineHeight());
  printedLines_ = 0;
  sheetTop_ = kSheetBottom;
  redrawPending_ = 1;
  // The sheet has this many lines however short the text is. A line height of 12 gives 255 / 12 +
  // 1 = 22 lines, or 264 pixels, so the finished sheet's top is at 338 - 264 = 74.
  totalLines_ = kSheetShownRows / lineHeight_ + 1;
  LoadPaletteResource(kDebriefPalette);
  Redraw();
}

void DebriefScreen::Close() {
  ScreenBase::Close();
  StopWaveSound();
}

// Draws the upper part of the sheet, as high as the lines printed so far. As sheetTop_ rises by
// one line height per line, the lower edge stays at kSheetBottom, where the paper leaves the
// printer.
void DebriefScreen::DrawSheet() {
  SetDrawPort(&gCentredPort);
  DrawPicturePart(kPaperSheet, sheetX_, sheetTop_, 0, 0, kSheetWidth, lineHeight_ * printedLines_);
  DrawText();
}

void DebriefScreen::DrawText() {
  SetTextFontId(kTextFont);
  SetTextPointSize(kTextPoints);
  const int32_t shown = lineHeight_ * printedLines_;
  // The whole text is laid out on each call and the clip rectangle shows only the printed lines,
  // so wrapping does not change as the sheet grows.
  SetTextClipRect(kClipLeft, sheetTop_, kClipRight, sheetTop_ + shown);
  DrawWrappedText(text_, sheetX_ + kTextInset, sheetTop_, kTextWidth, lineHeight_ * totalLines_,
                  true, kInk, kPaper);
  ClearTextClipRect();
}

void DebriefScreen::Redraw() {
  if (!isOpen) return;
  SetDrawPort(&gCentredPort);
  RealizeCurrentPalette();
  DrawPicture(kPrinterBackground, 0, 0);
  DrawPicture(resultPicture_, kResultPictureX, 0);
  // During printing the sheet is left out here; the next finished line draws all the printed lines
  // again.
  if (printing_ == 0) {
    sheetTop_ = kSheetBottom - lineHeight_ * totalLines_;
    printedLines_ = totalLines_;
    DrawSheet();
  }
  RedrawActivePanes();
}

void DebriefScreen::AfterLastLine() {
  const MissionResult& result = gSettings.lastResult;
  // An error report must not play the taps for a dead pilot left in the saved result by an earlier
  // flight.
  if (shownError_ == 0 && result.kind == kResultCampaign && result.status == kPilotDead) {
    DelayWithEvents(kDeadPilotPauseTicks);
    PlayWaveResource(kTapsSound);
  }
}

// Feeds all the remaining lines at once. With 5 of 22 lines printed at height 12, the top goes
// from 278 up by 17 * 12 = 204 to 74, the same place as line-by-line printing reaches.
void DebriefScreen::FinishPrinting() {
  PlayWaveResource(kPrinterLineFeedSound);
  sheetTop_ -= lineHeight_ * (totalLines_ - printedLines_);
  printedLines_ = totalLines_;
  DrawSheet();
  FlushPort();
  printing_ = 0;
  redrawPending_ = 0;
  gPrinter.motorOn = 0;
  AfterLastLine();
}

// Each call makes at most one step of the printer: start the motor, or finish a line. Times are
// counted from the current tick, so late idle calls delay the printing instead of making it skip
// lines.
void DebriefScreen::Idle() {
  ScreenBase::Idle();
  if (mouseHeld != 0 || !isOpen) return;
  const uint32_t now = GetTicks();
  if (printing_ != 0) {
    if (IsMouseButtonDown() || IsKeyDown(kSpaceKey) || IsKeyDown(kEnterKey)) {
      FinishPrinting();
      return;
    }
    if (gPrinter.motorOn == 0) {
      // The first line starts at once; later ones wait for the gap. A motor started at tick 100
      // ends its line at 130, and the next may start at 135.
      if (gPrinter.nextDue == 0 || Reached(now, gPrinter.nextLineTick)) {
        PlayWaveResource(kPrinterMotorSound);
        gPrinter.motorOn = 1;
        gPrinter.nextDue = 0;
        gPrinter.lineEndTick = now + kPrinterMotorTicks;
      }
    } else if (Reached(now, gPrinter.lineEndTick)) {
      PlayWaveResource(kPrinterLineFeedSound);
      gPrinter.motorOn = 0;
      // The count and the sheet's top change together before drawing, which keeps the lower edge
      // in place.
      ++printedLines_;
      sheetTop_ -= lineHeight_;
      DrawSheet();
      FlushPort();
      gPrinter.nextDue = 1;
      gPrinter.nextLineTick = now + kPrinterLineGapTicks;
      if (printedLines_ >= totalLines_) {
        printing_ = 0;
        redrawPending_ = 0;
        AfterLastLine();
      }
    }
  } else if (redrawPending_ != 0) {
    // Reached once after an opening that does not print: the finished sheet is drawn again on the
    // first idle call.
    sheetTop_ = kSheetBottom - lineHeight_ * totalLines_;
    printedLines_ = totalLines_;
    DrawSheet();
    FlushPort();
    redrawPending_ = 0;
  }
}

void DebriefScreen::HandleControl(uint32_t id) {
  if (id == kDebriefSaveReplay) {
    // Checked again because the file may have gone since Open enabled the button; the screen then
    // stays open and the button returns to normal.
    if (FileExists(kLastReplayPath)) {
      Close();
      SetSaveReplayPicture(resultPicture_);
      OpenScreen(kSaveReplaySlot);
    } else {
      PlayBeep();
      SetButtonState(FindScreenControl(kDebriefSaveReplay), kButtonNormal);
    }
  } else if (id == kDebriefBack) {
    ClearScreenToBlack();
    Close();
    gFlyingOutsideCampaign = 0;
    OpenReturnTarget(this);
  }
}

// Only Escape is handled here, as the Back button; Space and Enter are polled in Idle to finish
// the printing.
bool DebriefScreen::HandleEvent(KeyEvent event) {
  if (event.keyCode != kEscapeKey) return false;
  HandleControl(kDebriefBack);
  return true;
}

namespace {

// Null when the slot holds no DebriefScreen; the calls below then do nothing.
DebriefScreen* TheDebriefScreen() { return dynamic_cast<DebriefScreen*>(GetScreen(kDebriefSlot)); }

void PrepareDebriefReportCall() {
  if (DebriefScreen* screen = TheDebriefScreen()) screen->PrepareReport();
}

void ShowErrorReportCall(int32_t code, const char* name, const char* damagedReplay) {
  if (DebriefScreen* screen = TheDebriefScreen()) screen->ShowErrorReport(code, name, damagedReplay);
}

void SetNetworkNamesCall(const char names[4][32]) {
  if (DebriefScreen* screen = TheDebriefScreen()) screen->SetNetworkNames(names);
}

}  // namespace

// Must run before a flight is launched: the launchers skip a call whose pointer is null, so the
// report would not be armed and a start error would not reach the sheet.
void InstallDebriefCalls() {
  gLauncherCalls.prepareDebriefReport = PrepareDebriefReportCall;
  gLauncherCalls.showErrorReport = ShowErrorReportCall;
  gLauncherCalls.setNetworkNames = SetNetworkNamesCall;
}
