/*
 * Keeps a table of loaded samples and decides which driver voice each one plays on. InitSoundBank
 * starts the driver and builds an empty table, LoadSoundRange fills it one range at a time, and
 * FreeSoundBank takes both down. A started sound has its voice recorded in its slot, and the
 * driver gets a pointer straight into the loaded member. A recorded voice can since have gone to
 * another sound, so IsSoundPlaying asks the driver before that number is relied on. gLastVoice
 * ties a started sound to the one queued behind it.
 */
#include "platform/sound_bank.h"

#include <cstdio>
#include <new>

#include "platform/archive.h"
#include "platform/bytes.h"
#include "platform/fixed_math.h"
#include "platform/sound_driver.h"

SoundSlot* gSoundTable = nullptr;
int32_t gLastVoice = -1;

namespace {

bool ValidId(int32_t id) { return id >= 0 && id < kSoundCount; }
bool ValidOwner(int32_t owner) { return owner >= 0 && owner < 32; }

SoundSlot* SlotOf(int32_t id) {
  if (gSoundTable == nullptr || !ValidId(id)) return nullptr;
  return &gSoundTable[id];
}

void FreeEntry(SoundSlot& slot) {
  if (slot.entry == nullptr) return;
  FreeBlock(slot.entry->block);
  delete slot.entry;
  slot.entry = nullptr;
}

// The samples are not copied: the entry points into the block, so both live until FreeEntry. A
// failure gives null, which the slot keeps as a sound that is not loaded.
SoundEntry* LoadSound(int32_t id) {
  char name[9];
  FormatSoundMemberName(id, name);
  const uint32_t size = GetArchiveMemberSize(name);
  void* block = LoadArchiveMember(name);
  if (block == nullptr) return nullptr;
  SoundHeader header{};
  if (!DecodeSoundHeader(static_cast<const uint8_t*>(block), size, &header)) {
    FreeBlock(block);
    return nullptr;
  }
  auto* entry = new (std::nothrow) SoundEntry{};
  if (entry == nullptr) {
    FreeBlock(block);
    return nullptr;
  }
  entry->header = header;
  entry->samples = static_cast<const uint8_t*>(block) + kSoundHeaderBytes;
  entry->block = block;
  return entry;
}

// The sound's own voice: the one recorded for it, while that voice still plays this sound. A
// voice handed on to another sound (StopVoiceSounds keeps the field) is not this sound's.
int32_t OwnVoice(int32_t id) { return IsSoundPlaying(id) ? gSoundTable[id].voice : -1; }

// The slot takes the voice number even when nothing is loaded or the driver refuses the start.
// OwnVoice sorts that out later by looking at what the voice plays.
void StartOnVoice(int32_t voice, SoundSlot& slot, bool fromLoopStart) {
  slot.voice = voice;
  if (voice < 0 || slot.entry == nullptr) return;
  const SoundHeader& h = slot.entry->header;
  StartVoice(voice, slot.entry->samples, fromLoopStart ? h.loopStart : 0, h.length, h.loopStart,
             h.loopEnd);
}

// With voices 1 to 3 all busy the sound is dropped and gLastVoice becomes -1, so a follow-on
// queued next is dropped too.
void PlayOnFreeVoice(int32_t id) {
  SoundSlot* slot = SlotOf(id);
  if (slot == nullptr) {
    gLastVoice = -1;
    return;
  }
  gLastVoice = PickFreeVoice();
  if (gLastVoice >= 0) StartOnVoice(gLastVoice, *slot, false);
}

}  // namespace

bool DecodeSoundHeader(const uint8_t* member, size_t size, SoundHeader* out) {
  if (member == nullptr || out == nullptr || size < kSoundHeaderBytes) return false;
  SoundHeader h{};
  h.zero = LoadBE32(member + 0);
  h.length = LoadBE32(member + 4);
  h.reserved = LoadBE32(member + 8);
  h.loopStart = LoadBE32(member + 12);
  h.loopEnd = LoadBE32(member + 16);
  h.reserved2 = LoadBE16(member + 20);
  // Each limit uses the one cut just before it, so the order matters. A member of 1,022 bytes has
  // 1,000 sample bytes: a stored length of 1,200, loop end of 1,100 and loop start of 1,050 all
  // become 1,000, which means no loop.
  const size_t present = size - kSoundHeaderBytes;
  if (h.length > present) h.length = uint32_t(present);
  if (h.loopEnd > h.length) h.loopEnd = h.length;
  if (h.loopStart > h.loopEnd) h.loopStart = h.loopEnd;
  *out = h;
  return true;
}

void EncodeSoundHeader(const SoundHeader& h, uint8_t out[kSoundHeaderBytes]) {
  StoreBE32(out + 0, h.zero);
  StoreBE32(out + 4, h.length);
  StoreBE32(out + 8, h.reserved);
  StoreBE32(out + 12, h.loopStart);
  StoreBE32(out + 16, h.loopEnd);
  StoreBE16(out + 20, h.reserved2);
}

void FormatSoundMemberName(int32_t id, char out[9]) {
  // The remainder keeps the number to four digits, so name and NUL fit: 42 gives SND0042, 12345
  // gives SND2345.
  std::snprintf(out, 9, "SND%04d", int(id < 0 ? 0 : id % 10000));
}

bool InitSoundBank() {
  if (gSoundTable != nullptr) FreeSoundBank();
  if (!InitSoundDriver()) return false;
  gSoundTable = new (std::nothrow) SoundSlot[kSoundCount];
  if (gSoundTable == nullptr) {
    ShutdownSoundDriver();
    return false;
  }
  for (int i = 0; i < kSoundCount; ++i) gSoundTable[i] = SoundSlot{nullptr, -1, 0};
  gLastVoice = -1;
  return true;
}

// True means the range is known, not that each sound loaded: a member that fails leaves a null
// entry, and that sound stays silent.
bool LoadSoundRange(int32_t start) {
  if (gSoundTable == nullptr) return false;
  int32_t first, last;
  switch (start) {
    case 0:
      first = 0, last = 1;
      break;
    case 2:
      first = 2, last = 29;
      break;
    case 30:
      first = 30, last = kSoundCount - 1;
      break;
    default:
      return false;
  }
  for (int32_t id = first; id <= last; ++id) {
    SoundSlot& slot = gSoundTable[id];
    FreeEntry(slot);
    slot.entry = LoadSound(id);
    slot.voice = -1;
    slot.owners = 0;
  }
  return true;
}

void FreeSoundBank() {
  // The voices stop before the samples they may be playing go.
  ShutdownSoundDriver();
  if (gSoundTable != nullptr) {
    for (int i = 0; i < kSoundCount; ++i) FreeEntry(gSoundTable[i]);
    delete[] gSoundTable;
  }
  gSoundTable = nullptr;
  gLastVoice = -1;
}

void PauseSounds() { PauseAllVoices(); }

void ResumeSounds() { ResumeAllVoices(); }

int32_t PickFreeVoice() {
  // Nothing is reserved here: two calls with no start between them give the same voice.
  for (int32_t v = 1; v <= 3; ++v) {
    if (!IsVoiceBusy(v)) return v;
  }
  return -1;
}

int32_t ClaimSoundVoice(int32_t owner, int32_t id) {
  SoundSlot* slot = SlotOf(id);
  if (slot == nullptr || !ValidOwner(owner)) return -1;
  // The owner's bit is set before a voice is looked for, so it stays set even when the answer is
  // -1.
  slot->owners |= 1u << owner;
  const int32_t own = OwnVoice(id);
  if (own >= 0) return own;
  return PickFreeVoice();
}

void ReleaseSoundOwner(int32_t owner, int32_t id) {
  SoundSlot* slot = SlotOf(id);
  if (slot == nullptr || !ValidOwner(owner)) return;
  slot->owners &= ~(1u << owner);
}

void PlaySoundOnVoice(int32_t voice, int32_t id) {
  SoundSlot* slot = SlotOf(id);
  if (slot == nullptr || voice > 3) return;
  // A negative voice, such as the -1 of a failed claim, clears gLastVoice, so a follow-on does not
  // land behind an older sound.
  gLastVoice = voice < 0 ? -1 : voice;
  if (voice >= 0) StartOnVoice(voice, *slot, false);
}

void SwapSoundOnVoice(int32_t oldId, int32_t newId) {
  SoundSlot* oldSlot = SlotOf(oldId);
  SoundSlot* newSlot = SlotOf(newId);
  if (oldSlot == nullptr || newSlot == nullptr) return;
  const int32_t voice = OwnVoice(oldId);
  if (voice < 0) return;
  oldSlot->voice = -1;
  // The new loop takes over from its loop start, so the engine changes without a gap.
  StartOnVoice(voice, *newSlot, true);
}

void SetEnginePitch(uint32_t value) { SetVoice0Rate(value); }

void StopSound(int32_t id) {
  SoundSlot* slot = SlotOf(id);
  // One remaining owner keeps the sound going. Owners 2 and 5 make the mask 0x24, and both must go
  // through ReleaseSoundOwner before this gets past the test.
  if (slot == nullptr || slot->owners != 0 || slot->voice < 0) return;
  // This comes before the field is cleared, because OwnVoice reads it.
  const int32_t own = OwnVoice(id);
  slot->voice = -1;
  if (own >= 0) StopVoice(own);
}

void StopVoiceSounds(int32_t voice) {
  if (voice < 0 || voice > 3) return;
  if (gSoundTable != nullptr) {
    for (int i = 0; i < kSoundCount; ++i) {
      if (gSoundTable[i].voice == voice) gSoundTable[i].owners = 0;
    }
  }
  SilenceVoice(voice);
}

void PlaySoundEffect(int32_t id) { PlayOnFreeVoice(id); }

void PlayRadioSoundEffect(int32_t id) { PlayOnFreeVoice(id); }

void QueueSoundOnLastVoice(int32_t id) {
  SoundSlot* slot = SlotOf(id);
  if (slot == nullptr || gLastVoice < 0) return;
  // The voice is recorded before the sound is heard; IsSoundPlaying stays false until the driver's
  // chain reaches these samples.
  slot->voice = gLastVoice;
  if (slot->entry == nullptr) return;
  const SoundHeader& h = slot->entry->header;
  QueueOnVoice(gLastVoice, slot->entry->samples, 0, h.length, h.loopStart, h.loopEnd);
}

void QueueFollowOnSample(int32_t id) { QueueSoundOnLastVoice(id); }

bool IsSoundPlaying(int32_t id) {
  const SoundSlot* slot = SlotOf(id);
  if (slot == nullptr || slot->entry == nullptr || slot->voice < 0) return false;
  // The sound is recognised by address: the voice's current data must lie inside this entry's
  // samples. Silence, another sound's samples and the null of a driver that is off all fail the
  // test.
  const uint8_t* data = GetVoiceSegmentData(slot->voice);
  const uint8_t* samples = slot->entry->samples;
  return data != nullptr && slot->entry->header.length > 0 && data >= samples &&
         data < samples + slot->entry->header.length;
}
