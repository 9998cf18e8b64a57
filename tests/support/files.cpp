/*
 * Gives the tests their file handling: a temporary folder made unique by mkdtemp and deleted with
 * all its contents on destruction, whole-file reads and writes in binary mode, and a search for a
 * named file of at least a given size. ScratchFolder's path is fixed at construction and used by
 * every other member. WaitForFile walks the whole tree under the folder on each turn, every 10 ms,
 * for up to 6000 turns.
 */
#include "tests/support/files.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace test_support {
namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "korchid-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, which is why the string's own buffer is passed.
  // On failure the process aborts.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload keeps remove_all from throwing out of the destructor; a failed removal
  // is dropped.
  fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchFolder::Files() const {
  std::set<std::string> names;
  // Only entries directly in the folder are listed, by name without the folder.
  for (const auto& entry : fs::directory_iterator(path_)) names.insert(entry.path().filename());
  return names;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool WaitForFile(const fs::path& folder, const std::string& part, uintmax_t bytes) {
  // 6000 turns of 10 ms make the one-minute limit. An entry whose size cannot be read (gone set)
  // does not count, even if the name matches.
  for (int i = 0; i < 6000; ++i) {
    // Files and folders may come and go during the walk: each error ends it for this turn.
    std::error_code changed;
    for (fs::recursive_directory_iterator entry(folder, changed), end; !changed && entry != end;
         entry.increment(changed)) {
      std::error_code gone;
      if (entry->path().filename().string().find(part) != std::string::npos &&
          fs::file_size(entry->path(), gone) >= bytes && !gone) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace test_support
