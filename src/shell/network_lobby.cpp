/*
 * Turns a lobby status into words and draws them on a card. DescribeNetworkLobby does all the
 * choosing of text and touches no screen; DrawNetworkLobby calls it and only places the lines. The
 * two agree on one sign: an empty slot string means the slot is free.
 */
#include "shell/network_lobby.h"

#include <cstdarg>
#include <cstdio>

#include "platform/draw_port.h"
#include "platform/text_fonts.h"

namespace {

constexpr uint32_t kLobbyCard = 2445;
const RgbColour kInk{48, 48, 40};
const RgbColour kPaper{232, 228, 208};
const RgbColour kFree{138, 130, 112};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 159 characters is cut, not overrun. The attribute on the declaration lets the
// compiler check the arguments against the format.
std::string Printf(const char* format, ...) {
  char text[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

std::string Address(uint32_t a) {
  return Printf("%u.%u.%u.%u", unsigned(a >> 24), unsigned(a >> 16 & 0xFF), unsigned(a >> 8 & 0xFF),
                unsigned(a & 0xFF));
}

// Minutes are not carried into hours: 125 gives 2:05 and 3600 gives 60:00.
std::string Clock(uint32_t seconds) { return Printf("%u:%02u", seconds / 60, seconds % 60); }

}  // namespace

NetworkLobbyWords DescribeNetworkLobby(const net::NetworkLobbyStatus& s) {
  NetworkLobbyWords w;
  const std::string where = Printf("%s, UDP port %u", Address(s.address).c_str(), unsigned(s.port));
  // Counts every taken slot, the user's own included, so the line can read 1 is here.
  int32_t here = 0;
  for (bool taken : s.taken) here += taken ? 1 : 0;
  const std::string waiting = Printf("Waiting for %d players: %d %s here.", int(s.players),
                                     int(here), here == 1 ? "is" : "are");
  // The order matters: hosting wins over the rest, and ownSlot is looked at only once the
  // connection stands. A negative ownSlot means the host has not given a slot yet.
  if (s.hosting) {
    w.head[0] = Printf("Hosting network mission %d", int(s.mission));
    w.head[1] = s.address == 0 ? Printf("on this machine, UDP port %u", unsigned(s.port))
                               : "on " + where;
    w.head[2] = waiting;
  } else if (s.connecting) {
    w.head[0] = "Joining a network session";
    w.head[1] = "Connecting to " + where;
    w.head[2] = "Waiting for the host to answer.";
  } else if (s.ownSlot < 0) {
    w.head[0] = "Joining a network session";
    w.head[1] = "Connected to " + where;
    w.head[2] = "Waiting for the host to give a slot.";
  } else {
    w.head[0] = Printf("Joined network mission %d", int(s.mission));
    w.head[1] = "at " + where;
    w.head[2] = waiting;
  }
  for (int32_t slot = 0; slot < 4; ++slot) {
    if (!s.taken[slot]) continue;
    // A taken slot without a callsign gets a placeholder, since an empty string would be drawn as
    // free.
    w.slots[slot] = s.names[slot][0] != '\0' ? s.names[slot] : "(no name yet)";
    if (slot == s.ownSlot) w.slots[slot] += "  (you)";
  }
  w.foot[0] = s.connecting ? "Escape gives up trying." : "Escape gives up the wait.";
  // Zero means no limit is shown: the second foot line stays empty.
  if (s.secondsLeft != 0) {
    w.foot[1] = (s.connecting ? "It gives up by itself in " : "The wait ends by itself in ") +
                Clock(s.secondsLeft) + ".";
  }
  return w;
}

void DrawNetworkLobby(const net::NetworkLobbyStatus& status) {
  const NetworkLobbyWords w = DescribeNetworkLobby(status);
  // The caller's port is remembered and put back after the flush, so drawing the lobby does not
  // redirect what the caller draws next.
  DrawPort* previous = GetDrawPort();
  SetDrawPort(&gCentredPort);
  const int32_t x = kNetworkLobbyX, y = kNetworkLobbyY;
  DrawPicture(kLobbyCard, x, y);
  SetTextFontId(2);
  SetTextPointSize(9);
  const int32_t width = kNetworkLobbyWidth - 20;
  for (int32_t i = 0; i < 3; ++i) {
    // The middle line, which says where, stays plain between two bold ones.
    if (i != 1) SetTextBold();
    DrawTextFitted(w.head[i].c_str(), x + 10, y + 18 + 15 * i, width, true, kInk, kPaper);
    ClearTextBold();
  }
  // The callsigns in the size of the slots' labels, on their lines.
  SetTextPointSize(8);
  for (int32_t slot = 0; slot < 4; ++slot) {
    const bool free = w.slots[slot].empty();
    DrawTextFitted(free ? "free" : w.slots[slot].c_str(), x + 112, y + 83 + 16 * slot,
                   kNetworkLobbyWidth - 122, true, free ? kFree : kInk, kPaper);
  }
  SetTextPointSize(9);
  SetTextBold();
  DrawTextFitted(w.foot[0].c_str(), x + 10, y + 156, width, true, kInk, kPaper);
  ClearTextBold();
  DrawTextFitted(w.foot[1].c_str(), x + 10, y + 172, width, true, kInk, kPaper);
  FlushPort();
  SetDrawPort(previous);
}
