// The video: pictures piped to ffmpeg as they come, encoded to H.264 at the VGA's exact
// refresh rate and enlarged 5 x 6 to 1600 x 1200 (4:3) with nearest-neighbour scaling;
// then the sound joined to it as AAC, cut so that it starts with the first picture.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/indexed_png.h"

namespace capture {

class VideoEncoder {
 public:
  static constexpr uint32_t kSoundRate = 48000;  // of the AAC track

  // The ffmpeg program on PATH, or an empty string when there is none.
  static std::string FindFfmpeg();
  // The VGA's refresh rate as a fraction for ffmpeg: "125875/1796" (70.086 Hz).
  static std::string FrameRate();

  // ffmpeg's own messages are kept: the first of them completes a failure's message.
  explicit VideoEncoder(std::string ffmpeg) : ffmpeg_(std::move(ffmpeg)) {}
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  ~VideoEncoder();  // stops an encoder that has not finished

  // Each returns an empty string on success, else what went wrong.
  // Starts encoding the pictures, without sound, into a scratch file.
  std::string Start(const std::filesystem::path& pictures_path);
  std::string AddPicture(const uint8_t* screen, const pc::Dac& dac);
  // Ends the pictures and writes the video with the sound of the WAV file (at kSoundRate)
  // from the given sample on.
  std::string Finish(const std::filesystem::path& wav_path, int64_t first_sample,
                     const std::filesystem::path& video_path);

 private:
  std::string EndPictures();
  std::string OpenLog();
  std::string Failed(const std::string& what, const std::string& end);

  std::string ffmpeg_;
  int log_read_ = -1, log_write_ = -1;  // ffmpeg's error output
  std::string said_;
  pid_t encoder_ = -1;
  int pipe_ = -1;
  std::filesystem::path pictures_path_;
  std::vector<uint8_t> rgb_;
};

}  // namespace capture
