// The OPL2 chip, one sample at a time.
//
// Each sample evaluates the 18 slots in the die's order: the carriers of channels 6-8
// (slots 15-17) still belong to the previous frame of the chip's cycle, then slots 0-14
// of the next frame. Every slot produces its output from its level and phase as they were
// before this sample, then steps its envelope and phase.
//
// Speed: everything a slot derives from its registers (phase step with the vibrato,
// key-scaled rates, attenuation with the tremolo) is recomputed on register writes, or
// when the tremolo or vibrato moves, not per sample. The envelope keeps a "window" of
// levels in which its updates are plain steps of one rate: in a frame where that rate is
// not due, the slot's envelope costs one bit test. Leaving the window, or a register
// write, sends the slot through the full envelope logic once, which plans the next window.
#include "opl2/chip.h"

#include <algorithm>
#include <bit>

#include "opl2/tables.h"

namespace opl2 {
namespace {

using namespace tables;

constexpr uint32_t kPhaseMask = (1u << 19) - 1;
constexpr int32_t kMaxLevel = 511;
constexpr int32_t kSilentLevel = 504;  // from here on a decaying or released slot is muted
constexpr uint32_t kEnvelopeTimerMax = (1u << 18) - 1;
constexpr uint32_t kTremoloPeriod = 210 * 64;

// Slots are numbered 0-17 in register offset order; in each group of six the first three
// are the modulators and the last three the carriers of three channels. The chip keeps
// them by channel instead: modulator of channel c at 2c, carrier at 2c + 1.
constexpr int ChannelOf(int slot) { return 3 * (slot / 6) + (slot % 6) % 3; }
constexpr int StorageOf(int slot) { return 2 * ChannelOf(slot) + ((slot % 6) >= 3 ? 1 : 0); }
constexpr int RegisterOffsetOf(int storage) {
  return kOperatorOffset[size_t(storage / 2)][storage & 1];
}

// Storage index of each operator register offset (0-15h), -1 for the unused offsets.
constexpr std::array<int, 32> kStorageOfOffset = [] {
  std::array<int, 32> t{};
  for (int offset = 0; offset < 32; ++offset) {
    const int group = offset >> 3, index = offset & 7;
    t[offset] = (group < 3 && index < 6) ? StorageOf(group * 6 + index) : -1;
  }
  return t;
}();

// The carriers of channels 6-8 run one frame behind all other slots.
constexpr bool IsEarly(int storage) { return storage >= 12 && (storage & 1); }

// Coded envelope rate for a 4-bit rate R and key-scale value ks (tables::kEnvelopeSteps).
constexpr uint8_t RateCode(int r, int ks) {
  return r == 0 ? uint8_t(kRateFrozen) : uint8_t(std::min(r + ks / 4, 15) * 4 + ks % 4);
}
constexpr bool InstantAttack(int rate_code) { return (rate_code >> 2) == 15; }

// The output path reads level and total attenuation as one precomputed sum; these keep
// it in step with either part.
template <typename Slot>
void SetLevel(Slot& slot, int32_t level) {
  slot.level = level;
  slot.output_attenuation = uint32_t(8 * (level + slot.total_attenuation));
}
template <typename Slot>
void SetTotalAttenuation(Slot& slot, int32_t total) {
  slot.total_attenuation = total;
  slot.output_attenuation = uint32_t(8 * (slot.level + total));
}

}  // namespace

Chip::Chip() { Reset(); }

void Chip::Reset() {
  registers_.fill(0);
  frame_ = 0;
  envelope_timer_ = 0;
  envelope_timer_wrapped_ = false;
  tremolo_counter_ = kTremoloPeriod - 1;  // frame 1 starts the tremolo at counter 0
  const int row = EnvelopeRow(false, 0, 0);
  frame_info_ = Frame{kEnvelopeDue[row], kEnvelopeSteps[row].data(), 0, 2};
  tremolo_shift_ = 4;
  applied_tremolo_ = {0, 0};
  applied_vibrato_ = {2, 2};

  for (int s = 0; s < 18; ++s) {
    slots_[s] = Slot{};
    SetLevel(slots_[s], kMaxLevel);
    slots_[s].phase = 0;
    slots_[s].envelope = kRelease;
    UpdateSlot(s);
  }
  for (int c = 0; c < 9; ++c) {
    channels_[c] = Channel{};
    UpdateChannel(c);
  }

  sample_count_ = 0;
  for (int i = 0; i < 2; ++i) {
    timer_counter_[i] = 0;
    timer_running_[i] = false;
    timer_masked_[i] = false;
  }
  status_ = 0;
}

int Chip::EnvelopeLevel(int slot) const { return slots_[StorageOf(slot)].level; }

int Chip::ChannelAttenuation(int channel) const {
  const auto attenuation = [&](OperatorRole op) {
    const uint8_t offset = kOperatorOffset[size_t(channel)][op];
    return slots_[2 * size_t(channel) + size_t(op)].level +
           4 * (registers_[kKeyScaleTotalLevel + offset] & 0x3F);
  };
  int loudest = attenuation(kCarrier);
  if (registers_[kFeedbackConnection + channel] & 1)
    loudest = std::min(loudest, attenuation(kModulator));
  return loudest;
}

// --- register writes ---

void Chip::Write(uint8_t reg, uint8_t value) {
  // Waveform selects are dropped unless the enable bit is set at the time of the write.
  if (reg >= kWaveSelect && !(registers_[kTestWaveEnable] & 0x20)) return;
  registers_[reg] = value;

  switch (reg & 0xE0) {
    case 0x00:  // 01h: only the waveform enable (read above) matters; 02h, 03h: presets
      if (reg == kTimerControl) WriteTimerControl(value);
      if (reg == kKeyboardSplit)
        for (int s = 0; s < 18; ++s) UpdateSlot(s);  // NTS changes every key-scale value
      break;
    case kTremoloVibratoSustainKsrMult:
    case kKeyScaleTotalLevel:
    case kAttackDecay:
    case kSustainRelease:
    case kWaveSelect:
      if (const int storage = kStorageOfOffset[reg & 0x1F]; storage >= 0) UpdateSlot(storage);
      break;
    case kFNumberLow:        // A0h-A8h, B0h-B8h and the depth register BDh
      if (reg == kDepths) {  // depths only: the rhythm bits 5-0 are not modelled
        tremolo_shift_ = (value & 0x80) ? 2 : 4;
        for (int s = 0; s < 18; ++s) UpdateSlot(s);  // vibrato depth
      } else if ((reg & 0x0F) < 9) {
        UpdateSlot(2 * (reg & 0x0F));
        UpdateSlot(2 * (reg & 0x0F) + 1);
      }
      break;
    case kFeedbackConnection:
      if (reg < kFeedbackConnection + 9) UpdateChannel(reg & 0x0F);
      break;
    default:
      break;
  }
}

// Everything the per-sample path needs from the slot's and its channel's registers.
void Chip::UpdateSlot(int storage) {
  Slot& slot = slots_[storage];
  const int offset = RegisterOffsetOf(storage);
  const int channel = storage / 2;
  const int group = IsEarly(storage) ? kEarly : kLate;
  const uint8_t r20 = registers_[kTremoloVibratoSustainKsrMult + offset];
  const uint8_t r40 = registers_[kKeyScaleTotalLevel + offset];
  const uint8_t r60 = registers_[kAttackDecay + offset];
  const uint8_t r80 = registers_[kSustainRelease + offset];
  const uint8_t rb0 = registers_[kKeyOnBlockFNumberHigh + channel];
  const int fnum = registers_[kFNumberLow + channel] | (rb0 & 3) << 8;
  const int block = (rb0 >> 2) & 7;

  // Key scaling: NTS picks which F-number bit joins the block.
  const int note_bit = (registers_[kKeyboardSplit] & 0x40) ? (fnum >> 8) & 1 : (fnum >> 9) & 1;
  const int ks = (r20 & 0x10) ? 2 * block + note_bit : block / 2;
  const uint8_t release = RateCode(r80 & 15, ks);
  slot.rate[kAttack] = RateCode(r60 >> 4, ks);
  slot.rate[kDecay] = RateCode(r60 & 15, ks);
  slot.rate[kSustain] = (r20 & 0x20) ? uint8_t(kRateFrozen) : release;
  slot.rate[kRelease] = release;
  slot.sustain_level = (r80 >> 4) == 15 ? 31 : (r80 >> 4);
  slot.key_on = (rb0 & 0x20) != 0;

  const int ksl_base = std::max(0, kKeyScaleLevel[fnum >> 6] - 8 * (7 - block));
  static constexpr int kKslFactor[4] = {0, 2, 1, 4};
  slot.attenuation = kKslFactor[r40 >> 6] * ksl_base + 4 * (r40 & 0x3F);
  slot.tremolo_mask = (r20 & 0x80) ? -1 : 0;
  SetTotalAttenuation(slot, slot.attenuation + (applied_tremolo_[group] & slot.tremolo_mask));
  slot.wave = kWaves[registers_[kWaveSelect + offset] & 3].data();

  // Phase step at each vibrato position: the F-number moves by fnum >> 7..9 (not wrapped),
  // is shifted by the block and halved, then multiplied and halved again.
  const int half_step_shift = (registers_[kDepths] & 0x40) ? 8 : 9;
  static constexpr int kVibratoSign[8] = {0, 1, 1, 1, 0, -1, -1, -1};
  static constexpr int kVibratoPeak[8] = {0, 0, 1, 0, 0, 0, 1, 0};  // full step at the peaks
  for (int v = 0; v < 8; ++v) {
    int fv = fnum;
    if (r20 & 0x40) fv += kVibratoSign[v] * (fnum >> (half_step_shift - kVibratoPeak[v]));
    slot.step[v] = uint32_t(((fv << block) >> 1) * kMultiplierX2[r20 & 15] >> 1);
  }
  slot.current_step = slot.step[applied_vibrato_[group]];
  PlanWindow(slot);
}

void Chip::UpdateChannel(int index) {
  Channel& ch = channels_[index];
  const uint8_t rc0 = registers_[kFeedbackConnection + index];
  const int feedback = (rc0 >> 1) & 7;
  const bool additive = rc0 & 1;
  ch.feedback_shift = feedback ? 9 - feedback : 0;
  ch.feedback_mask = feedback ? 1023 : 0;
  ch.modulator_sum_mask = additive ? -1 : 0;
  ch.carrier_input_mask = additive ? 0 : 1023;
}

// --- envelope ---

// Finds the window of levels in which the slot's next envelope updates are plain steps of
// one rate, given its envelope phase, level and registers. No window (kRateSlow) sends the
// next update through FullEnvelopeStep.
void Chip::PlanWindow(Slot& slot) {
  slot.window_rate = kRateSlow;
  slot.window_low = 0;
  slot.window_span = 0;
  slot.window_attack = 0;
  slot.keep_mask = -1;
  const int32_t level = slot.level;
  switch (slot.envelope) {
    case kAttack:
      if (!slot.key_on || level == 0) return;  // release, or decay, comes next
      // An attack whose rate became instant after its key-on freezes.
      slot.window_rate = InstantAttack(slot.rate[kAttack]) ? kRateFrozen : slot.rate[kAttack];
      slot.window_attack = 1;
      slot.window_low = 1;
      slot.window_span = kMaxLevel;
      return;
    case kRelease:
      if (slot.key_on) return;  // key-on event
      break;
    default:
      if (!slot.key_on) return;  // release begins
      break;
  }
  if (level >= kSilentLevel) {
    // Muted at the bottom: it stays there unless a decay is about to reach sustain at 511.
    if (level != kMaxLevel || (slot.envelope == kDecay && slot.sustain_level == 31)) return;
    slot.window_rate = kRateFrozen;
    slot.window_low = kMaxLevel;
    slot.window_span = 1;
    slot.keep_mask = 0;
    return;
  }
  int32_t high = kSilentLevel;
  if (slot.envelope == kDecay) {
    const int32_t sustain_from = 16 * slot.sustain_level;
    if ((level >> 4) == slot.sustain_level) return;  // reaches sustain now
    if (level < sustain_from) high = std::min(sustain_from, high);
  }
  slot.window_rate = slot.rate[slot.envelope];
  slot.window_span = uint32_t(high);
}

// The full envelope step of one slot. Sets keep_mask for this sample; a key-on event
// clears the phase, to which the caller then adds this sample's step.
void Chip::FullEnvelopeStep(Slot& slot, const Frame& frame) {
  const int32_t level = slot.level;
  const EnvelopePhase envelope = slot.envelope;
  const bool key_on_event = envelope == kRelease && slot.key_on;
  const int rate = slot.rate[key_on_event ? kAttack : envelope];
  const int32_t u = frame.envelope_steps[rate];
  const bool at_zero = level == 0;
  const bool at_sustain = (level >> 4) == slot.sustain_level;
  const bool mute = envelope != kAttack && level >= kSilentLevel && !key_on_event;

  EnvelopePhase next = envelope;
  if (key_on_event)
    next = kAttack;
  else if (!slot.key_on)
    next = kRelease;
  else if (envelope == kAttack && at_zero)
    next = kDecay;
  else if (envelope == kDecay && at_sustain)
    next = kSustain;

  int32_t next_level = level + u;
  if (mute)
    next_level = kMaxLevel;
  else if (key_on_event)
    next_level = InstantAttack(rate) ? 0 : level;
  else if (envelope == kAttack)
    next_level =
        (slot.key_on && !InstantAttack(rate) && !at_zero) ? level + ((~level * u) >> 3) : level;
  else if (envelope == kDecay && at_sustain)
    next_level = level;

  if (key_on_event) slot.phase = 0;  // restarts, and is advanced by one step in this sample
  SetLevel(slot, next_level);
  slot.envelope = next;
  PlanWindow(slot);
  // The window's mute holds from the next sample on; this sample has its own.
  const int32_t keep = mute ? 0 : -1;
  if (slot.keep_mask != keep) slot.window_rate = kRateSlow;
  slot.keep_mask = keep;
}

// An envelope update that is due in this frame.
inline void Chip::EnvelopeStep(Slot& slot, const Frame& frame) {
  if (slot.window_rate == kRateSlow) {
    FullEnvelopeStep(slot, frame);
    return;
  }
  const int32_t level = slot.level;
  const int32_t u = frame.envelope_steps[slot.window_rate];
  // Attack: level - ceil((level + 1) * u / 8); otherwise level + u.
  const int32_t next = level + (((slot.window_attack ? ~level : 8) * u) >> 3);
  SetLevel(slot, next);
  if (uint32_t(next - slot.window_low) >= slot.window_span) slot.window_rate = kRateSlow;
}

// --- per sample ---

// One slot: its output from the old level and phase, then the envelope and phase step.
// Returns the output value; the slot's keep_mask then says whether it is in the sum.
inline int32_t Chip::Operator(Slot& slot, const Frame& frame, int32_t offset) {
  const int32_t wave = slot.wave[((slot.phase >> 9) + uint32_t(offset)) & 1023];
  const uint32_t attenuation = uint32_t(wave & 0x7FFF) + slot.output_attenuation;
  // Magnitude, and the one's complement for the negative half of the sine.
  const int32_t value =
      kMagnitude[std::min(attenuation, uint32_t(kSilentAttenuation))] ^ (wave >> 15);

  if ((frame.envelope_due >> slot.window_rate) & 1) EnvelopeStep(slot, frame);
  slot.phase = (slot.phase + slot.current_step) & kPhaseMask;
  return value;
}

// Moves the time base on to the next frame.
void Chip::AdvanceFrame() {
  const uint32_t frame = ++frame_;
  if ((frame & 1) == 0) {
    // The 18-bit envelope timer counts every other frame; its overflow carry comes one
    // count late, so after a wrap it goes 0, 2, 3, ...
    if (envelope_timer_ == kEnvelopeTimerMax) {
      envelope_timer_ = 0;
      envelope_timer_wrapped_ = true;
    } else if (envelope_timer_ == 0 && envelope_timer_wrapped_) {
      envelope_timer_ = 2;
    } else {
      ++envelope_timer_;
    }
  }
  const uint32_t low_bits = envelope_timer_ & 0x1FFF;
  const uint32_t z = low_bits ? uint32_t(std::countr_zero(low_bits)) + 1 : 0;
  const int row = EnvelopeRow(frame & 1, envelope_timer_ & 3, z);
  frame_info_.envelope_due = kEnvelopeDue[row];
  frame_info_.envelope_steps = kEnvelopeSteps[row].data();

  tremolo_counter_ = tremolo_counter_ + 1 == kTremoloPeriod ? 0 : tremolo_counter_ + 1;
  const int32_t position = int32_t(tremolo_counter_ >> 6);
  frame_info_.tremolo = position <= 105 ? position : 210 - position;
  frame_info_.vibrato = (2 + (frame >> 10)) & 7;
}

void Chip::ApplyTremolo(FrameGroup group, int32_t tremolo) {
  applied_tremolo_[group] = tremolo;
  for (int s = 0; s < 18; ++s) {
    if (IsEarly(s) != (group == kEarly)) continue;
    SetTotalAttenuation(slots_[s], slots_[s].attenuation + (tremolo & slots_[s].tremolo_mask));
  }
}

void Chip::ApplyVibrato(FrameGroup group, uint32_t vibrato) {
  applied_vibrato_[group] = vibrato;
  for (int s = 0; s < 18; ++s) {
    if (IsEarly(s) != (group == kEarly)) continue;
    slots_[s].current_step = slots_[s].step[vibrato];
  }
}

int16_t Chip::Dac(int32_t sum) {
  const int32_t s = std::clamp(sum, -32768, 32767);
  const uint32_t magnitude = uint32_t(s ^ (s >> 31));
  const int drop = std::max(0, int(std::bit_width(magnitude)) - 9);
  return int16_t((s >> drop) * (1 << drop));
}

template <bool kDac>
void Chip::Render(int16_t* out, size_t count) {
  for (size_t n = 0; n < count; ++n) {
    const Frame early = frame_info_;  // slots 15-17
    AdvanceFrame();
    const Frame late = frame_info_;  // slots 0-14
    if (const int32_t t = early.tremolo >> tremolo_shift_; t != applied_tremolo_[kEarly])
      ApplyTremolo(kEarly, t);
    if (const int32_t t = late.tremolo >> tremolo_shift_; t != applied_tremolo_[kLate])
      ApplyTremolo(kLate, t);
    if (early.vibrato != applied_vibrato_[kEarly]) ApplyVibrato(kEarly, early.vibrato);
    if (late.vibrato != applied_vibrato_[kLate]) ApplyVibrato(kLate, late.vibrato);
    int32_t sum = 0;

    // Carriers of channels 6-8, modulated by their modulator's value of the last sample.
    for (int c = 6; c < 9; ++c) {
      Slot& carrier = slots_[2 * c + 1];
      sum += Operator(carrier, early, channels_[c].carrier_input) & carrier.keep_mask;
    }
    // Then every channel's modulator and, for channels 0-5, its carrier, which it modulates
    // in this same sample. Channels do not affect each other, so their order is free.
    for (int c = 0; c < 9; ++c) {
      Channel& ch = channels_[c];
      Slot& modulator = slots_[2 * c];
      const int32_t feedback =
          ((ch.history1 + ch.history2) >> ch.feedback_shift) & ch.feedback_mask;
      const int32_t value = Operator(modulator, late, feedback);
      ch.history2 = ch.history1;
      ch.history1 = value;
      ch.carrier_input = value & ch.carrier_input_mask;
      sum += value & modulator.keep_mask & ch.modulator_sum_mask;
      if (c < 6) {
        Slot& carrier = slots_[2 * c + 1];
        sum += Operator(carrier, late, ch.carrier_input) & carrier.keep_mask;
      }
    }

    out[n] = kDac ? Dac(sum) : int16_t(std::clamp(sum, -32768, 32767));
  }
  AdvanceTimers(count);
}

void Chip::Generate(int16_t* out, size_t count) { Render<true>(out, count); }
void Chip::GeneratePreDac(int16_t* out, size_t count) { Render<false>(out, count); }

// --- timers ---

void Chip::WriteTimerControl(uint8_t value) {
  if (value & 0x80) {  // IRQ reset: clears the flags, the other bits are ignored
    status_ = 0;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    const bool start = value & (1 << i);
    if (start && !timer_running_[i])
      timer_counter_[i] = registers_[kTimer1Preset + i];  // load preset
    timer_running_[i] = start;
  }
  timer_masked_[0] = value & 0x40;
  timer_masked_[1] = value & 0x20;
}

// Timer 1 counts once every 4 samples, timer 2 once every 16; on overflow a timer reloads
// its preset and, unless masked, raises its flag and the IRQ bit.
void Chip::AdvanceTimers(size_t samples) {
  const uint64_t from = sample_count_;
  const uint64_t to = from + samples;
  sample_count_ = to;
  static constexpr int kSamplesPerCountLog2[2] = {2, 4};
  static constexpr uint8_t kFlag[2] = {kStatusTimer1, kStatusTimer2};
  for (int i = 0; i < 2; ++i) {
    if (!timer_running_[i]) continue;
    uint64_t counts = (to >> kSamplesPerCountLog2[i]) - (from >> kSamplesPerCountLog2[i]);
    const uint64_t to_overflow = 256 - timer_counter_[i];
    if (counts < to_overflow) {
      timer_counter_[i] = uint8_t(timer_counter_[i] + counts);
      continue;
    }
    counts -= to_overflow;
    const uint8_t preset = registers_[kTimer1Preset + i];
    timer_counter_[i] = uint8_t(preset + counts % uint64_t(256 - preset));
    if (!timer_masked_[i]) status_ |= kFlag[i] | kStatusIrq;
  }
}

}  // namespace opl2
