/*
 * Turns the error code of a failed flight start into a sentence for the player. DescribeStartError
 * picks the words by code and adds the details that the archive, graphics, trigonometry and host
 * layers hold about their last failure, so it has to be called before further loading changes
 * them. For a failed unit table, DescribeReplayDamage first decides whether a replay's own table
 * is to blame, going by gStartUnitTableSource and the archive's member problem. Unit names pass
 * through PrintableText, since they may hold arbitrary bytes.
 */
#include "flight/start_errors.h"

#include <cstdio>

#include "flight/flight_start.h"
#include "graphics/graphics_core.h"
#include "host/host.h"
#include "platform/archive.h"
#include "platform/fixed_math.h"

// Names where the unit table came from when that was a replay. While it is empty, a unit failure
// is put down to the archive or the mission.
std::string gStartUnitTableSource;

// Stops at the first NUL or after `length` bytes, so a field without a terminator may be passed;
// null gives an empty text. The letter A, a backslash and the byte 7 come out as A\\\x07: the
// backslash is doubled so that it can't be taken for the start of an escape.
std::string PrintableText(const char* text, size_t length) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
    // Unsigned, because a negative char would print as FFFFFFE9 and be cut to the wrong two
    // digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 126) {
      // Backslash, x, two digits and the terminator.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned(c));
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out;
}

namespace {

// The step's words and, when a loader named the member it refused, that member.
std::string WithMember(const std::string& step) {
  return MemberProblem().empty() ? step : step + ": " + MemberProblem();
}

// What the graphics layer said went wrong in the display's start, after a colon; empty when it
// said nothing (a font, the palette or a layout failed after it).
std::string DisplayProblem() {
  switch (gGraphicsError) {
    case 1: return ": the screen mode was refused (the display is larger than the desktop, or no such mode is offered)";
    case 2:
      // Mode 2 gets the OpenGL reason; any other mode gets the Glide one.
      if (gGraphicsErrorMode == 2) {
        const std::string why = host::OpenGlProblem();
        return ": the OpenGL mode could not start" + (why.empty() ? std::string() : ": " + why);
      }
      return ": the Glide mode found no 3D card driver with every entry point (libglide2x.so, or the "
             "library VESKA_GLIDE_LIBRARY names)";
    case 5: return ": the 3D card's screen could not be opened";
    case 6: return ": a texture file is damaged or missing";
    case 7: return ": the 3D card has no room left for the textures";
    default: return "";
  }
}

}  // namespace

namespace {

// ": unit \"NAME\" cannot be created", or nothing without a name.
std::string UnitNotCreated(const char* unitName) {
  // One byte less than the name field, leaving out the place of its terminator.
  if (unitName == nullptr || unitName[0] == '\0') return std::string();
  return ": unit \"" + PrintableText(unitName, kFlightNameBytes - 1) + "\" cannot be created";
}

}  // namespace

// Gives words only for a unit failure with a named source and no archive member at fault. The
// empty result is also an answer: DescribeStartError tests it to choose between blaming the replay
// and blaming the archive.
std::string DescribeReplayDamage(int32_t code, const char* unitName) {
  // A member the archive could not give is to blame before a replay's own table is.
  if (code != kStartErrorUnits || gStartUnitTableSource.empty() || !MemberProblem().empty()) {
    return std::string();
  }
  if (unitName == nullptr || unitName[0] == '\0') return "its unit table holds a unit that cannot be created";
  return "its unit table holds unit \"" + PrintableText(unitName, kFlightNameBytes - 1) +
         "\", which cannot be created";
}

// The unit name matters only for kStartErrorUnits; the other codes ignore it.
std::string DescribeStartError(int32_t code, const char* unitName) {
  const std::string archive = kGameArchiveName;
  switch (code) {
    case kStartErrorInput:
      return "the keyboard, mouse and joystick input could not be started";
    case kStartErrorArchive: {
      // Asked first, because a folder of that name also exists and would otherwise be reported as
      // a damaged archive.
      const std::string kind = host::DescribeNonFile(archive);
      if (!kind.empty()) return "the data archive " + archive + " is " + kind + ", not a file";
      return host::PathExists(archive)
                 ? "the data archive " + archive + " is damaged: it is not an archive"
                 : "the data archive " + archive + " is missing from the game folder";
    }
    case kStartErrorTrig: {
      const std::string why = TrigTablesProblem();
      return "the trigonometric tables of " + archive + " are refused: " +
             (why.empty() ? std::string("they cannot be loaded") : why);
    }
    case kStartErrorDisplay:
      // The graphics reason comes before the member, so the text runs from the general to the
      // particular: display, then texture file, then the member refused.
      return WithMember("the flight display (screen mode, palette, fonts or textures) could not be set up" +
                        DisplayProblem());
    case kStartErrorTerrain:
      return WithMember("the terrain map of the mission's theatre is missing from " + archive + " or damaged");
    case kStartErrorWorldScene:
      return WithMember("the world scene (sky, clouds and scenery of " + archive + ") is missing or damaged");
    case kStartErrorEffectPools:
      return WithMember("the effects (explosions, smoke and fire) could not be set up");
    case kStartErrorCockpitModel:
      return WithMember("the cockpit model could not be loaded");
    case kStartErrorStores:
      return WithMember("the stores database STORES is missing from " + archive + " or damaged");
    case kStartErrorInstruments:
      return WithMember("the cockpit instruments could not be set up");
    case kStartErrorUnits:
      // A member the archive could not give is to blame before a replay's own table is.
      if (!DescribeReplayDamage(code, unitName).empty()) {
        return "the unit table of " + gStartUnitTableSource + " is damaged" + UnitNotCreated(unitName);
      }
      // The brackets make the unit's name follow either text; without them it would be added to
      // the second alone.
      return (MemberProblem().empty()
                  ? "the mission's unit table or its databases are missing from " + archive + " or damaged"
                  : "the mission's units cannot be set up: " + MemberProblem()) +
             UnitNotCreated(unitName);
    case kStartErrorSoundBank:
      return "the sound bank (the sound driver or sounds 0 to 29 of " + archive + ") could not be loaded";
    case kStartErrorSoundRange30:
      return "sounds 30 to 159 of " + archive + " could not be loaded";
    case kStartErrorArchiveVersion:
      return "the data archive " + archive + " is of another version (not " +
             std::to_string(kFlightArchiveVersion) + ")";
    case kStartErrorRecordVersion:
      return "the flight record is of another version (not " + std::to_string(kFlightRecordVersion) + ")";
    default:
      // An unlisted code still shows its number, so the failure can be told from others.
      return "the flight could not be started (error " + std::to_string(code) + ")";
  }
}
