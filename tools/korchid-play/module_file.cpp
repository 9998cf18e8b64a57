#include "tools/korchid-play/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "music/module_check.h"

namespace {

// One byte more than a module can have, so that an over-long file is seen as such.
constexpr size_t kReadLimit = 65536;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

LoadedModule LoadModuleFile(const std::string& path) {
  LoadedModule result;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    result.status = 1;
    result.error = path + ": " + std::strerror(errno);  // NOLINT(concurrency-mt-unsafe)
    return result;
  }
  result.bytes.resize(kReadLimit);
  const size_t size = std::fread(result.bytes.data(), 1, kReadLimit, file.get());
  if (std::ferror(file.get())) {
    result.status = 1;
    result.error = path + ": read error";
    return result;
  }
  result.bytes.resize(size);

  const ModuleVerdict verdict = CheckModule(result.bytes.data(), result.bytes.size());
  if (!verdict.ok) {
    result.status = 2;
    result.error =
        path + ": refused at offset " + std::to_string(verdict.offset) + ": " + verdict.limit;
  }
  return result;
}
