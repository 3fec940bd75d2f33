/*
 * Finds anonymous memory in the process's own map and hands its zero-filled resident pages back to
 * the system. A caller can take AnonymousMappings before and after some step, pass both lists to
 * Uncovered to get what the step added, and give the result to ReleaseZeroPages. That checks the
 * thread count and each range's alignment, then ReleaseIn asks which pages are resident, tests
 * those for zeros and drops them in runs. No state is kept between calls.
 */
#include "record/video/zero_pages.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace karvellon {

namespace {

// A file that cannot be opened gives an empty text, which AnonymousMappings turns into an empty
// list.
std::string ReadAll(const char* path) {
  std::string text;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) break;
    text.append(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

int ThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return -1;  // unknown: as good as many
  int count = 0;
  while (const dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(tasks);
  return count;
}

// Reads memory that may lie in a sanitizer's poisoned zones (an allocator's headers and
// margins): the bytes are only compared with zero, never used. `bytes` is a multiple of 128.
__attribute__((no_sanitize("address"))) bool OnlyZeros(uintptr_t at, size_t bytes) {
  using Block = uint64_t __attribute__((vector_size(16)));
  const auto* block = reinterpret_cast<const Block*>(at);
  for (size_t i = 0; i < bytes / sizeof(Block); i += 8) {
    // One round folds eight 16-byte blocks, 128 bytes, into a single test, so a 4096-byte page
    // takes 32 rounds.
    const Block any = block[i] | block[i + 1] | block[i + 2] | block[i + 3] | block[i + 4] |
                      block[i + 5] | block[i + 6] | block[i + 7];
    if ((any[0] | any[1]) != 0) return false;
  }
  return true;
}

// Nothing here writes to memory outside this frame between a page's check and its release:
// the residency flags and the run lie on the stack, which is not among the ranges.
__attribute__((no_sanitize("address"))) size_t ReleaseIn(AddressRange range, size_t page) {
  constexpr size_t kChunkPages = 1024;
  std::array<unsigned char, kChunkPages> resident{};
  size_t released = 0;
  for (uintptr_t chunk = range.begin; chunk < range.end; chunk += kChunkPages * page) {
    const size_t pages = std::min<size_t>(kChunkPages, (range.end - chunk) / page);
    // A chunk whose residency cannot be told, for instance because part of it is no longer mapped,
    // is passed over and the next one tried.
    if (::mincore(reinterpret_cast<void*>(chunk), pages * page, resident.data()) != 0) continue;
    uintptr_t run = 0;  // the first zero page of the current run, 0 when none
    // The extra round at i == pages counts as not zero, which closes a run reaching the chunk's
    // end.
    for (size_t i = 0; i <= pages; ++i) {
      const uintptr_t at = chunk + i * page;
      // Residency is tested first, because reading an absent page could bring it in.
      const bool zero = i < pages && (resident[i] & 1) != 0 && OnlyZeros(at, page);
      if (zero && run == 0) run = at;
      if (!zero && run != 0) {
        // With zero pages 3 to 5 and data in page 6, the call comes at i = 6 and covers three
        // pages.
        if (::madvise(reinterpret_cast<void*>(run), at - run, MADV_DONTNEED) == 0)
          released += at - run;
        run = 0;
      }
    }
  }
  return released;
}

}  // namespace

std::vector<AddressRange> AnonymousMappings() {
  std::vector<AddressRange> ranges;
  const std::string maps = ReadAll("/proc/self/maps");
  size_t at = 0;
  while (at < maps.size()) {
    size_t end = maps.find('\n', at);
    if (end == std::string::npos) end = maps.size();
    const std::string line = maps.substr(at, end - at);
    at = end + 1;
    uintptr_t begin = 0;
    uintptr_t last = 0;
    char permissions[5] = {};
    unsigned long long offset = 0;
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    int nameAt = 0;
    // %n is not counted among the seven conversions; it stores where the name would begin.
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %llx %x:%x %llu %n", &begin, &last,
                    permissions, &offset, &major, &minor, &inode, &nameAt) < 7)
      continue;
    const bool named =
        line.find_first_not_of(' ', static_cast<size_t>(nameAt)) != std::string::npos;
    if (std::string(permissions) == "rw-p" && inode == 0 && major == 0 && minor == 0 && !named)
      ranges.push_back({begin, last});
  }
  return ranges;
}

std::vector<AddressRange> Uncovered(std::span<const AddressRange> now,
                                    std::span<const AddressRange> before) {
  std::vector<AddressRange> parts;
  size_t b = 0;
  for (AddressRange range : now) {
    uintptr_t from = range.begin;
    while (b < before.size() && before[b].end <= from) ++b;
    // k walks ahead while b stays, since one earlier range may reach into the next of `now` too.
    // For 10-50 against 20-30 and 40-60 this yields 10-20 and 30-40.
    for (size_t k = b; k < before.size() && before[k].begin < range.end; ++k) {
      if (before[k].begin > from) parts.push_back({from, before[k].begin});
      from = std::max(from, before[k].end);
    }
    if (from < range.end) parts.push_back({from, range.end});
  }
  return parts;
}

size_t ReleaseZeroPages(std::span<const AddressRange> ranges) {
  // An unknown count, -1, also stops here.
  if (ThreadCount() != 1) return 0;
  const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  size_t released = 0;
  for (const AddressRange range : ranges) {
    if (range.begin % page != 0 || range.end % page != 0 || range.end <= range.begin) continue;
    released += ReleaseIn(range, page);
  }
  return released;
}

}  // namespace karvellon
