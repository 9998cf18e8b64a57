/*
 * Parses a VGM byte buffer into a VgmFile. It first checks the header and reads its fields, then
 * walks the command stream from the data offset, adding up waits and recording each YM3812 write
 * with the wait total so far. Last, it splits the GD3 tag's 16-bit little-endian text into
 * strings. The first problem found goes into error, and once error is set, the walk does not go
 * on.
 */
#include "tests/formats/vgm_reader.h"

namespace {

// Reads four little-endian bytes. The caller must ensure that at + 3 is inside b.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

}  // namespace

VgmFile ReadVgm(const std::vector<uint8_t>& bytes) {
  VgmFile vgm;
  // The 0x40 minimum keeps the fixed header fields up to 0x3F readable.
  if (bytes.size() < 0x40 || std::string(bytes.begin(), bytes.begin() + 4) != "Vgm ") {
    vgm.error = "no VGM header";
    return vgm;
  }
  // The field counts from its own position, 0x04. A mismatch sets error, so the command walk below
  // is skipped.
  if (Le32(bytes, 0x04) + 4 != bytes.size()) vgm.error = "end-of-file offset wrong";
  vgm.version = Le32(bytes, 0x08);
  vgm.total_samples = Le32(bytes, 0x18);
  // A zero field means no loop. Otherwise the offset is relative to 0x1C, the field's own
  // position.
  if (Le32(bytes, 0x1C) != 0) vgm.loop_offset = Le32(bytes, 0x1C) + 0x1C;
  vgm.loop_samples = Le32(bytes, 0x20);
  // From version 0x150 on, a nonzero data offset counts from 0x34. For example, a value of 0x0C
  // puts the data at 0x40. Older or zero gives 0x40.
  const size_t data =
      vgm.version >= 0x150 && Le32(bytes, 0x34) != 0 ? Le32(bytes, 0x34) + 0x34 : 0x40;
  if (data > 0x50) vgm.ym3812_clock = Le32(bytes, 0x50);
  size_t at = data;
  bool ended = false;
  while (!ended && vgm.error.empty()) {
    if (at >= bytes.size()) {
      vgm.error = "no end command";
      break;
    }
    const uint8_t command = bytes[at];
    // The write needs two following bytes, register then value, and is stamped with the waits
    // summed so far.
    if (command == 0x5A && at + 2 < bytes.size()) {
      vgm.writes.push_back({vgm.samples_waited, bytes[at + 1], bytes[at + 2], at});
      at += 3;
    } else if (command == 0x61 && at + 2 < bytes.size()) {
      // The wait is a 16-bit little-endian count of samples.
      vgm.samples_waited += uint32_t(bytes[at + 1] | bytes[at + 2] << 8);
      at += 3;
    } else if (command == 0x62 || command == 0x63) {
      vgm.samples_waited += command == 0x62 ? 735 : 882;
      at += 1;
    } else if (command >= 0x70 && command <= 0x7F) {
      // The wait is one more than the low nibble, so 0x70 waits 1 sample and 0x7F waits 16.
      vgm.samples_waited += uint32_t(command - 0x70 + 1);
      at += 1;
    } else if (command == 0x66) {
      // at is not advanced, because the loop ends here.
      ended = true;
    } else {
      // A 0x5A or 0x61 cut short by the buffer's end also lands here.
      vgm.error = "unknown command " + std::to_string(command) + " at " + std::to_string(at);
    }
  }
  // The tag is read even after a walk error, but that first error is kept.
  const size_t gd3 = Le32(bytes, 0x14) + 0x14;
  if (Le32(bytes, 0x14) == 0 || gd3 + 12 > bytes.size() ||
      std::string(bytes.begin() + long(gd3), bytes.begin() + long(gd3) + 4) != "Gd3 ") {
    if (vgm.error.empty()) vgm.error = "no GD3 tag";
    return vgm;
  }
  // The tag's data length is at gd3 + 8, and the text starts at gd3 + 12.
  const size_t end = gd3 + 12 + Le32(bytes, gd3 + 8);
  std::string text;
  // Each zero unit ends one text, and char(unit) keeps only the low byte. Text after the last zero
  // is not stored.
  for (size_t i = gd3 + 12; i + 1 < end && i + 1 < bytes.size(); i += 2) {
    const uint16_t unit = uint16_t(bytes[i] | bytes[i + 1] << 8);
    if (unit == 0) {
      vgm.tag.push_back(text);
      text.clear();
    } else {
      text.push_back(char(unit));
    }
  }
  return vgm;
}
