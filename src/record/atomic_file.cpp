#include "record/atomic_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "record/shown_text.hpp"

namespace karvellon {

namespace {

constexpr size_t kBufferSize = 64 * 1024;

// The temporary files not yet renamed into place, for the signal handler. Fixed storage and
// lock-free slots: the handler may only load pointers and call unlink. Room for a shot of every
// step of a very long run.
constexpr int kSlots = 1 << 16;
static_assert(std::atomic<const char*>::is_always_lock_free);
std::array<std::atomic<const char*>, kSlots> temporaries{};
std::atomic<int> nextFree{0};  // where the search for a free slot starts

int Register(const char* name) {
  const int start = nextFree.load();
  for (int n = 0; n < kSlots; ++n) {
    const int i = (start + n) % kSlots;
    const char* expected = nullptr;
    if (temporaries[i].compare_exchange_strong(expected, name)) {
      nextFree.store((i + 1) % kSlots);
      return i;
    }
  }
  return -1;
}

void Unregister(int& slot) {
  if (slot >= 0) temporaries[slot].store(nullptr);
  slot = -1;
}

// The signals that end the process early; RemoveTemporaryFilesOnSignals handles those not
// ignored from the start.
constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
std::atomic<bool> handlersInstalled{false};

// What a handled signal does now. Running: it removes the temporary files and ends the process.
// Committing: the outputs are being renamed into place and it changes nothing (the thread that
// renames blocks the signals; this is for a library's thread that does not). Ending: a signal is
// ending the process already.
enum SignalState : int { kRunning, kCommitting, kEnding };
std::atomic<int> signalState{kRunning};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void RemoveTemporariesAndDie(int signal) {
  int expected = kRunning;
  if (!signalState.compare_exchange_strong(expected, kEnding)) return;
  const int saved = errno;
  for (std::atomic<const char*>& slot : temporaries)
    if (const char* name = slot.load()) ::unlink(name);
  // Die of the same signal, so that the parent sees what happened.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}

std::string Reason(const std::string& path, int error) {
  return ShownName(path) + ": " + std::strerror(error);
}

struct Parts {
  std::string folder;  // "." when the path has none
  std::string name;    // empty when the path ends in '/'
};

Parts Split(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A name nobody else picks: the random part is fresh for every file and every process.
std::string RandomSuffix() {
  static std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(::getpid()),
                       static_cast<unsigned>(std::time(nullptr))};
    return std::mt19937_64(seed);
  }();
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(8, ' ');
  for (char& c : suffix) c = kLetters[generator() % kLetters.size()];
  return suffix;
}

// As many links as the system follows in one path.
constexpr int kMostLinks = 40;

// Where writing to `path` puts the bytes, as any other writer's open would: for a symbolic link
// to a plain file, that file (it is replaced, the link stays); for a dangling link, the name at
// the end of its chain (the file is made there); otherwise the path itself. Returns ELOOP for a
// loop of links (or a chain too long to follow), else 0; other faults are left to the open.
int FollowLinks(const std::string& path, std::string& target) {
  target = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    struct stat link {};
    if (S_ISREG(info.st_mode) && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      std::array<char, PATH_MAX> resolved{};
      if (::realpath(path.c_str(), resolved.data()) != nullptr) target = resolved.data();
    }
    return 0;
  }
  if (errno == ELOOP) return ELOOP;
  if (errno != ENOENT) return 0;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat link {};
    if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return 0;
    std::array<char, PATH_MAX> next{};
    const ssize_t size = ::readlink(target.c_str(), next.data(), next.size() - 1);
    if (size <= 0) return 0;
    const std::string_view to(next.data(), static_cast<size_t>(size));
    // A relative link is read from the folder the link is in.
    target = to.starts_with('/') ? std::string(to) : Split(target).folder + "/" + std::string(to);
  }
  return ELOOP;
}

// Makes the names renamed into the folders last too; a folder that cannot be synced loses
// nothing already written.
void SyncFolders(const std::set<std::string>& folders) {
  for (const std::string& name : folders) {
    const int folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
}

}  // namespace

AtomicFile::~AtomicFile() {
  Discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept {
  *this = std::move(other);
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this == &other) return *this;
  Discard();
  path_ = std::move(other.path_);
  target_ = std::move(other.target_);
  temporary_ = std::move(other.temporary_);
  slot_ = std::exchange(other.slot_, -1);
  fd_ = std::exchange(other.fd_, -1);
  direct_ = other.direct_;
  committed_ = other.committed_;
  buffer_ = std::move(other.buffer_);
  error_ = std::move(other.error_);
  return *this;
}

std::string AtomicFile::Open(const std::string& path) {
  Discard();
  path_ = path;
  temporary_.reset();
  committed_ = false;
  direct_ = false;
  error_.clear();
  buffer_.clear();
  if (path.empty()) return error_ = Reason("''", ENOENT);
  if (const int error = FollowLinks(path, target_); error != 0) return error_ = Reason(path, error);

  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return error_ = Reason(path, EISDIR);
  if (exists && !S_ISREG(existing.st_mode)) {
    direct_ = true;
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return error_ = Reason(path, errno);
    return {};
  }
  // A file its owner made read-only stays as it is, as it would for a plain write.
  if (exists && ::access(target_.c_str(), W_OK) != 0) return error_ = Reason(path, errno);
  const Parts parts = Split(target_);
  if (parts.name.empty()) return error_ = Reason(path, EISDIR);

  // Replacing a file keeps its permissions, as writing over it would; a new one gets the
  // umask's (and a default ACL's) from the kernel.
  const mode_t mode = exists ? (existing.st_mode & 0777) : 0666;
  const std::string stem = parts.folder + "/." + parts.name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + RandomSuffix() + ".tmp";
    temporary_ = std::make_unique<char[]>(name.size() + 1);
    std::memcpy(temporary_.get(), name.c_str(), name.size() + 1);
    // Listed before it exists, so that no signal can come between its making and its listing.
    slot_ = Register(temporary_.get());
    if (slot_ < 0) {
      temporary_.reset();
      return error_ = ShownName(path) + ": too many output files at once";
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
      const int error = errno;
      Unregister(slot_);
      temporary_.reset();
      if (error == EEXIST) continue;
      return error_ = Reason(path, error);
    }
    fd_ = fd;
    // Replacing a file keeps its owner and group where the process may give them (root may,
    // for another user's file; a user may keep a group of theirs). Before the mode: a change of
    // owner may clear mode bits.
    if (exists && ::fchown(fd_, existing.st_uid, existing.st_gid) != 0 &&
        ::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // Neither may be given: the new file is this user's, with the old file's mode.
    }
    if (exists && ::fchmod(fd_, mode) != 0) {
      Fail(errno);
      Discard();
      return error_;
    }
    buffer_.reserve(kBufferSize);
    return {};
  }
  return error_ = Reason(path, EEXIST);
}

void AtomicFile::Fail(int error) {
  if (error_.empty()) error_ = Reason(path_, error);
}

void AtomicFile::Fail(std::string_view reason) {
  if (error_.empty()) error_ = ShownName(path_) + ": " + std::string(reason);
}

void AtomicFile::WriteOut(const uint8_t* data, size_t size) {
  while (size > 0 && error_.empty()) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
      return;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void AtomicFile::Flush() {
  if (fd_ < 0 || buffer_.empty()) return;
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void AtomicFile::Write(std::span<const uint8_t> bytes) {
  if (fd_ < 0 || !error_.empty()) return;
  if (buffer_.size() + bytes.size() > kBufferSize) {
    Flush();
    if (bytes.size() >= kBufferSize) {
      WriteOut(bytes.data(), bytes.size());
      return;
    }
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void AtomicFile::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

int AtomicFile::Descriptor() {
  Flush();
  return fd_;
}

std::string AtomicFile::Close() {
  if (fd_ < 0) return error_;
  Flush();
  // A disk that fills or fails may tell only now.
  if (!direct_ && error_.empty() && ::fsync(fd_) != 0) Fail(errno);
  if (::close(fd_) != 0 && errno != EINTR) Fail(errno);
  fd_ = -1;
  // A closed file holds no memory: a run may keep thousands of them until their commit.
  buffer_ = std::vector<uint8_t>();
  if (!error_.empty()) Release();
  return error_;
}

std::string AtomicFile::Rename() {
  if (committed_) return {};
  if (Close(); !error_.empty()) return error_;
  if (!direct_) {
    if (!temporary_) return error_.empty() ? error_ = Reason(path_, EBADF) : error_;
    if (::rename(temporary_.get(), target_.c_str()) != 0) {
      Fail(errno);
      Release();
      return error_;
    }
  }
  committed_ = true;
  Unregister(slot_);
  return {};
}

std::string AtomicFile::Commit() {
  const bool renamed = !committed_ && !direct_;
  if (std::string error = Rename(); !error.empty()) return error;
  if (renamed) SyncFolders({Split(target_).folder});
  return {};
}

std::vector<std::string> AtomicFile::CommitAll(std::span<AtomicFile* const> files) {
  std::vector<std::string> errors;
  std::set<std::string> folders;
  for (AtomicFile* file : files) {
    if (file->committed_ || file->path_.empty()) continue;
    if (std::string error = file->Rename(); !error.empty()) {
      errors.push_back(std::move(error));
    } else if (!file->direct_) {
      folders.insert(Split(file->target_).folder);
    }
  }
  SyncFolders(folders);
  return errors;
}

void AtomicFile::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (temporary_ && !committed_) ::unlink(temporary_.get());
  Unregister(slot_);
  temporary_.reset();
}

void AtomicFile::Discard() {
  if (committed_) return;
  Release();
}

std::string AtomicFile::TemporaryPath() const {
  return temporary_ ? std::string(temporary_.get()) : std::string();
}

void RemoveTemporaryFilesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (const int signal : kHandledSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kHandledSignals) {
    // What the parent made us ignore (nohup's SIGHUP, a shell's trap '' INT) stays ignored.
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  // A write past the file-size limit then fails with EFBIG and is told like any failed write.
  ::signal(SIGXFSZ, SIG_IGN);
  handlersInstalled.store(true);
}

void HoldSignalsUntilExit() {
  if (!handlersInstalled.load()) return;
  sigset_t held;
  sigemptyset(&held);
  for (const int signal : kHandledSignals) sigaddset(&held, signal);
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
  int expected = kRunning;
  if (signalState.compare_exchange_strong(expected, kCommitting) || expected == kCommitting) return;
  // A signal that came on another thread just before is ending the process: nothing goes in
  // place, as for any signal before the commit.
  for (;;) ::pause();
}

std::string CheckOutputPath(const std::string& path) {
  if (path.empty()) return Reason("''", ENOENT);
  std::string target;
  if (const int error = FollowLinks(path, target); error != 0) return Reason(path, error);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return Reason(path, EISDIR);
    if (::access(target.c_str(), W_OK) != 0) return Reason(path, errno);
    if (!S_ISREG(info.st_mode)) return {};
  }
  const Parts parts = Split(target);
  if (parts.name.empty()) return Reason(path, EISDIR);
  if (::stat(parts.folder.c_str(), &info) != 0) return Reason(path, errno);
  if (!S_ISDIR(info.st_mode)) return Reason(path, ENOTDIR);
  if (::access(parts.folder.c_str(), W_OK | X_OK) != 0) return Reason(path, errno);
  return {};
}

namespace {

struct FileIdentity {
  std::string name;  // the real folder and the name in it
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
};

FileIdentity Identify(const std::string& output) {
  FileIdentity id;
  // A link is known by the file it writes, also when that file is still to be made.
  std::string path;
  FollowLinks(output, path);
  const Parts parts = Split(path);
  std::array<char, PATH_MAX> folder{};
  id.name =
      (::realpath(parts.folder.c_str(), folder.data()) != nullptr ? folder.data() : parts.folder) +
      "/" + parts.name;
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    id.exists = true;
    id.device = info.st_dev;
    id.inode = info.st_ino;
  }
  return id;
}

}  // namespace

std::string SameFileError(std::span<const NamedOutput> outputs) {
  std::map<std::string, size_t> byName;
  std::map<std::pair<dev_t, ino_t>, size_t> byInode;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const FileIdentity id = Identify(outputs[i].path);
    auto [named, newName] = byName.emplace(id.name, i);
    size_t earlier = named->second;
    bool same = !newName;
    if (!same && id.exists) {
      auto [inode, newInode] = byInode.emplace(std::pair(id.device, id.inode), i);
      same = !newInode;
      earlier = inode->second;
    }
    if (same)
      return outputs[i].option + ShownName(outputs[i].path) + " names the same file as " +
             outputs[earlier].option + ShownName(outputs[earlier].path);
  }
  return {};
}

}  // namespace karvellon
