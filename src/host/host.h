// The host layer: everything the game needs from the machine it runs on.
//
// No file outside src/host/ includes SDL (or any other system library header); the game calls
// these plain functions instead. Two back ends implement them: `Backend::Sdl`, a real window on
// the desktop, and `Backend::Headless`, for tests, with a virtual clock, scripted input and
// readable surfaces (see headless.h). Both share everything above the machine: the surfaces,
// the palette, the key and button state and the present rule.
//
// Rules of use:
// - Everything runs on one thread, the one that called Init.
// - The clock is for pacing and the shell only. The simulation takes its time from its own step
//   and never reads Milliseconds().
// - Drawing goes into persistent surfaces in memory (their pixels stay from one frame to the
//   next). What is shown is presented by PollEvent/WaitEvent/PumpPresent whenever something
//   changed, at most once per kPresentIntervalMs, so drawing inside nested loops becomes visible
//   too; PresentNow shows it at once.
// - Key, button and mouse state is what the events taken so far say (like the message queue's
//   own key state): an event still waiting in the queue has not changed it yet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

enum class Backend { Sdl, Headless };

// Starts the chosen back end. False when it cannot start (Sdl: no display); nothing else of the
// window, events, clock or surfaces may be used then. Called once at program start, before any
// other host call.
bool Init(Backend backend);
// Closes the window, frees the surfaces and releases the back end. Called once at exit; Init
// may follow again (tests do).
void Shutdown();
// The back end the last successful Init started.
Backend ActiveBackend();

// ---------------------------------------------------------------------------------------------
// Window and logical display mode

// Opens the one game window with the logical display mode `logicalWidth` x `logicalHeight`
// (640x480, 800x600, 1024x768), scaled into the window keeping its aspect ratio. `fullscreen`
// covers the whole desktop; otherwise the window has the logical size. Called once at start,
// before anything is drawn. False when the window can't be made or one is open already.
// Headless: succeeds and only sets the logical size.
bool OpenWindow(const char* title, int logicalWidth, int logicalHeight, bool fullscreen);
// Closes the window (the surfaces stay). Called at shut-down.
void CloseWindow();
bool IsWindowOpen();
// "Changing the display mode": sets the logical size of the screen. Both surfaces take the new
// size and are cleared (to 0), so pointers from earlier locks are invalid afterwards; the
// window shows the new size at the next present (windowed: the window takes the size).
// Sizes below 1 or above kMaxLogicalSize are refused (nothing changes).
void SetLogicalSize(int width, int height);
void GetLogicalSize(int* width, int* height);
constexpr int kMaxLogicalSize = 4096;
// The size of the display the window is on (the display before the game sets any mode of its
// own), as the window system reports it now, each side at most kMaxLogicalSize: a flight that
// keeps the desktop's resolution is shown on a logical screen of this size. The display of the
// first screen before a window is open. Headless: 1024x768 unless a test sets another
// (headless.h). 0x0 before Init.
void GetDesktopSize(int* width, int* height);
// Sets the window icon from 32-bit RGBA pixels (red in the lowest byte), up to 256x256; the
// pixels are copied. May be called before OpenWindow.
void SetWindowIcon(const uint32_t* rgba, int width, int height);

// ---------------------------------------------------------------------------------------------
// Events

enum class EventType : uint8_t {
  None,
  KeyDown,        // key: vk, scan, repeat, mods
  KeyUp,          // key
  TextInput,      // text: UTF-8, NUL-terminated (only while SetTextInput is on)
  MouseMove,      // mouse: x, y (logical), dx, dy (relative motion in logical pixels)
  MouseDown,      // mouse: button, x, y
  MouseUp,        // mouse: button, x, y
  MouseWheel,     // mouse: dy (positive away from the user), x, y (where the mouse is)
  FocusGained,    // the window has the keyboard focus again
  FocusLost,
  CloseRequested, // the window's close button, the window manager, or SIGINT/SIGTERM
  Exposed,        // the window needs its picture again (shown, restored, uncovered)
};

// Modifier bits of a key event.
enum : uint8_t { kModShift = 1, kModControl = 2, kModAlt = 4, kModCapsLock = 8 };

// Mouse buttons.
enum : uint8_t { kMouseLeft = 1, kMouseMiddle = 2, kMouseRight = 3 };

// The codes of a key are taken from its place on a US keyboard; host/keys.h names them.
struct KeyInfo {
  uint16_t vk;     // Windows virtual-key code (numeric pad 96-111 as on Windows); 0 when unmapped
  uint16_t scan;   // DirectInput scan code (0x01 Escape ... 0xD3 Delete); 0 when unmapped
  uint8_t repeat;  // 1 for an auto-repeated press
  uint8_t mods;    // kMod* bits held at the time of the event
};

struct MouseInfo {
  int32_t x, y;    // logical coordinates (may lie outside the logical screen)
  int32_t dx, dy;  // relative motion
  uint8_t button;  // kMouse*
};

struct Event {
  EventType type = EventType::None;
  uint64_t timeMs = 0;  // Milliseconds() when the event was taken
  KeyInfo key{};
  MouseInfo mouse{};
  char text[32]{};
};

// The present rule: a changed screen is shown at most this often by the pump.
constexpr uint32_t kPresentIntervalMs = 16;

// Takes the next pending event into *event; false when none is waiting. Presents the screen
// first when something was drawn since the last present (rate-limited). Called by every loop
// that keeps the window answering. Headless: when nothing is due the virtual clock moves on by
// its idle step, so busy waits end.
bool PollEvent(Event* event);
// Waits up to timeoutMs for an event (0: without limit), presenting changed pictures while it
// waits. False when the time ran out. Headless: the virtual clock moves to the next scripted
// event, or by the timeout; with no limit and nothing scripted it returns false at once.
bool WaitEvent(Event* event, uint32_t timeoutMs);
// Presents if needed (rate-limited) without taking events.
void PumpPresent();

// Key and button state as of the events taken so far (message-synchronous, like GetKeyState).
// kVkShift, kVkControl and kVkMenu are down while either key of the pair is.
bool IsVirtualKeyDown(uint16_t vk);
bool IsScanCodeDown(uint16_t scan);
bool IsMouseButtonDown(uint8_t button);
// The logical position of the last mouse event taken.
void GetMousePosition(int32_t* x, int32_t* y);
// Relative mouse mode: the cursor is hidden and captured, MouseMove carries dx, dy only. The
// flight turns it on while it reads the mouse as a stick.
void SetRelativeMouse(bool on);
// Text input events on or off (off after Init; edit fields turn it on while focused).
void SetTextInput(bool on);

// ---------------------------------------------------------------------------------------------
// Clock

// Monotonic milliseconds since Init. Never wraps in practice (64 bits).
uint64_t Milliseconds();
// Sleeps (headless: moves the virtual clock on by ms at once). Takes no events.
void Delay(uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Surfaces

// Which surface the window shows.
enum class ScreenMode : uint8_t {
  Colour32,  // the 32-bit surface (shell, editor); the mode after Init
  Indexed8,  // the 8-bit surface through its palette (the software render mode)
};

// Switches the surface the window shows; the next pump presents it.
void SetScreenMode(ScreenMode mode);
ScreenMode GetScreenMode();

// Both surfaces have the logical size (0x0 with null pixels until OpenWindow or SetLogicalSize)
// and keep their pixels until drawn over. 32-bit pixels are 0x00RRGGBB. `pitch` is in pixels.
// The pixels stay where they are until SetLogicalSize or Shutdown.
struct Surface32 {
  uint32_t* pixels;
  int width, height, pitch;
};
struct Surface8 {
  uint8_t* pixels;
  int width, height, pitch;
};

// Lock before drawing, unlock after; `changed` false when nothing was drawn (no present is
// needed for it). Drawing into the surface that is not shown needs no present either.
Surface32 LockSurface32();
void UnlockSurface32(bool changed = true);
Surface8 LockSurface8();
void UnlockSurface8(bool changed = true);

struct PaletteEntry {
  uint8_t r, g, b;
};
// Sets entries [first, first + count) of the 8-bit surface's palette (all black after Init);
// entries beyond 255 are left out.
void SetPalette8(int first, int count, const PaletteEntry* entries);
void GetPalette8(PaletteEntry out[256]);

// Marks the screen as changed so that the next pump presents it.
void MarkScreenChanged();
// Presents at once (the rate limit does not apply). Nothing happens without an open window.
void PresentNow();

// The picture the window shows, as 0x00RRGGBB pixels of the logical size (the 8-bit surface
// converted through its palette), drawn or not yet presented. Used for screenshots and by tests.
void CaptureScreen(std::vector<uint32_t>* pixels, int* width, int* height);

// ---------------------------------------------------------------------------------------------
// OpenGL (the OpenGL render mode)
//
// While a GL context is open the window shows what OpenGL draws and nothing else: the surfaces
// are not presented until the context is closed again. The software mode and the shell never
// open one, so they run without loading any OpenGL driver.

// Where the logical screen lies in the window's GL drawable: pixels, origin at the lower left,
// scaled to fit with the aspect ratio kept (the rest of the drawable is the black border).
struct GlScreenArea {
  int x, y, width, height;
};

// Makes the window an OpenGL window and a compatibility-profile context current on this thread:
// RGBA with 8 bits per colour, no depth buffer, double-buffered. The window may be made anew
// for it (at the same place and size). Called when a flight starts in the OpenGL render mode,
// after the logical size is set. False when there is no window or no such context can be made
// (the window is then as before). Headless: always false.
bool OpenGlContext();
// Why the last OpenGlContext failed, in words ("the display offers no OpenGL window ..."); empty
// when it did not fail.
std::string OpenGlProblem();
// Releases the context; the window shows the surfaces again from the next pump on. Called when
// that flight's display closes, and by CloseWindow and Shutdown.
void CloseGlContext();
bool IsGlContextOpen();
// The area of the logical screen in the drawable now (it follows a resized window); all zero
// without a context. Called before drawing a frame and before reading pixels back.
GlScreenArea GetGlScreenArea();
// Shows the frame drawn since the last swap; the back buffer's pixels are undefined afterwards.
// Called once per frame by the OpenGL back end.
void SwapGlBuffers();

// Whether OpenGL on the window's display runs on graphics hardware: the display renders
// directly and the GL_RENDERER of a context made there names no software rasteriser. A display
// without direct rendering (Xvfb, a remote one) answers false without loading any OpenGL driver;
// otherwise a hidden window's context is made and released. False without a window. Headless:
// always false. Used to choose the render mode of a new settings file.
bool OpenGlRendersOnHardware();
// Whether a GL_RENDERER string names a software rasteriser (llvmpipe, softpipe, swrast, or a
// renderer that calls itself software); a null or empty name counts as one.
bool IsSoftwareGlRenderer(const char* name);

// ---------------------------------------------------------------------------------------------
// Shared libraries loaded at run time, by file name (searched as the system searches) or path

// Null when it cannot be loaded. Each successful open needs one CloseLibrary.
void* OpenLibrary(const char* name);
// The address of an exported function or object; null when the library lacks it.
void* FindLibrarySymbol(void* library, const char* symbol);
void CloseLibrary(void* library);
// True when the library can be loaded; it is released again at once.
bool CanLoadLibrary(const char* name);

// ---------------------------------------------------------------------------------------------
// Files and folders
//
// Paths are relative to the current folder (the game folder) or absolute. Both '/' and '\\' are
// separators. Each component is matched against the existing entries without regard to letter
// case ("TEXT" and "Text" name one folder); a component that does not exist is kept as written.

// The path as it is on disk after case-insensitive resolution.
std::string ResolvePath(const std::string& path);
// Opens the resolved path as fopen would (mode "rb", "wb", "r", ...), but only a regular file:
// null, at once, for a folder, a FIFO, a device or a socket of that name (errno EISDIR for a
// folder, EINVAL for the others), as for one that cannot be opened. Nothing is created,
// truncated or waited for before the file is known to be one.
std::FILE* OpenFile(const std::string& path, const char* mode);
// What stands at the resolved path when it is there but no regular file, in words: "a folder",
// "a FIFO", "a device", "a socket", "a link to nothing"; empty for a regular file (or a link to
// one) and when nothing is there. For the messages that name a file the game refused.
std::string DescribeNonFile(const std::string& path);
bool PathExists(const std::string& path);
bool IsFolder(const std::string& path);
bool MakeFolder(const std::string& path);   // true when it exists afterwards as a folder
bool DeleteFile(const std::string& path);   // files only
// Replaces `to` with `from` in one step (a save writes a new file, then renames it over the old).
bool RenameFile(const std::string& from, const std::string& to);

struct FolderEntry {
  std::string name;
  bool isFolder;
};
// The entries of a folder (without "." and ".."), sorted by name without regard to case.
// False when the folder cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

// Reads a whole file, or its first `limit` bytes when it is longer (a caller that wants n bytes
// asks for n + 1 to tell a longer file without reading all of it). Only a regular file is read:
// false, at once, for a folder, a FIFO or a device, and when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes,
                   size_t limit = SIZE_MAX);
// Renames whatever `path` is (a file, a FIFO, a link) to `path` + `suffix`, or, when that name
// is taken, to `path` + `suffix` + ".2", ".3", ...; an existing entry is never replaced. The name
// used goes to `keptAs`. False when it cannot be renamed.
bool KeepFileAside(const std::string& path, const std::string& suffix, std::string* keptAs);

// One copy of the game to a folder: an exclusive lock (flock) on the file `lockName`, created
// when missing, held until UnlockGameFolder or the program's end. Locked also when this program
// holds it already.
enum class GameFolderLock { Locked, HeldElsewhere, Failed };
GameFolderLock LockGameFolder(const std::string& lockName);
void UnlockGameFolder();
// Replaces the file at `path` with `bytes` so that a full disk, a failing device or the program
// killed at any moment leaves the old file or the new one, whole, and never only the temporary:
// the bytes go to `path` + `temporarySuffix`, are flushed to the disk, the temporary is renamed
// over the file and the folder is flushed so that the rename lasts too. False when a step fails;
// the temporary is then removed and an old file is left as it was. The temporary is always a new
// file: a plain file left at its name is replaced, but a link, a FIFO, a device or a folder
// standing there is never written through, followed or removed: the save fails and says so.
bool ReplaceFile(const std::string& path, const std::string& temporarySuffix,
                 const std::vector<uint8_t>& bytes);
// What made the last ReplaceFile fail: the file or folder and the system's reason
// ("Veska.cfg.new: Is a directory"); empty after one that succeeded.
const std::string& LastReplaceFileFailure();

// ---------------------------------------------------------------------------------------------
// Resources: pictures, palettes, sounds, cursors and the icon, by type and numeric id or name.
// They are the files Resources/<TYPE>/<id or name>.<extension> of the game folder, type names
// upper case ("BITMAP", "PALETTE", "WAVE", "CURSOR", "ICON").

bool LoadResource(const char* type, uint32_t id, std::vector<uint8_t>* bytes);
bool LoadNamedResource(const char* type, const char* name, std::vector<uint8_t>* bytes);

// ---------------------------------------------------------------------------------------------
// Audio
//
// A few voices, each a looping ring buffer of 8-bit unsigned mono samples (128 is silence) with
// its own playback rate and a play cursor, mixed to the machine's audio device. The game writes
// into the part of a ring the cursor has left; the cursor moves on its own. Without an audio
// device (a machine without one, CI) the voices exist just the same and play silently, their
// cursors moving with Milliseconds(); headless, that is the virtual clock (see headless.h).

constexpr int kMaxAudioVoices = 8;
constexpr uint32_t kMaxVoiceBufferBytes = 1u << 20;

// Makes `count` voices (1..kMaxAudioVoices) of `bufferBytes` each (1..kMaxVoiceBufferBytes),
// filled with silence, stopped, at `sampleRate` Hz. The first call after Init opens the audio
// device, which then stays open (playing silence between flights) until Shutdown. False only for
// bad arguments or before Init; no audio device is not a failure. Voices made earlier are closed
// first. Called at the start of a flight by the sound driver.
bool OpenVoices(int count, uint32_t bufferBytes, uint32_t sampleRate);
// Stops and frees the voices; the audio device stays open. Called at the end of a flight.
void CloseVoices();
// How many voices exist (0 when none are open).
int VoiceCount();
// True while a real audio device plays the voices (false: they play silently).
bool HasAudioDevice();
// Copies `count` bytes into the ring of `voice` from byte `offset` on (wrapping at the end of
// the ring). False for a voice that does not exist or a range longer than the ring. Called by
// the sound driver's per-frame refill, for the part of the ring the cursor has left.
bool WriteVoice(int voice, uint32_t offset, const uint8_t* bytes, uint32_t count);
// The byte of the ring the voice plays now. False for a voice that does not exist. Called by
// the per-frame refill to find the half just left.
bool GetVoicePlayCursor(int voice, uint32_t* cursor);
// The voice's playback rate in Hz (1..200,000; others are clamped). Called when the engine's
// pitch changes.
void SetVoiceRate(int voice, uint32_t hz);
// Plays the ring over and over from where its cursor stands, or stops it there. Called when a
// flight starts, pauses and resumes.
void PlayVoiceLooping(int voice);
void StopVoicePlayback(int voice);
bool IsVoicePlaying(int voice);

// ---------------------------------------------------------------------------------------------
// Joystick
//
// The first attached joystick or game controller, read as a state record: six axes and two
// sliders from -127 to 127, four hats in hundredths of a degree clockwise from north (0xFFFF
// when centred) and 32 buttons. Which of the device's own axes are the throttle slider and the
// twist (rudder) depends on the device; the back end fills them where it knows them and says so.

struct JoystickState {
  int32_t x, y, z, rx, ry, rz;  // -127..127
  int32_t sliders[2];           // -127..127
  uint32_t hats[4];             // hundredths of a degree; 0xFFFF centred
  uint8_t buttons[32];          // 0x80 pressed, 0 released
};

struct JoystickCaps {
  bool hasSlider;  // sliders[0] is the throttle slider
  bool hasTwist;   // rz is the twist axis
  int buttonCount;
  int hatCount;
};

// Opens the first joystick that can be opened. False when none is attached (or before Init).
// Called by the flight's input set-up in the joystick modes.
bool OpenJoystick(JoystickCaps* caps);
// Closes it. Called when the flight's input is released, and by Shutdown.
void CloseJoystick();
bool IsJoystickOpen();
// Reads the current state. False when the joystick can't be read now (unplugged); the state is
// then left as it was. Called once per control frame in the joystick modes.
bool ReadJoystick(JoystickState* state);

}  // namespace host
