// The radio: the player's five requests to the airbase towers, the carrier's approach controller
// and the mission command, and the wingmen's queued calls. Every exchange is spoken with numbered
// samples of the sound bank (a first sample on a free voice, follow-on samples queued behind it);
// a request leaves its number and a result code for the up-front panel. The radio runs once per
// step for the player and lives for one flight.
#pragma once

#include <cstdint>

struct AircraftState;
struct Model;
struct ModelPolygon;

// Results for the display.
constexpr int16_t kRadioNoParking = 7;
constexpr int16_t kRadioCleared = 8;
constexpr int16_t kRadioMissionAccomplished = 9;
constexpr int16_t kRadioMissionFailed = 10;

// The general "unable" answer.
constexpr int32_t kRadioUnable = 144;

extern int16_t gRadioRequest;     // the active request 0..5 (0 none)
extern int16_t gRadioStep;        // the step of its state machine
extern uint16_t gRadioAnswered;   // a negative answer was given in this request
extern Model* gRadioBase;         // the base the request is about
extern ModelPolygon* gRadioBaseArea;  // its airfield area (polygon group 5)
extern int32_t gRadioCounter;     // a counter of the request, or the step of its next action
extern int16_t gRadioSubCounter;
extern int32_t gRadioCallTime;    // the step after which the queued call plays, or until which new
                                  // calls are refused; 0 free
extern int32_t gRadioCallSound;   // the queued call, 0 none
extern int32_t gRadioClaimTimer;  // steps until a tower's base claim is released again
extern int16_t gRadioResult;

// How the radio speaks: the sound bank's radio voice by default. Sound never changes the
// simulation; the state of a request depends only on the state of the world.
struct RadioVoice {
  void (*play)(int32_t sample);     // a first sample on a free voice
  void (*follow)(int32_t sample);   // queued behind the last one started
  bool (*playing)(int32_t sample);
};
extern RadioVoice gRadioVoice;

// Flight start: everything cleared.
void ResetRadio();
// Requests 1 (tower: runway and parking), 2 (bearing to the nearest base), 3 (tower: taxi), 4
// (carrier approach) and 5 (mission status); another number is ignored.
void SelectRadioRequest(int32_t request);
void CancelRadio();
int16_t GetRadioRequest();
int16_t GetRadioResult();
// A call queued to play 20 steps later: 1 when queued (or in network play, where nothing is
// said), 0 while another call is pending or the radio is still locked after the last one.
int32_t QueueRadioCall(int32_t sound);
// Once per step for the player: the queued call, the claim timer and the active request.
void UpdateRadio();
// The player's approach cone of the selected station: south of it, within the cone's width and
// height, heading within 30 degrees of north.
bool IsInApproachCone(const AircraftState* aircraft);
// Says the queued call (gRadioCallSound) with the wingman who makes it: wingman 2 for sounds 155
// to 158, wingman 1 for the others.
void PlayPendingRadioCall();
