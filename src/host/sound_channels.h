// Sound channels beside the flight's voices: the shell's menu sounds and a movie's sound track.
// Each channel plays one run of signed 16-bit mono samples at the run's own rate, once, mixed
// into the same audio device as the voices (and resampled to its rate). Starting a run on a
// channel replaces what it played. Without an audio device (a machine without one, the headless
// back end) a channel plays silently, its position following the clock, so code that waits for a
// sound to end or follows a movie's sound runs alike.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

enum class SoundChannel : uint8_t { Menu = 0, Movie = 1 };
constexpr int kSoundChannels = 2;
constexpr uint16_t kFullVolume = 1000;

using SampleRun = std::shared_ptr<const std::vector<int16_t>>;

// Plays `samples` at `rate` Hz (1..192,000) from sample `start` to the end, at `volume`
// (0..1000). The run is shared, not copied. False for an empty run, a start past its end or a
// bad rate (the channel then stops). Opens the audio device when it is not open yet.
bool PlayChannel(SoundChannel channel, SampleRun samples, uint32_t rate, uint64_t start,
                 uint16_t volume);
void StopChannel(SoundChannel channel);
bool IsChannelPlaying(SoundChannel channel);
// The sample of the run the channel plays now; the run's length once it has ended.
uint64_t ChannelPosition(SoundChannel channel);
void SetChannelVolume(SoundChannel channel, uint16_t volume);
// The volume the channel plays at (0..1000).
uint16_t ChannelVolume(SoundChannel channel);

}  // namespace host
