// Giving back memory that only holds zeros. An encoder may clear a buffer sized for the worst
// frame when it starts and then use a few pages of it; the cleared pages count as resident all
// the same. A private anonymous page that holds only zeros can be returned to the system: when
// next touched it is a fresh page of zeros again, so nothing but the resident size changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace karvellon {

struct AddressRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;  // one past the last byte
  bool operator==(const AddressRange&) const = default;
};

// The process's private anonymous writable mappings that bear no name (not the stack or the
// heap that brk grows), from /proc/self/maps, in address order.
std::vector<AddressRange> AnonymousMappings();

// The parts of `now` that none of `before` covers, in address order (both in address order).
std::vector<AddressRange> Uncovered(std::span<const AddressRange> now,
                                    std::span<const AddressRange> before);

// Returns the resident pages that hold only zeros within `ranges` (which must be private
// anonymous memory: a file's page would come back as the file's bytes) to the system, and
// gives their total size. Does nothing (0) while the process runs more than one thread: another
// thread could write to a page between its check and its release, and that write would be lost.
size_t ReleaseZeroPages(std::span<const AddressRange> ranges);

}  // namespace karvellon
