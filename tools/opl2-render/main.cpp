// opl2-render STREAM OUT: renders a register stream through the chip to raw signed 16-bit
// little-endian mono samples at the chip's rate (3,579,545 / 72 Hz).
//
// The whole stream is checked before anything is rendered, then read again to render it
// (tools/opl2-render/stream_source.h: never held whole in memory when it is a file); the
// output appears only when complete (files/output_file.h), or streams to the standard
// output for OUT "-".
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "opl2/chip.h"
#include "pc/timing.h"
#include "program/command_line.h"
#include "program/messages.h"
#include "program/program_start.h"
#include "program/progress.h"
#include "program/termination.h"
#include "tools/opl2-render/command_line.h"
#include "tools/opl2-render/register_stream.h"
#include "tools/opl2-render/stream_source.h"

namespace {

constexpr size_t kLargestStream = size_t(16) << 20;

// Reads the stream with handlers, saying where it goes wrong; true when it is whole.
bool RunStream(const RenderCommand& command, opl2_render::StreamSource& source,
               const opl2::StreamHandlers& handlers) {
  opl2::StreamError error;
  if (opl2::ReadRegisterStream(source.Start(), handlers, error)) return true;
  if (error.line > 0) {
    program::Complain(program::ShortenPath(command.stream_path) + ":" + std::to_string(error.line) +
                      ": " + error.message);
  } else {
    program::Complain(program::ShortenPath(command.stream_path) + ": " + error.message);
  }
  return false;
}

int Render(const RenderCommand& command) {
  files::RunFiles files;
  files.AddInput("stream", command.stream_path);
  files.AddOutput("OUT", command.out_path);
  if (const std::string clash = files.Clash(); !clash.empty()) {
    program::Complain(clash);
    return program::kBadUsage;
  }
  opl2_render::StreamSource stream(command.stream_path, kLargestStream);
  if (!stream.error().empty()) {
    program::Complain(stream.error());
    return stream.too_large() ? program::kBadUsage : program::kFailed;
  }

  // First the whole stream is checked and its length counted.
  int64_t total_samples = 0;
  opl2::StreamHandlers count;
  count.write = [](uint8_t, uint8_t) {};
  count.generate = [&total_samples](uint32_t samples) { total_samples += samples; };
  if (!RunStream(command, stream, count)) return program::kBadUsage;

  files::OutputFile out;
  if (std::string error = out.Open(command.out_path, /*stdout_allowed=*/true); !error.empty()) {
    program::Complain(error);
    return program::kFailed;
  }
  program::Progress progress(total_samples, "s of sound", "s of sound a second", command.quiet,
                             pc::timing::kSampleRate);
  opl2::Chip chip;
  std::vector<int16_t> samples(4096);
  std::vector<uint8_t> bytes(samples.size() * 2);
  int64_t done = 0;
  std::string write_error;
  opl2::StreamHandlers render;
  render.write = [&chip](uint8_t reg, uint8_t value) { chip.Write(reg, value); };
  render.generate = [&](uint32_t count_left) {
    while (count_left > 0 && write_error.empty()) {
      const uint32_t part = std::min<uint32_t>(count_left, uint32_t(samples.size()));
      chip.Generate(samples.data(), part);
      for (uint32_t i = 0; i < part; ++i) {  // little-endian whatever the host
        bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
      }
      write_error = out.Write(bytes.data(), size_t(part) * 2);
      count_left -= part;
      done += part;
      progress.Update(done);
    }
  };
  RunStream(command, stream, render);
  progress.Finish();
  if (write_error.empty()) write_error = out.Commit();
  if (!write_error.empty()) {
    program::Complain(write_error);
    return program::kFailed;
  }
  return program::kDone;
}

}  // namespace

int main(int argc, char** argv) {
  program::StartProgram();
  RenderCommand command;
  const auto app = RenderCommandLine(command);
  if (const auto exit = program::ReadCommandLine(*app, argc, argv)) return *exit;
  program::ExitCleanlyOnSignals();
  try {
    return Render(command);  // its output file is removed on the way out of it
  } catch (const std::bad_alloc&) {
    program::Complain("out of memory");
    return program::kFailed;
  }
}
