// How a run that ran out of memory says so: "out of memory", with the limit the process runs
// under (ulimit -v) when there is one. Header only: the video module, which links nothing of
// the recorder's, says it the same way.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>

namespace karvellon {

// The limit of the process's address space in bytes, 0 for none.
inline uint64_t AddressSpaceLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

inline bool LimitedAddressSpace() {
  return AddressSpaceLimit() != 0;
}

inline std::string OutOfMemory() {
  const uint64_t limit = AddressSpaceLimit();
  if (limit == 0) return "out of memory";
  return "out of memory (ulimit -v allows " + std::to_string(limit >> 20) + " MiB)";
}

}  // namespace karvellon
