/*
 * Implements the effect commands as two tables of per-channel actions indexed by command number.
 * RowEffects runs once when a channel reads an event, and TickEffects runs on each tick between
 * row ticks. Every action reaches the channel through ActiveState, so StartMusic must have set it
 * first. Pitch commands keep the bend in pitch_offset relative to the held note and call SetPitch,
 * and volume commands call UpdateLevels. Song commands only fill PendingBreak, which the sequencer
 * obeys at the row's end; DepthShadow holds FM register BDh between writes.
 */
#include "music/effects.h"

#include <algorithm>

#include "music/opl_io.h"
#include "music/player.h"
#include "music/player_state.h"
#include "music/voice.h"
#include "pc/pc.h"

namespace {

constexpr uint8_t kDepthRegister = 0xBD;
constexpr uint8_t kAmDepthBit = 0x80;
constexpr uint8_t kVibratoDepthBit = 0x40;
// The timer's input clock; a rate in ticks per second becomes a divisor by dividing it into this,
// e.g. parameter 50 gives 23,863.
constexpr uint32_t kTimerInputHz = 1193180;
constexpr uint8_t kMaxVolume = 63;

// The command's parameter reaches every action through this state, not as an argument.
ChannelState& Channel(uint8_t c) { return ActiveState->channels[c]; }

// The pitch of the channel's note without any bend.
int BasePitch(uint8_t c) { return NoteToPitch(Channel(c).note, Channel(c).octave); }

// Parameters read as two decimal digits.
uint8_t Tens(uint8_t parameter) { return parameter / 10; }
// The parameter holds 7 bits (0..127), so 37 gives tens 3 and units 7, and 127 gives tens 12.
uint8_t Units(uint8_t parameter) { return parameter % 10; }

// ------------------------------------------------------------------ pitch commands

void ArpeggioReset(uint8_t c) { Channel(c).arpeggio_step = 0; }

// Each tick raises the note by the next of 0, tens and units semitones in turn. With note 11 in
// octave 3 and parameter 47, step 1 gives 15, folded to note 3 of octave 4, and step 2 gives note
// 6 of octave 4.
void ArpeggioTick(uint8_t c) {
  ChannelState& ch = Channel(c);
  if (ch.parameter == 0) return;
  const uint8_t step = ch.arpeggio_step;
  ch.arpeggio_step = step + 1 == 3 ? 0 : step + 1;
  const uint8_t raise[3] = {0, Tens(ch.parameter), Units(ch.parameter)};
  uint8_t note = uint8_t(ch.note + raise[step]);
  uint8_t octave = ch.octave;
  if (note > 12) {
    note -= 12;
    ++octave;
    if (octave >= 8) {  // above the top octave: hold the top note
      octave = 7;
      note = 12;
    }
  }
  // The bend from slides is kept, so an arpeggio rides on a slid pitch.
  SetPitch(c, int16_t(NoteToPitch(note, octave) + ch.pitch_offset));
}

// Sits in both tables, so the slide happens at the row and again on every tick. The offset is
// rewritten at the top so that further slides start from the limit instead of piling up past it.
void SlideUp(uint8_t c) {
  ChannelState& ch = Channel(c);
  const int base = BasePitch(c);
  ch.pitch_offset = int16_t(ch.pitch_offset + ch.parameter);
  int pitch = base + ch.pitch_offset;
  if (pitch >= kTopPitch) {
    ch.pitch_offset = int16_t(kTopPitch - base);
    pitch = kTopPitch;
  }
  SetPitch(c, int16_t(pitch));
}

// The floor is pitch 0, kept by the same rewriting of the offset.
void SlideDown(uint8_t c) {
  ChannelState& ch = Channel(c);
  const int base = BasePitch(c);
  ch.pitch_offset = int16_t(ch.pitch_offset - ch.parameter);
  int pitch = base + ch.pitch_offset;
  if (pitch < 0) {
    ch.pitch_offset = int16_t(-base);
    pitch = 0;
  }
  SetPitch(c, int16_t(pitch));
}

// A note under command 8 only sets the target, because RowStep leaves the held note alone for this
// command. The first step is taken at the row itself.
void PortamentoRow(uint8_t c) {
  const module_layout::DecodedEvent& event = ActiveState->row_event;
  if (event.note == 0) return;  // no new target: the old one stays, nothing moves yet
  Channel(c).portamento_target = NoteToPitch(event.note, event.octave);
  PortamentoStep(c);
}

// --------------------------------------------------------------- volume commands

void SetVolume(uint8_t c) {
  // The whole parameter becomes the volume, as it stands.
  Channel(c).volume = Channel(c).parameter;
  UpdateLevels(c);
}

void VolumeUp(uint8_t c) {
  ChannelState& ch = Channel(c);
  // Only the units digit counts: volume 60 with parameter 25 gives 65, held at 63.
  ch.volume = uint8_t(std::min<int>(ch.volume + Units(ch.parameter), kMaxVolume));
  UpdateLevels(c);
}

void VolumeDown(uint8_t c) {
  ChannelState& ch = Channel(c);
  ch.volume = uint8_t(std::max<int>(ch.volume - Units(ch.parameter), 0));
  UpdateLevels(c);
}

// ------------------------------------------------------------------ song commands

void OrderJump(uint8_t c) { PendingBreak = BreakRequest{1, 0, Channel(c).parameter}; }

// The target row is the parameter's low six bits, so 70 breaks to row 6 of the next position.
void PatternBreak(uint8_t c) {
  PendingBreak = BreakRequest{1, uint8_t(Channel(c).parameter & 0x3F),
                              uint8_t(ActiveState->order_position + 1)};
}

// Parameter 0 picks the slowest timer rate, 1..31 set ticks per row, and 32..127 set the timer
// rate.
void SpeedOrTimerRate(uint8_t c) {
  const uint8_t parameter = Channel(c).parameter;
  if (parameter == 0) {
    WriteTimerDivisor(0xFFFF);  // the slowest rate, about 18.2 ticks a second
  } else if (parameter < 32) {
    ActiveState->speed = parameter;
    ActiveState->tick_counter = parameter;  // the current row already lasts the new speed
  } else {
    WriteTimerDivisor(uint16_t(kTimerInputHz / parameter));  // about parameter ticks a second
  }
}

// ------------------------------------------------------ command 9: extended commands

void SetDepthBit(uint8_t bit, uint8_t c) {
  // The other depth bit stays as last written, because the whole register is rewritten from the
  // shadow.
  if (Units(Channel(c).parameter) != 0)
    DepthShadow |= bit;
  else
    DepthShadow &= uint8_t(~bit);
  OplWrite(kDepthRegister, DepthShadow);
}

void AmDepth(uint8_t c) { SetDepthBit(kAmDepthBit, c); }
void VibratoDepth(uint8_t c) { SetDepthBit(kVibratoDepthBit, c); }

// By the tens digit of the parameter. Parameters 100 to 127 have tens 10 to 12, beyond
// both tables: such a command 9 does nothing.
constexpr ChannelAction kExtendedRow[10] = {AmDepth,  VibratoDepth, VolumeUp, VolumeDown,
                                            VolumeUp, VolumeDown,   nullptr,  nullptr,
                                            nullptr,  nullptr};
// Only tens 2 and 3 act again on each tick; tens 4 and 5 change the volume once at the row.
// Parameter 23 adds 3 at the row and 3 more per tick, while 43 adds 3 once.
constexpr ChannelAction kExtendedTick[10] = {nullptr, nullptr, VolumeUp, VolumeDown, nullptr,
                                             nullptr, nullptr, nullptr,  nullptr,    nullptr};

void RunExtended(const ChannelAction (&table)[10], uint8_t c) {
  const uint8_t tens = Tens(Channel(c).parameter);
  // Tens 10 to 12 fall outside both tables.
  if (tens < 10 && table[tens] != nullptr) table[tens](c);
}

void ExtendedRow(uint8_t c) { RunExtended(kExtendedRow, c); }
void ExtendedTick(uint8_t c) { RunExtended(kExtendedTick, c); }

}  // namespace

// Command 0 resets the arpeggio cycle so each new row starts at the unraised note. Commands 3 and
// 10 to 15 do nothing.
const ChannelAction RowEffects[16] = {ArpeggioReset, SlideUp,     SlideDown,    nullptr,
                                      SetVolume,     OrderJump,   PatternBreak, SpeedOrTimerRate,
                                      PortamentoRow, ExtendedRow, nullptr,      nullptr,
                                      nullptr,       nullptr,     nullptr,      nullptr};

const ChannelAction TickEffects[16] = {
    ArpeggioTick,   SlideUp,      SlideDown, nullptr, nullptr, nullptr, nullptr, nullptr,
    PortamentoStep, ExtendedTick, nullptr,   nullptr, nullptr, nullptr, nullptr, nullptr};

// Moves the played pitch by the speed towards the target and snaps it there on overshoot, keeping
// pitch_offset equal to pitch minus base. With base 300, offset 0, target 320 and speed 15: 315,
// then 330 snaps to 320 with offset 20. At the target it only rewrites the same pitch.
void PortamentoStep(uint8_t c) {
  ChannelState& ch = Channel(c);
  const int base = BasePitch(c);
  // The stored target is read as signed.
  const int target = int16_t(ch.portamento_target);
  const int speed = ch.portamento_speed;
  int current = base + ch.pitch_offset;
  if (current < target) {
    current += speed;
    ch.pitch_offset = int16_t(ch.pitch_offset + speed);
    if (current > target) {
      current = target;
      ch.pitch_offset = int16_t(target - base);
    }
  } else if (current > target) {
    current -= speed;
    ch.pitch_offset = int16_t(ch.pitch_offset - speed);
    if (current < target) {
      current = target;
      ch.pitch_offset = int16_t(target - base);
    }
  }
  SetPitch(c, int16_t(current));
}
