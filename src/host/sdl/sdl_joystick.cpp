// The SDL back end's joystick: the first attached device, opened as a game controller when SDL
// knows its layout, else as a plain joystick.
//
// Default mapping onto the joystick state record (the flight reads x/y as the stick, sliders[0]
// as the throttle slider, which it negates, and rz as the twist that drives the rudder):
//
//   game controller (SDL's standard layout, any make):
//     left stick X / Y        -> x / y (the stick; pushed away from the player is negative y)
//     right stick Y           -> sliders[0], the throttle: pushed away from the player is
//                                negative, so the flight's "minus the slider" gives more
//                                throttle, full forward reaching the afterburner
//     right stick X           -> rz, the twist: right is positive
//     A B X Y Back Guide Start LeftStick RightStick LeftShoulder RightShoulder
//                             -> buttons 0 to 10 (button 0 is the first binding, Enter)
//     left / right trigger    -> buttons 11 / 12, pressed past half their travel
//     D-pad                   -> hat 0
//   plain joystick:
//     axis 0 / 1              -> x / y
//     axis 2 (when present)   -> sliders[0], the throttle
//     axis 3 (when present)   -> rz, the twist
//     hats 0..3, buttons 0..31 as the device numbers them
//
// Every axis is scaled from SDL's -32768..32767 to -127..127.
#include <SDL2/SDL.h>

#include <algorithm>

#include "host/backend.h"

namespace host::sdl_machine {
namespace {

SDL_GameController* gController = nullptr;
SDL_Joystick* gJoystick = nullptr;
bool gSubsystem = false;

int32_t Scale(Sint16 value) { return std::clamp(int32_t(value) * 127 / 32767, -127, 127); }

uint32_t HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP:
      return 0;
    case SDL_HAT_RIGHTUP:
      return 4500;
    case SDL_HAT_RIGHT:
      return 9000;
    case SDL_HAT_RIGHTDOWN:
      return 13500;
    case SDL_HAT_DOWN:
      return 18000;
    case SDL_HAT_LEFTDOWN:
      return 22500;
    case SDL_HAT_LEFT:
      return 27000;
    case SDL_HAT_LEFTUP:
      return 31500;
    default:
      return 0xFFFF;
  }
}

void ReadController(JoystickState* state) {
  SDL_GameController* c = gController;
  state->x = Scale(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
  state->y = Scale(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  state->sliders[0] = Scale(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  state->rz = Scale(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
  for (int b = SDL_CONTROLLER_BUTTON_A; b <= SDL_CONTROLLER_BUTTON_RIGHTSHOULDER; ++b) {
    state->buttons[b] =
        SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b)) ? 0x80 : 0;
  }
  const Sint16 half = 16384;
  state->buttons[11] =
      SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) >= half ? 0x80 : 0;
  state->buttons[12] =
      SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) >= half ? 0x80 : 0;
  Uint8 hat = SDL_HAT_CENTERED;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
  if (SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
  state->hats[0] = HatAngle(hat);
}

void ReadPlainJoystick(JoystickState* state) {
  SDL_Joystick* j = gJoystick;
  const int axes = SDL_JoystickNumAxes(j);
  if (axes > 0) state->x = Scale(SDL_JoystickGetAxis(j, 0));
  if (axes > 1) state->y = Scale(SDL_JoystickGetAxis(j, 1));
  if (axes > 2) state->sliders[0] = Scale(SDL_JoystickGetAxis(j, 2));
  if (axes > 3) state->rz = Scale(SDL_JoystickGetAxis(j, 3));
  const int hats = std::min(SDL_JoystickNumHats(j), 4);
  for (int h = 0; h < hats; ++h) state->hats[h] = HatAngle(SDL_JoystickGetHat(j, h));
  const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
  for (int b = 0; b < buttons; ++b) state->buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
}

}  // namespace

void CloseJoystick() {
  if (gController != nullptr) SDL_GameControllerClose(gController);
  if (gJoystick != nullptr) SDL_JoystickClose(gJoystick);
  gController = nullptr;
  gJoystick = nullptr;
  if (gSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  gSubsystem = false;
}

bool OpenJoystick(JoystickCaps* caps) {
  CloseJoystick();
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
  gSubsystem = true;
  const int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (SDL_IsGameController(i)) {
      gController = SDL_GameControllerOpen(i);
      if (gController != nullptr) {
        *caps = JoystickCaps{true, true, 13, 1};
        return true;
      }
    }
    gJoystick = SDL_JoystickOpen(i);
    if (gJoystick != nullptr) {
      const int axes = SDL_JoystickNumAxes(gJoystick);
      *caps = JoystickCaps{axes > 2, axes > 3, std::min(SDL_JoystickNumButtons(gJoystick), 32),
                           std::min(SDL_JoystickNumHats(gJoystick), 4)};
      return true;
    }
  }
  CloseJoystick();
  return false;
}

bool ReadJoystick(JoystickState* state) {
  *state = JoystickState{};
  for (uint32_t& hat : state->hats) hat = 0xFFFF;
  if (gController != nullptr) {
    SDL_GameControllerUpdate();
    if (!SDL_GameControllerGetAttached(gController)) return false;
    ReadController(state);
    return true;
  }
  if (gJoystick != nullptr) {
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(gJoystick)) return false;
    ReadPlainJoystick(state);
    return true;
  }
  return false;
}

}  // namespace host::sdl_machine
