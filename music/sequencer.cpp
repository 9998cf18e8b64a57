/*
 * Advances the song by one timer interrupt. PlayerTick counts tick_counter down; on the ticks
 * between rows TickPass runs the per-tick action of each channel's last command. On the row tick
 * it loads the pattern's tracks at row 0, clears PendingBreak, lets RowStep read one stream
 * element for each channel, and EndOfRow moves to the next row or obeys a requested break. All
 * progress lives in PlayerState, which StartMusic must set up first.
 */
#include "music/sequencer.h"

#include "music/effects.h"
#include "music/module_format.h"
#include "music/voice.h"

namespace {

using module_layout::kChannels;
using module_layout::kSkipBit;

constexpr uint8_t kRunLength = 0x7F;
constexpr uint8_t kPortamentoCommand = 8;

void TickPass(PlayerState* state) {
  for (uint8_t c = 0; c < kChannels; ++c) {
    if (state->skip_counter[c] & kSkipBit) continue;  // this row is empty for c
    // The command stays in force across later ticks until the channel reads its next event.
    const ChannelAction action = TickEffects[state->channels[c].command];
    if (action != nullptr) action(c);
  }
}

void RowStep(const uint8_t* module, PlayerState* state, uint8_t c) {
  uint8_t& skip = state->skip_counter[c];
  // Skip byte 83h stores 82h: the next two rows count down to 81h and 80h, and the row after that
  // reads the stream again, so 83h covers three rows.
  if (skip & kRunLength) {
    --skip;
    return;
  }
  skip = 0;
  const uint16_t offset = state->read_offset[c];
  const uint8_t b = module[offset];
  if (b & kSkipBit) {
    state->read_offset[c] = uint16_t(offset + 1);
    skip = uint8_t(b - 1);  // this row and the next (b AND 7Fh) - 1 are empty
    return;
  }
  const module_layout::DecodedEvent e = module_layout::DecodeEvent(module, offset);
  state->read_offset[c] = uint16_t(offset + 3);
  // Only PortamentoRow reads it, for the channel stepped just now.
  state->row_event = e;

  ChannelState& ch = state->channels[c];
  if (e.instrument != 0) {
    ch.instrument = e.instrument;
    ch.volume = 63;
  }
  // A note under command 8 is a portamento target, so the held note and its bend stay.
  const bool starts_note = e.note != 0 && e.command != kPortamentoCommand;
  if (starts_note) {
    ch.note = e.note;
    ch.octave = e.octave;
    ch.pitch_offset = 0;
  } else {
    // Without a new note the levels are refreshed here, so a volume reset by a named instrument
    // reaches the held note.
    UpdateLevels(c);
  }
  ch.command = e.command;
  ch.parameter = e.parameter;
  // A zero parameter leaves the last portamento speed in place.
  if (e.parameter != 0) ch.portamento_speed = e.parameter;

  // The row action runs before the key-on, so it acts on the note before it sounds.
  if (const ChannelAction action = RowEffects[e.command]; action != nullptr) action(c);
  if (starts_note) NoteOn(c);
}

// Passes over the first rows of a freshly loaded track without playing them.
void AdvanceToRow(const uint8_t* module, PlayerState* state, uint8_t c, uint8_t target_row) {
  // Walks target_row rows by RowStep's rules without playing them. For target 5 and a stream of an
  // event, skip 83h and an event, the offset gains 3, then 1, and after two empty rows, 3 more.
  uint8_t empty_rows = 0;
  uint16_t offset = state->read_offset[c];
  for (uint8_t i = 0; i < target_row; ++i) {
    if (empty_rows != 0) {
      --empty_rows;
    } else if (const uint8_t b = module[offset]; !(b & kSkipBit)) {
      offset = uint16_t(offset + 3);
    } else {
      offset = uint16_t(offset + 1);
      empty_rows = uint8_t((b & kRunLength) - 1);
    }
  }
  state->read_offset[c] = offset;
  // Bit 7 also keeps the per-tick actions off for the rest of the current row.
  state->skip_counter[c] = uint8_t(kSkipBit | empty_rows);
}

void EndOfRow(const uint8_t* module, PlayerState* state) {
  const uint8_t song_length = module[module_layout::kSongLength];
  // The break replaces the normal advance of the row.
  if (PendingBreak.flag) {
    state->order_position = PendingBreak.target_position;
    state->row = PendingBreak.target_row;
    // A break to row 0 loads its tracks at the next row tick; a break beyond the song's
    // end restarts it below and drops the target row.
    if (state->order_position < song_length && state->row != 0) {
      // A break to a later row loads the new tracks now and moves each channel to that row at
      // once.
      LoadPatternTracks(module, state);
      for (uint8_t c = 0; c < kChannels; ++c) AdvanceToRow(module, state, c, state->row);
    }
  } else {
    // A normal row moves on, and after row 63 the next order position starts.
    if (++state->row < module_layout::kRowsPerPattern) return;
    state->row = 0;
    ++state->order_position;
  }
  // Also restarts at once when the song length is 0.
  if (state->order_position >= song_length) {
    state->order_position = 0;
    state->row = 0;
  }
}

}  // namespace

// Each channel gets its track's first stream byte from the current pattern's entry in the track
// table. Clearing the skip counters makes the next row read the stream.
void LoadPatternTracks(const uint8_t* module, PlayerState* state) {
  const uint8_t pattern = module[module_layout::kOrderList + state->order_position];
  for (uint8_t c = 0; c < kChannels; ++c) {
    const uint16_t track =
        module_layout::ReadWord(module, module_layout::TrackTableOffset(pattern, c));
    state->read_offset[c] = state->track_start[track];
    state->skip_counter[c] = 0;
  }
}

void PlayerTick(const uint8_t* module, PlayerState* state) {
  // Without a chip nothing moves, not even the song's position.
  if (!ChipPresent) return;
  // With speed 6 a row is read on every sixth interrupt; the other five run the per-tick actions.
  const uint8_t ticks_left = uint8_t(state->tick_counter - 1);
  if (ticks_left != 0) {
    state->tick_counter = ticks_left;
    TickPass(state);
    return;
  }
  state->tick_counter = state->speed;
  if (state->row == 0) LoadPatternTracks(module, state);
  // Cleared before the row, so only this row's commands can request a break.
  PendingBreak.flag = 0;
  for (uint8_t c = 0; c < kChannels; ++c) RowStep(module, state, c);
  EndOfRow(module, state);
}
