// Where opl2-render reads its register stream from, twice (once to check it and count its
// samples, once to render it) without holding it in memory: a regular file is read from
// its descriptor in small blocks and rewound; a pipe or a device, which cannot be read
// twice, is kept in memory up to the size limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace opl2_render {

class StreamSource {
 public:
  // Opens the file, or the standard input for "-"; fails with the message in error() and
  // too_large() for a file over `limit_bytes`.
  StreamSource(const std::string& path, size_t limit_bytes);
  ~StreamSource();
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  const std::string& error() const { return error_; }
  bool too_large() const { return too_large_; }
  // The stream from its start, again at each call.
  std::istream& Start();

 private:
  class Buffer : public std::streambuf {
   public:
    virtual void Rewind() = 0;
  };
  class Blocks : public Buffer {
   public:
    Blocks(int fd, int64_t start) : fd_(fd), start_(start) {}
    void Rewind() override;

   protected:
    int_type underflow() override;

   private:
    int fd_;
    int64_t start_;
    std::vector<char> block_;
  };
  class Memory : public Buffer {
   public:
    explicit Memory(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    void Rewind() override;

   private:
    std::vector<uint8_t> bytes_;
  };

  int fd_ = -1;
  bool own_fd_ = false;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::istream> stream_;
  std::string error_;
  bool too_large_ = false;
};

}  // namespace opl2_render
