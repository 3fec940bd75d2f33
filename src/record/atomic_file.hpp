// Output files written whole or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once every write, the sync and the close have succeeded. A
// failure, or a signal that ends the process while RemoveTemporaryFilesOnSignals is in force,
// removes the temporary file and leaves an older file of the target's name as it was. A target that
// exists and is not a plain file (a terminal, /dev/null, a pipe) is written directly: nothing can
// be renamed over it. Also the checks run on output names before a program starts its work.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace karvellon {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&& other) noexcept;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file for `path`, with the permissions a plain create would give
  // (those of the file it replaces, else 0666 less the umask). Returns "PATH: reason" or "".
  std::string Open(const std::string& path);
  bool IsOpen() const { return fd_ >= 0; }

  // Buffered writes. The first failure is kept and every later write does nothing, so a
  // caller may check once, at the end.
  void Write(std::span<const uint8_t> bytes);
  void Write(std::string_view text);

  // For libraries that seek: the descriptor, with the buffer written out first. Whatever
  // fails on it is reported through Fail (an errno value).
  int Descriptor();
  void Fail(int error);
  void Fail(std::string_view reason);

  // "PATH: reason" for the first failure, or "".
  const std::string& Error() const { return error_; }

  // Writes out the buffer, syncs and closes; the file keeps its temporary name (and is still
  // removed by a signal) until Commit. Returns the error, if any; on an error the temporary
  // file is gone.
  std::string Close();
  // Close, then the rename into place. Returns the error, if any; on an error the temporary
  // file is gone and the target untouched.
  std::string Commit();
  // Removes the temporary file; nothing after Commit.
  void Discard();

  const std::string& Path() const { return path_; }
  // Empty when the target is written directly. A library that opens its files by name may
  // write here; Commit then puts what it wrote in place.
  std::string TemporaryPath() const;

 private:
  void WriteOut(const uint8_t* data, size_t size);
  void Flush();
  void Release();

  std::string path_;    // where the file ends up
  std::string target_;  // what is renamed over: path_, or the file a symlink points to
  std::unique_ptr<char[]> temporary_;  // stable storage: the signal handler reads it
  int slot_ = -1;                      // its place in the signal handler's list
  int fd_ = -1;
  bool direct_ = false;
  bool committed_ = false;
  std::vector<uint8_t> buffer_;
  std::string error_;
};

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE that remove every temporary file not
// yet renamed into place, then end the process as the signal would have.
void RemoveTemporaryFilesOnSignals();

// Preflight: why `path` cannot be an output ("PATH: reason": its folder is missing, not a
// folder or not writable, or the path is a folder), or "" when it looks writable.
std::string CheckOutputPath(const std::string& path);

// One output of a program, for telling whether two of them name the same file.
struct NamedOutput {
  std::string option;  // "--gif ", "--shot exit=": put before the path in the message
  std::string path;
};

// "--trace ./o names the same file as --gif o" for the first two outputs that would write the
// same file (by folder and name, after "." and ".." and symbolic links, and by device and inode
// when the file exists), or "".
std::string SameFileError(std::span<const NamedOutput> outputs);

}  // namespace karvellon
