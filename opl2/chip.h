// The YM3812 (OPL2) FM chip: nine two-operator channels, exact to the die sample for sample.
//
// The melodic part of the chip is complete: waveforms (with the enable bit of register
// 01h), multipliers, feedback, both connections, key scaling, the envelope generator,
// tremolo and vibrato. Rhythm mode (BDh bit 5) and CSM are left out: the intro's music
// never uses them. The two timers and the status register are modelled; they never
// change the sound.
//
// Register map (address port 388h selects, data port 389h writes):
//
//   01h        bit 5 WSE: waveform select enable (E0h-F5h are ignored while it is 0)
//   02h, 03h   timer 1 preset (80 us a count), timer 2 preset (320 us a count)
//   04h        bit 7 IRQ reset, bits 6-5 mask timer 1/2, bits 1-0 start timer 2/1
//   08h        bit 7 CSM (not modelled), bit 6 NTS: which F-number bit key scaling uses
//   20h-35h    per operator: bit 7 AM tremolo, 6 VIB vibrato, 5 EGT sustain, 4 KSR,
//              bits 3-0 MULT frequency multiplier
//   40h-55h    per operator: bits 7-6 KSL key-scale level, bits 5-0 TL total level (0.75 dB)
//   60h-75h    per operator: bits 7-4 AR attack rate, bits 3-0 DR decay rate
//   80h-95h    per operator: bits 7-4 SL sustain level, bits 3-0 RR release rate
//   A0h-A8h    per channel: F-number bits 7-0
//   B0h-B8h    per channel: bit 5 KEY-ON, bits 4-2 BLOCK (octave), bits 1-0 F-number 9-8
//   BDh        bit 7 AM depth (4.8 / 1 dB), bit 6 VIB depth (14 / 7 cents); rhythm bits 5-0
//   C0h-C8h    per channel: bits 3-1 FB modulator feedback, bit 0 CNT (1: the two add)
//   E0h-F5h    per operator: bits 1-0 WS waveform
//
// An operator register is the block's base plus the operator's offset: 00h-05h, 08h-0Dh,
// 10h-15h, three channels to each row of six, modulators first. Channel c's modulator is at
// kOperatorOffset[c][kModulator], its carrier at kOperatorOffset[c][kCarrier]; the status
// port (388h read) has bit 7 IRQ, 6 timer 1 and 5 timer 2 overflowed.
//
// Not thread-safe: the owner serialises Write, ReadStatus and Generate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace opl2 {

// Register addresses: the first of each block (see the map above).
enum Register : uint8_t {
  kTestWaveEnable = 0x01,
  kTimer1Preset = 0x02,
  kTimer2Preset = 0x03,
  kTimerControl = 0x04,
  kKeyboardSplit = 0x08,
  kTremoloVibratoSustainKsrMult = 0x20,
  kKeyScaleTotalLevel = 0x40,
  kAttackDecay = 0x60,
  kSustainRelease = 0x80,
  kFNumberLow = 0xA0,
  kKeyOnBlockFNumberHigh = 0xB0,
  kDepths = 0xBD,
  kFeedbackConnection = 0xC0,
  kWaveSelect = 0xE0,
};

// The two operators of a channel, and each one's offset from an operator block's base.
enum OperatorRole { kModulator, kCarrier };
constexpr std::array<std::array<uint8_t, 2>, 9> kOperatorOffset = {{
    {0x00, 0x03},
    {0x01, 0x04},
    {0x02, 0x05},
    {0x08, 0x0B},
    {0x09, 0x0C},
    {0x0A, 0x0D},
    {0x10, 0x13},
    {0x11, 0x14},
    {0x12, 0x15},
}};

class Chip {
 public:
  // Status register bits.
  static constexpr uint8_t kStatusIrq = 0x80;
  static constexpr uint8_t kStatusTimer1 = 0x40;
  static constexpr uint8_t kStatusTimer2 = 0x20;

  Chip();
  // Back to the power-on state: all registers 0, every slot silent in release.
  void Reset();
  // Register write; takes effect before the next generated sample.
  void Write(uint8_t reg, uint8_t value);
  // Bit 7 IRQ, bit 6 timer 1 overflowed, bit 5 timer 2 overflowed; the other bits read 0.
  uint8_t ReadStatus() const { return status_; }
  // The register file as last written (waveform writes the chip ignored are not stored).
  uint8_t Register(uint8_t reg) const { return registers_[reg]; }
  // Envelope attenuation of slot 0-17 (register offset order), 0 (full level) to 511
  // (silent), for tests and diagnostics.
  int EnvelopeLevel(int slot) const;
  // How loud channel 0-8 is, for level meters: the attenuation of its loudest audible
  // operator, envelope plus total level, in steps of 0.1875 dB (0 full level, 763 the
  // least). The carrier is heard, and the modulator too when the connection adds them.
  int ChannelAttenuation(int channel) const;

  // The chip's DAC output.
  void Generate(int16_t* out, size_t count);
  // The sum of the operators before the DAC, clamped to 16 bits.
  void GeneratePreDac(int16_t* out, size_t count);

  // The DAC's conversion of the 18-bit operator sum: a 10-bit mantissa with an exponent,
  // so large values lose their low bits; positive overflow gives +32704.
  static int16_t Dac(int32_t sum);

 private:
  enum EnvelopePhase : uint8_t { kAttack, kDecay, kSustain, kRelease };
  enum FrameGroup { kEarly, kLate };  // slots 15-17 run one frame behind slots 0-14

  struct Slot {
    // Read on every sample.
    uint32_t output_attenuation;  // 8 * (level + total_attenuation), in log-sine units
    uint32_t phase;               // 19-bit phase accumulator
    uint32_t current_step;        // phase step at the vibrato position of the slot's frame
    const int16_t* wave;          // the selected waveform
    int32_t keep_mask;            // 0 while muted (left out of the sum), else -1
    // The envelope's "window": while the level stays in [window_low, window_low +
    // window_span), it changes only by plain steps of the rate code `window_rate`, due in
    // the frames whose due mask has its bit; falling exponentially if `window_attack`.
    // kRateSlow sends the next update through the full envelope logic.
    uint32_t window_rate;
    // Read when the envelope is due.
    int32_t window_low;
    uint32_t window_span;
    int32_t window_attack;
    int32_t level;              // envelope attenuation L in 0.1875 dB units, 0..511
    int32_t total_attenuation;  // key-scale level + 4 * TL + tremolo (when AM)
    EnvelopePhase envelope;
    bool key_on;
    uint8_t sustain_level;  // the value of level bits 8-4 that ends the decay (SL; 15 means 31)
    // Read on register writes and when the tremolo or vibrato moves.
    std::array<uint8_t, 4> rate;   // rate code of each envelope phase
    int32_t attenuation;           // total_attenuation without the tremolo
    int32_t tremolo_mask;          // -1 when AM is set
    std::array<uint32_t, 8> step;  // phase step at each of the eight vibrato positions
  };

  struct Channel {
    int32_t history1, history2;  // the modulator's last two outputs
    int32_t carrier_input;       // phase offset for the carrier's next evaluation
    int32_t feedback_shift, feedback_mask;
    int32_t modulator_sum_mask;  // -1 in additive connection: the modulator is heard
    int32_t carrier_input_mask;  // 1023 in FM connection: the modulator drives the carrier
  };

  // The time base of one frame.
  struct Frame {
    uint64_t envelope_due;          // rate codes that step in this frame
    const uint8_t* envelope_steps;  // their step sizes
    int32_t tremolo;                // 0..105 before the depth shift
    uint32_t vibrato;               // 0..7
  };

  template <bool kDac>
  void Render(int16_t* out, size_t count);
  int32_t Operator(Slot& slot, const Frame& frame, int32_t offset);
  void EnvelopeStep(Slot& slot, const Frame& frame);
  void FullEnvelopeStep(Slot& slot, const Frame& frame);
  static void PlanWindow(Slot& slot);
  void AdvanceFrame();
  void ApplyTremolo(FrameGroup group, int32_t tremolo);
  void ApplyVibrato(FrameGroup group, uint32_t vibrato);

  void UpdateSlot(int storage);
  void UpdateChannel(int channel);
  void WriteTimerControl(uint8_t value);
  void AdvanceTimers(size_t samples);

  std::array<uint8_t, 256> registers_;
  std::array<Slot, 18> slots_;  // by channel: modulator of channel c at 2c, carrier at 2c + 1
  std::array<Channel, 9> channels_;

  // Time base. `frame_info_` describes frame number `frame_`, which slots 15-17 use in the
  // coming sample; slots 0-14 use the frame after it.
  uint32_t frame_;
  uint32_t envelope_timer_;
  bool envelope_timer_wrapped_;
  uint32_t tremolo_counter_;
  Frame frame_info_;
  int32_t tremolo_shift_;                    // 2 deep, 4 shallow
  std::array<int32_t, 2> applied_tremolo_;   // the tremolo in total_attenuation, by group
  std::array<uint32_t, 2> applied_vibrato_;  // the vibrato position in current_step, by group

  // Timers: 80 us (4 samples) and 320 us (16 samples) per count.
  uint64_t sample_count_;
  uint8_t timer_counter_[2];
  bool timer_running_[2];
  bool timer_masked_[2];
  uint8_t status_;
};

}  // namespace opl2
