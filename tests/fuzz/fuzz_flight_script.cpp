// Fuzzes the key scripts of veska-fly: any text is parsed or refused with the line named; the
// events of a parsed script stand in the order of their times, each a key of the table's range,
// and queued on the headless back end they come out again, one event each, in that order.
//
// With VESKA_WRITE_SEEDS=<folder> set, the first call writes a few seed scripts there and exits.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_output.h"
#include "flight_script.h"
#include "host/headless.h"
#include "host/host.h"

namespace {

int WriteSeeds(const std::string& folder) {
  const std::vector<std::string> texts = {
      "# take-off\nkey 1000 down 0x0E\nkey 1100 up 0x0E\nkey 26000 down 0x4C\nstop 600\n",
      "key 0 down 1\nkey 0 up 1\n\n   # blank and comments\nkey 99 down 255  # last\n",
      "stop 1\nstop 1000000\nkey 1099511627776 up 0x39\n",
      "key 5 sideways 0x48\n",
  };
  return WriteSeedTexts(folder, texts) ? 0 : 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* folder = std::getenv("VESKA_WRITE_SEEDS")) std::exit(WriteSeeds(folder));
  if (!host::Init(host::Backend::Headless)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ScriptKey> keys;
  int64_t stop = -7;
  std::string error;
  if (!ParseFlightScript(text, &keys, &stop, &error)) {
    if (error.rfind("line ", 0) != 0 || !keys.empty()) std::abort();
    for (const char c : error) {
      if (static_cast<unsigned char>(c) < 32) std::abort();  // a damaged line is shown, not sent
    }
    return 0;
  }
  if (stop != -7 && (stop < 1 || stop > 1000000)) std::abort();
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i].scan < 1 || keys[i].scan > 255 || keys[i].ms > (uint64_t(1) << 40)) std::abort();
    if (i > 0 && keys[i].ms < keys[i - 1].ms) std::abort();
  }
  // A few hundred of them through the back end's queue, as veska-fly hands them over: each
  // comes out once, in order, when the clock reaches its time.
  const size_t queued = keys.size() < 300 ? keys.size() : 300;
  host::headless::SetClock(0);
  for (size_t i = 0; i < queued; ++i) {
    host::headless::QueueKey(keys[i].down, 0, keys[i].scan, 0, keys[i].ms);
  }
  host::headless::SetClock(uint64_t(1) << 41);
  host::Event event;
  for (size_t i = 0; i < queued; ++i) {
    if (!host::PollEvent(&event) || event.key.scan != keys[i].scan ||
        (event.type == host::EventType::KeyDown) != keys[i].down) {
      std::abort();
    }
  }
  if (host::headless::PendingEvents() != 0) std::abort();
  return 0;
}
