// The joystick above the back ends: whether one is open and what it can do.
#include "host/backend.h"
#include "host/host.h"

namespace host {

namespace backend {
const Table* ActiveTable();
}

namespace {

bool gJoystickOpen = false;

}  // namespace

bool OpenJoystick(JoystickCaps* caps) {
  const backend::Table* table = backend::ActiveTable();
  if (table == nullptr) return false;
  // A reopen drops the old device first, so when the open below fails no joystick is left open.
  CloseJoystick();
  // Filled locally so that `*caps` changes only on success; the caller may pass null.
  JoystickCaps found{};
  if (!table->OpenJoystick(&found)) return false;
  gJoystickOpen = true;
  if (caps != nullptr) *caps = found;
  return true;
}

void CloseJoystick() {
  const backend::Table* table = backend::ActiveTable();
  if (gJoystickOpen && table != nullptr) table->CloseJoystick();
  // Cleared even without a back end, which makes a repeated close harmless.
  gJoystickOpen = false;
}

bool IsJoystickOpen() { return gJoystickOpen; }

bool ReadJoystick(JoystickState* state) {
  const backend::Table* table = backend::ActiveTable();
  if (!gJoystickOpen || table == nullptr || state == nullptr) return false;
  // A read that fails midway spoils only this copy, not `*state`.
  JoystickState read{};
  if (!table->ReadJoystick(&read)) return false;
  *state = read;
  return true;
}

}  // namespace host
