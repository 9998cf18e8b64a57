// The PC as the program sees it: I/O ports and the BIOS and DOS services it calls.
// intro/, video/ and music/ reach the machine only through these functions; what stands
// behind them (a headless virtual clock, a real-time window or a browser) is the host's business.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// Port numbers the program uses.
enum Port : uint16_t {
  kPitChannel0 = 0x40,     // timer channel 0 count (low byte, then high byte)
  kPicCommand = 0x20,      // interrupt controller: write 20h for end-of-interrupt
  kKeyboardData = 0x60,    // latest set-1 scan code
  kFmAddress = 0x388,      // OPL2 register number (write) and status (read)
  kFmData = 0x389,         // OPL2 register value
  kDacWriteIndex = 0x3C8,  // palette entry to write next
  kDacData = 0x3C9,        // red, green, blue; the index advances after each triple
  kInputStatus1 = 0x3DA,   // bit 3: vertical retrace
};

constexpr uint8_t kEndOfInterrupt = 0x20;
constexpr uint8_t kRetraceBit = 0x08;
constexpr uint8_t kScanEscPress = 1;
constexpr uint8_t kScanEscRelease = 129;
constexpr uint16_t kVideoSegment = 0xA000;
// Mode 13h: 320 x 200 pixels, one byte (a palette index) each, row after row from A000h:0.
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr size_t kScreenBytes = size_t(kScreenWidth) * kScreenHeight;
constexpr uint8_t kTimerVector = 0x08;

// Port I/O (IN, OUT and REP OUTSB).
uint8_t In(uint16_t port);
void Out(uint16_t port, uint8_t value);
void OutBlock(uint16_t port, const uint8_t* data, size_t count);

// Video BIOS interrupt 10h, function 00h.
void SetVideoModeBios(uint8_t mode);

// A real-mode segment: 65,536 bytes, so that no 16-bit offset leaves it.
// Only the VGA frame buffer (A000h) is reachable this way.
uint8_t* SegmentPointer(uint16_t segment);

// Memory blocks of the program's heap. A block is a whole 64 KiB segment whatever the size
// asked, so 16-bit offsets stay inside it. When no block can be had the run-time system
// stops the program with run-time error 203, as a DOS program's heap manager does.
void* GetMem(uint16_t size);
void FreeMem(void* block, uint16_t size);

// Interrupts: DOS interrupt 21h functions 35h and 25h, CLI and STI.
using InterruptHandler = void (*)();
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);
void DisableInterrupts();
void EnableInterrupts();

// DOS interrupt 21h function 2Ch: the time of day, kept by the BIOS timer tick.
struct TimeOfDay {
  uint8_t hour, minute, second, hundredths;
};
TimeOfDay GetTime();

// The 8 x 8 character set of the BIOS ROM for codes 0..127: 1,024 bytes, eight rows per
// character, bit 7 the leftmost pixel.
const uint8_t* RomFont8x8();

// Program end. Halt ends the program with an exit status; RunError first prints the
// one-line run-time error report ("Runtime error 203") on the error stream.
[[noreturn]] void Halt(uint8_t status);
[[noreturn]] void RunError(uint8_t code);

}  // namespace pc
