/*
 * Reads a shared object into memory, checks its ELF headers against the bytes actually held, and
 * looks in it for one note. ReadModuleFile drives it: ReadWhole fills a buffer, then the
 * identification, the file header, the segment table and the section table are checked in that
 * order, since each check makes the next reads possible. Read copies structures out without
 * checking bounds, so Within has to approve a range first. A failed check returns at once with the
 * reason in the result's error; a missing note is no error and just leaves hasNote false.
 */
#include "record/module_file.hpp"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <span>
#include <vector>

namespace karvellon {

namespace {

using Header = ElfW(Ehdr);
using Segment = ElfW(Phdr);
using Section = ElfW(Shdr);
using NoteHeader = ElfW(Nhdr);

// Far more than any module of ours; a larger file is not read into memory.
constexpr off_t kLargestModule = off_t{256} << 20;

constexpr unsigned char kOwnClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char kOwnByteOrder =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;

// Whether [offset, offset + size) lies within a file of `length` bytes, without overflow.
bool Within(uint64_t offset, uint64_t size, uint64_t length) {
  // The size is compared with what remains, because offset + size could wrap: offset 8 with size
  // UINT64_MAX would sum to 7 and seem to fit in 100 bytes, while here it is compared with 92 and
  // refused.
  return offset <= length && size <= length - offset;
}

// Where [offset, offset + size) ends, or the largest offset when that overflows.
uint64_t End(uint64_t offset, uint64_t size) {
  return size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
}

// Copies rather than casts, as an offset taken from the file need not be aligned for T. The caller
// must already know that sizeof(T) bytes lie at the offset.
template <typename T>
T Read(std::span<const uint8_t> bytes, uint64_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The notes in bytes [offset, offset + size), each padded to `align`: the description of the
// first of `owner` and `type`, when there is one.
bool FindNote(std::span<const uint8_t> bytes, uint64_t offset, uint64_t size, uint64_t align,
              std::string_view owner, uint32_t type, std::string& note) {
  align = align == 8 ? 8 : 4;
  const auto padded = [align](uint64_t n) { return (n + align - 1) / align * align; };
  uint64_t at = offset;
  const uint64_t end = offset + size;
  // Each turn moves at least one note header forward, so the walk ends even when both sizes are
  // zero. Padding after the last description may carry the position past the end, which Within
  // also refuses.
  while (Within(at, sizeof(NoteHeader), end)) {
    const auto header = Read<NoteHeader>(bytes, at);
    const uint64_t name = at + sizeof(NoteHeader);
    const uint64_t description = name + padded(header.n_namesz);
    // The description is checked at its bare size, so the last note may lack its final padding.
    if (!Within(name, padded(header.n_namesz), end) || !Within(description, header.n_descsz, end))
      return false;
    const std::string_view named(reinterpret_cast<const char*>(bytes.data() + name),
                                 header.n_namesz);
    // The size of a note's name counts its terminating NUL: an owner "GNU" matches a name size of
    // 4.
    if (header.n_type == type && named.size() == owner.size() + 1 && named.back() == '\0' &&
        named.substr(0, owner.size()) == owner) {
      std::string_view text(reinterpret_cast<const char*>(bytes.data() + description),
                            header.n_descsz);
      while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
      note.assign(text);
      return true;
    }
    at = description + padded(header.n_descsz);
  }
  return false;
}

// Reads the file whole, through read(2): a file cut short gives fewer bytes, never a fault.
std::string ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  std::string error;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a plain file";
  } else if (info.st_size > kLargestModule) {
    error = "too large for a module";
  } else {
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    // One read may return less than asked for, so it repeats until the size that fstat gave is
    // reached; a signal's interruption is retried.
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    // Drops the zero bytes that were never filled when the file shrank after fstat, so that the
    // length checked later is what was really read.
    bytes.resize(done);
  }
  ::close(fd);
  return error;
}

std::string CutShort(uint64_t length, uint64_t reach) {
  return "damaged: its headers describe " + std::to_string(reach) + " bytes, the file holds " +
         std::to_string(length);
}

}  // namespace

ModuleFile ReadModuleFile(const std::string& path, std::string_view owner, uint32_t type) {
  ModuleFile file;
  std::vector<uint8_t> data;
  if (file.error = ReadWhole(path, data); !file.error.empty()) return file;
  const std::span<const uint8_t> bytes(data);
  const uint64_t length = bytes.size();

  if (length < SELFMAG || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    file.error = "not a shared object";
    return file;
  }
  // Comes after the magic, so that a stub of a real module is called damaged and not foreign: with
  // a 64-byte header, 20 bytes starting with the magic give "describe 64 bytes, the file holds
  // 20".
  if (length < sizeof(Header)) {
    file.error = CutShort(length, sizeof(Header));
    return file;
  }
  const auto header = Read<Header>(bytes, 0);
  if (header.e_ident[EI_CLASS] != kOwnClass || header.e_ident[EI_DATA] != kOwnByteOrder) {
    file.error = "a shared object for another kind of machine";
    return file;
  }
  if (header.e_type != ET_DYN || header.e_phentsize != sizeof(Segment) || header.e_phnum == 0) {
    file.error = "not a shared object";
    return file;
  }
  const uint64_t segmentsSize = uint64_t{header.e_phnum} * sizeof(Segment);
  if (!Within(header.e_phoff, segmentsSize, length)) {
    file.error = CutShort(length, End(header.e_phoff, segmentsSize));
    return file;
  }

  // Every part the loader maps or reads must lie in the file.
  uint64_t reach = 0;
  for (uint16_t i = 0; i < header.e_phnum; ++i) {
    const auto segment = Read<Segment>(bytes, header.e_phoff + i * sizeof(Segment));
    if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC && segment.p_type != PT_NOTE &&
        segment.p_type != PT_INTERP)
      continue;
    // Keeps the farthest end among the parts that overrun, so the message names the largest
    // extent; zero afterwards means that all of them fit.
    if (!Within(segment.p_offset, segment.p_filesz, length))
      reach = std::max(reach, End(segment.p_offset, segment.p_filesz));
  }
  const bool hasSections = header.e_shoff != 0 && header.e_shnum != 0;
  if (hasSections && header.e_shentsize != sizeof(Section)) {
    file.error = "not a shared object";
    return file;
  }
  // The section table usually stands near the end of a file, so a cut can show here even when the
  // segments are complete.
  if (hasSections) {
    const uint64_t sectionsSize = uint64_t{header.e_shnum} * sizeof(Section);
    if (!Within(header.e_shoff, sectionsSize, length))
      reach = std::max(reach, End(header.e_shoff, sectionsSize));
  }
  if (reach > 0) {
    file.error = CutShort(length, reach);
    return file;
  }

  // The note, from the sections where there are any, else from the note segments.
  if (hasSections) {
    for (uint16_t i = 0; i < header.e_shnum && !file.hasNote; ++i) {
      const auto section = Read<Section>(bytes, header.e_shoff + i * sizeof(Section));
      if (section.sh_type != SHT_NOTE) continue;
      // The earlier pass checked the section table, not what the sections contain, so the range is
      // checked before FindNote reads it.
      if (!Within(section.sh_offset, section.sh_size, length)) {
        file.error = CutShort(length, End(section.sh_offset, section.sh_size));
        return file;
      }
      file.hasNote = FindNote(bytes, section.sh_offset, section.sh_size, section.sh_addralign,
                              owner, type, file.note);
    }
  } else {
    for (uint16_t i = 0; i < header.e_phnum && !file.hasNote; ++i) {
      const auto segment = Read<Segment>(bytes, header.e_phoff + i * sizeof(Segment));
      // Note segments were checked against the file's length in the first pass and need no second
      // check.
      if (segment.p_type == PT_NOTE)
        file.hasNote = FindNote(bytes, segment.p_offset, segment.p_filesz, segment.p_align, owner,
                                type, file.note);
    }
  }
  return file;
}

}  // namespace karvellon
