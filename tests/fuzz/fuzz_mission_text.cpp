// Fuzzes the mission text assembler (mkmission): any text assembles or is refused with the line
// (or the missing units) named and an empty table; an assembled table holds at least one unit,
// every program walks instruction by instruction inside its record, and the table's stored form
// decodes to the same table and encodes back to the same bytes.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed texts there and exits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "mission_text.h"
#include "sim/unit_commands.h"
#include "sim/unit_table.h"

namespace {

int WriteSeeds(const std::string& folder) {
  const std::vector<std::string> texts = {
      "time 09:30\nsky clear\nvisibility haze\nunit SV41-00\n wp 0 0ft 3000ft 0ft\n side 1\n"
      " loadout BAGGAUGGAB\n startwp 0\n startheading 0\nend\n",
      "unit F16C-01\n wp 0 1000ft 5000ft 2000ft\n wp 1 9000ft 5000ft 2000ft\n appear 50\n side 0\n"
      " skill 3 5\ntop:\n flyto 1\n wait 5 20\n goto top\nend\n"
      "unit T72A-02\n worth 5\n setwp 3 2 100 RUNW00A\n taxi 3\nend\n",
      "unit SV41-00\n bytes 0x3a 2\n sound 22\n waitunit 1 F16C-01\nend\n",
      "# nothing but a head\ntime 22:00\n",
      "unit SV41-00\n goto nowhere\nend\n",
  };
  return WriteSeedTexts(folder, texts) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static UnitTable table, again;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (!AssembleMissionText(text, &table, &error)) {
    if (error.empty() || table.units[0].kind != 0) std::abort();
    return 0;
  }
  if (table.units[0].kind == 0) std::abort();
  for (const UnitRecord& u : table.units) {
    if (u.kind == 0) break;
    for (int32_t p = 0; p < kUnitCommandBytes && u.commands[p] != 0;) {
      if (!CheckUnitInstruction(u.commands, p)) std::abort();
      const int32_t length = UnitInstructionLength(u.commands[p]);
      if (length < 1) std::abort();
      p += length;
    }
  }
  std::vector<uint8_t> bytes(kUnitTableBytes), bytesAgain(kUnitTableBytes);
  if (!EncodeUnitTable(table, bytes.data(), bytes.size())) std::abort();
  if (!DecodeUnitTable(bytes.data(), bytes.size(), &again)) std::abort();
  if (!EncodeUnitTable(again, bytesAgain.data(), bytesAgain.size()) || bytes != bytesAgain) {
    std::abort();
  }
  return 0;
}
