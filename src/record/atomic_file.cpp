#include "record/atomic_file.hpp"

#include <fcntl.h>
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
#include <utility>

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

extern "C" void RemoveTemporariesAndDie(int signal) {
  const int saved = errno;
  for (std::atomic<const char*>& slot : temporaries)
    if (const char* name = slot.load()) ::unlink(name);
  // Die of the same signal, so that the parent sees what happened.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = saved;
}

std::string Reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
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

// Where a path really points when it is a symbolic link to a plain file; the path otherwise.
std::string ResolveLink(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::array<char, PATH_MAX> resolved{};
  if (::realpath(path.c_str(), resolved.data()) == nullptr) return path;
  return resolved.data();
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
  target_ = ResolveLink(path);
  temporary_.reset();
  committed_ = false;
  direct_ = false;
  error_.clear();
  buffer_.clear();
  if (path.empty()) return error_ = Reason("''", ENOENT);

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
      return error_ = path + ": too many output files at once";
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
  if (error_.empty()) error_ = path_ + ": " + std::string(reason);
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
  if (!error_.empty()) Release();
  return error_;
}

std::string AtomicFile::Commit() {
  if (committed_) return {};
  if (Close(); !error_.empty()) return error_;
  if (!direct_) {
    if (!temporary_) return error_.empty() ? error_ = Reason(path_, EBADF) : error_;
    if (::rename(temporary_.get(), target_.c_str()) != 0) {
      Fail(errno);
      Release();
      return error_;
    }
    // Make the new name last too; a folder that cannot be synced loses nothing already written.
    const int folder = ::open(Split(target_).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
      ::fsync(folder);
      ::close(folder);
    }
  }
  committed_ = true;
  Unregister(slot_);
  return {};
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
  // SIGPIPE too: an output written straight into a pipe whose reader has gone.
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (const int signal : kSignals) sigaddset(&action.sa_mask, signal);
  for (const int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

std::string CheckOutputPath(const std::string& path) {
  if (path.empty()) return Reason("''", ENOENT);
  const std::string target = ResolveLink(path);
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

FileIdentity Identify(const std::string& path) {
  FileIdentity id;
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
      return outputs[i].option + outputs[i].path + " names the same file as " +
             outputs[earlier].option + outputs[earlier].path;
  }
  return {};
}

}  // namespace karvellon
