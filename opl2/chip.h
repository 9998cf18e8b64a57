// The YM3812 (OPL2) FM chip: nine two-operator channels, exact to the die sample for sample.
//
// The melodic part of the chip is complete: waveforms (with the enable bit of register
// 01h), multipliers, feedback, both connections, key scaling, the envelope generator,
// tremolo and vibrato. Rhythm mode (BDh bit 5) and CSM are left out: the intro's music
// never uses them. The two timers and the status register are modelled; they never
// change the sound.
//
// Not thread-safe: the owner serialises Write, ReadStatus and Generate.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace opl2 {

class Chip {
 public:
  // One sample every 72 cycles of the 3,579,545 Hz crystal: about 49,716 Hz.
  static constexpr int kSampleRateNumerator = 3579545;
  static constexpr int kSampleRateDenominator = 72;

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
