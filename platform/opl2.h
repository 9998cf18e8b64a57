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
  // A slot's envelope attenuation, 0 (full level) to 511 (silent), for tests and diagnostics.
  int EnvelopeLevel(int slot) const { return slots_[slot].level; }

  // The chip's DAC output.
  void Generate(int16_t* out, size_t count);
  // The sum of the operators before the DAC, clamped to 16 bits.
  void GeneratePreDac(int16_t* out, size_t count);

  // The DAC's conversion of the 18-bit operator sum: a 10-bit mantissa with an exponent,
  // so large values lose their low bits; positive overflow gives +32704.
  static int16_t Dac(int32_t sum);

 private:
  enum EnvelopePhase : uint8_t { kAttack, kDecay, kSustain, kRelease };

  struct Slot {
    // Read on every sample.
    int32_t level;             // attenuation L in 0.1875 dB units, 0..511
    uint32_t phase;            // 19-bit phase accumulator
    int32_t fast_low;          // while level - fast_low < fast_span (unsigned) the envelope
    uint32_t fast_span;        //   only steps by the rate's size: no phase change, no mute change
    int32_t fast_rate;         // the rate used inside that window
    int32_t fast_attack;       // nonzero: the window is an attack (level falls exponentially)
    int32_t mute_mask;         // -1 while the window keeps the slot out of the sum
    int32_t attenuation;       // key-scale level + 4 * TL
    int32_t tremolo_mask;      // -1 when AM is set
    const uint16_t* wave;      // the selected waveform
    std::array<uint32_t, 8> step;  // phase step for each of the eight vibrato positions
    // Read by the slow path and by register writes.
    EnvelopePhase envelope;
    bool key_on;
    uint8_t sustain_level;     // SL as the 5-bit level bits 8-4 it waits for (15 means 31)
    std::array<uint8_t, 4> rate;  // coded rate of each envelope phase
  };

  struct Channel {
    int32_t history1, history2;  // the modulator's last two outputs
    int32_t carrier_input;       // phase offset for the carrier's next evaluation
    int32_t feedback_shift, feedback_mask;
    int32_t modulator_sum_mask;  // -1 in additive connection: the modulator is heard
    int32_t carrier_input_mask;  // 1023 in FM connection: the modulator drives the carrier
  };

  // The time base of one frame (envelope timer row, tremolo, vibrato position).
  struct Frame {
    const uint8_t* envelope_steps;
    int32_t tremolo;   // 0..105 before the depth shift
    uint32_t vibrato;  // 0..7
  };

  template <bool kDac>
  void Render(int16_t* out, size_t count);
  int32_t Operator(Slot& slot, const Frame& frame, int32_t tremolo, int32_t offset, int32_t& mute);
  int32_t SlowEnvelopeStep(Slot& slot, const Frame& frame);
  static void PlanFastPath(Slot& slot);
  void AdvanceFrame();

  void UpdateSlot(int slot);
  void UpdateChannel(int channel);
  void WriteTimerControl(uint8_t value);
  void AdvanceTimers(size_t samples);

  std::array<uint8_t, 256> registers_;
  std::array<Slot, 18> slots_;
  std::array<Channel, 9> channels_;
  int32_t tremolo_shift_;

  // Time base. `frame_info_` describes frame number `frame_`, which slots 15-17 use in the
  // coming sample; slots 0-14 use the frame after it.
  uint32_t frame_;
  uint32_t envelope_timer_;
  bool envelope_timer_wrapped_;
  uint32_t tremolo_counter_;
  Frame frame_info_;

  // Timers: 80 us (4 samples) and 320 us (16 samples) per count.
  uint64_t sample_count_;
  uint8_t timer_counter_[2];
  bool timer_running_[2];
  bool timer_masked_[2];
  uint8_t status_;
};

}  // namespace opl2
