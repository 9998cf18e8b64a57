// The player's variables: the song record, the sequencer's working block and the flags
// shared between the main flow (StartMusic, StopMusic) and the timer handler.
#pragma once

#include <cstdint>

#include "music/module_format.h"
#include "pc/pc.h"

#pragma pack(push, 1)

struct ChannelState {
  uint8_t note;        // 1..12 of the last event with a note and a command other than 8
  uint8_t octave;      // 0..7, of that event
  uint8_t instrument;  // last instrument named on the channel, 0 before the first
  uint8_t command;     // of the channel's last event
  uint8_t parameter;   // of that event
  uint8_t volume;      // 63 whenever an event names an instrument
  uint8_t arpeggio_step;
  int16_t pitch_offset;  // bend added to the note's pitch by slides and portamento
  uint16_t portamento_target;
  uint8_t portamento_speed;  // the last nonzero parameter on the channel
};

// The sequencer's working block, laid out byte for byte as the 1,314-byte block that
// StartMusic obtains.
struct PlayerState {
  uint16_t track_start[576];  // offset of each stored track's first stream byte, 0 if absent
  uint16_t read_offset[9];    // each channel's next stream element
  uint8_t skip_counter[9];    // bit 7: inside a run of empty rows; bits 0-6: rows still to pass
  uint8_t order_position;
  uint8_t row;
  uint8_t tick_counter;                   // counts down to the next row tick
  uint8_t speed;                          // ticks per row
  module_layout::DecodedEvent row_event;  // the event of the row step in progress
  ChannelState channels[9];
  uint8_t carrier_level[9];    // the carrier's base total level, 0..63
  uint8_t modulator_level[9];  // the modulator's base total level, 0..63
};

#pragma pack(pop)

static_assert(sizeof(module_layout::DecodedEvent) == 5);
static_assert(sizeof(ChannelState) == 12);
static_assert(sizeof(PlayerState) == 1314);

constexpr uint16_t kPlayerStateSize = sizeof(PlayerState);

struct SongRecordFields {
  uint16_t length;       // of the module copy; 0 after StopMusic
  uint8_t* module_copy;  // the player's own copy, read in place
  PlayerState* state;
};

// An order jump or pattern break requested during the row; obeyed at its end.
struct BreakRequest {
  uint8_t flag;
  uint8_t target_row;
  uint8_t target_position;
};

extern SongRecordFields SongRecord;
extern uint8_t ChipPresent;  // set by ResetChip when the presence test finds a chip
extern pc::InterruptHandler SavedTimerVector;
extern const uint8_t* ActiveModule;  // what the timer handler hands to PlayerTick
extern PlayerState* ActiveState;
extern BreakRequest PendingBreak;
extern uint8_t DepthShadow;  // the last value written to FM register BDh
