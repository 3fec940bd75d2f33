// Output files written whole or not at all: the bytes go to a temporary file beside the target,
// which replaces the target only once every write, the sync and the close have succeeded. A
// failure, or a signal that ends the process while RemoveTemporaryFilesOnSignals is in force,
// removes the temporary file and leaves an older file of the target's name as it was. A target that
// exists and is not a plain file (a terminal, /dev/null, a pipe) is written directly: nothing can
// be renamed over it. A symbolic link is written through, as by any other writer: the file it
// leads to is replaced (or made, for a dangling link) and the link stays; a loop of links is
// refused. Also the checks run on output names before a program starts its work.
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
  // (those of the file it replaces, else 0666 less the umask), and the owner and group of the
  // file it replaces where the process may give them. Returns "PATH: reason" or "".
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
  // removed by a signal) until Commit, and holds no buffer any more. Returns the error, if any;
  // on an error the temporary file is gone.
  std::string Close();
  // Close, then the rename into place. Returns the error, if any; on an error the temporary
  // file is gone and the target untouched.
  std::string Commit();
  // Removes the temporary file; nothing after Commit.
  void Discard();

  // Commits each file that was opened (closing those still open), one after another, and syncs
  // each folder once after the last rename. Returns the errors, in the files' order.
  static std::vector<std::string> CommitAll(std::span<AtomicFile* const> files);

  const std::string& Path() const { return path_; }
  // Empty when the target is written directly. A library that opens its files by name may
  // write here; Commit then puts what it wrote in place.
  std::string TemporaryPath() const;

 private:
  void WriteOut(const uint8_t* data, size_t size);
  // Close and the rename, without syncing the folder.
  std::string Rename();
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
// yet renamed into place, then end the process as the signal would have; a signal that is
// ignored at the call (nohup, a shell's trap) stays ignored. Also ignores SIGXFSZ, so that a
// write past the file-size limit fails with EFBIG like any other failed write.
void RemoveTemporaryFilesOnSignals();

// For a program whose outputs go into place together: called just before the first rename, it
// holds the signals above until the process ends, which drops them. So no signal splits the
// renames: a run signalled before this puts no output in place and ends as the signal ends it;
// after this, every output goes in place and the run ends with its own status. Does nothing
// where RemoveTemporaryFilesOnSignals was not called.
void HoldSignalsUntilExit();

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
