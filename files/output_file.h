// One way to write an output file, whatever the program and the format:
//  - a regular file (or a new one) is written beside its place under a temporary name,
//    .NAME.korchid-PID-SCOPE.part, with the old file's mode and owner, and renamed over it only
//    when all is written and flushed to the disk: until then the old file stays whole, and after a
//    failure nothing is left;
//  - a symbolic link is followed where the system would follow it: its target is what gets
//    written; a read-only file is refused unless replacing it is asked for;
//  - a device, a FIFO or a socket is written to directly (it stays what it is);
//  - "-" is the standard output, for the formats that can stream.
// Every write is checked; the first failure is kept and returned by every later call, so
// the program can stop at once. Temporaries go on a signal too (program/termination.h), and a
// later run removes those that a killed process left.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace files {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { Discard(); }

  // Each returns an empty string on success, else "NAME: reason".
  std::string Open(const std::string& name, bool stdout_allowed = false);
  std::string Write(const void* data, size_t size);
  // Rewrites bytes already written (a header whose sizes are known at the end); does
  // nothing where the output cannot seek (a pipe, a terminal).
  std::string Rewrite(uint64_t offset, const void* data, size_t size);
  // Flushes everything to the disk and gives the file its name.
  std::string Commit();
  // Writes out what is buffered and closes the temporary file without naming it yet (for
  // the many files of a run that get their names together, see OutputSet); Commit then
  // renames it. The caller makes it durable (SyncFolder).
  std::string Finish();
  // Removes the temporary file; a device or the standard output keeps what it got.
  void Discard();

  // The temporary file while open, for a helper program that writes the file itself;
  // empty when the output is written directly (a device, a FIFO, the standard output).
  const std::filesystem::path& temporary() const { return temporary_; }
  const std::string& name() const { return name_; }

 private:
  std::string Fail(const std::string& reason);
  std::string Flush();
  std::string Rename();

  std::string name_;              // as the user gave it
  std::filesystem::path target_;  // where it ends up, links followed
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool own_fd_ = false;  // not the standard output
  bool seekable_ = false;
  off_t base_ = 0;  // where the output began, on a standard output already written to
  int signal_slot_ = -1;
  std::string error_;
  std::vector<uint8_t> buffer_;
  bool finished_ = false;  // written and closed, waiting for its name
};

// Files that appear under their names together, when the whole run has succeeded: each is
// written and finished in turn (few descriptors open), and all are renamed at the end.
class OutputSet {
 public:
  // A new file, opened; its error is in *error.
  OutputFile& Add(const std::string& name, std::string* error);
  // Makes every file durable, then renames each; the first failure is returned.
  std::string CommitAll();
  // Removes every file not yet committed.
  void Discard();
  size_t size() const { return files_.size(); }

 private:
  std::vector<std::unique_ptr<OutputFile>> files_;
};

// Writes all of it to the descriptor, through short writes and interruptions; false with
// errno set when a write fails.
bool WriteAll(int fd, const uint8_t* data, size_t size);

// Flushes the file system that holds the folder to the disk.
void SyncFolder(const std::filesystem::path& folder);

// The name of the temporary file of a target: ".NAME.korchid-PID-SCOPE.part" beside it, where
// SCOPE tells the machine and PID namespace in which PID is this process; a later attempt,
// when that name is taken, ends in "-N.part". A NAME too long for the folder with all that
// is cut short in the temporary's name.
std::filesystem::path TemporaryNameFor(const std::filesystem::path& target, int attempt = 0);
// SCOPE: 8 hex digits; empty where /proc cannot tell (dead runs' temporaries then stay).
const std::string& TemporaryScope();

// Whether a read-only file is replaced (--force); by default it is refused.
void ReplaceReadOnlyFiles(bool replace);
inline constexpr const char* kForceHelp = "replace an output file even if it is read-only";

// A path with its symbolic links followed as far as they lead (the last one may point to a
// file that does not exist yet). A link that the system would not follow either is refused:
// another user's link in a sticky folder that all may write (/tmp), unless that user owns
// the folder. Empty, with the reason in *error, for such a link or a loop of links.
std::filesystem::path FollowLinks(const std::filesystem::path& path, std::string* error);

// The files and outputs of one run, checked against each other before any work.
class RunFiles {
 public:
  void AddInput(const std::string& what, const std::string& path);
  void AddOutput(const std::string& what, const std::string& path);
  // An output that is one of the inputs, or two outputs of the same file: the message,
  // else an empty string.
  std::string Clash() const;

 private:
  struct Named {
    std::string what, path;
  };
  std::vector<Named> inputs_, outputs_;
};

// Removes the temporaries that processes no longer alive left in the folder: only regular
// files of this user, left by a process of this machine and PID namespace that has ended,
// untouched for some minutes.
void RemoveDeadTemporaries(const std::filesystem::path& folder);

}  // namespace files
