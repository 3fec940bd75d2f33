/*
 * Hands a long fill to the scanner of the level the caller passes, or to the scalar one by
 * default.
 */
#include "machine/surface_scan.hpp"

namespace karvellon {

namespace {
#if defined(KARVELLON_X86_LEVELS)
// Holds the AVX2 code apart, so that FillWide itself still runs on processors without it.
__attribute__((target("avx2"))) void FillWideAvx2(uint8_t* p, size_t n, uint8_t value) {
  Avx2Scan::Fill(p, n, value);
}
#endif
}  // namespace

void FillWide(SimdLevel level, uint8_t* p, size_t n, uint8_t value) {
  switch (level) {
#if defined(KARVELLON_X86_LEVELS)
    case SimdLevel::kAvx2:
      FillWideAvx2(p, n, value);
      return;
    case SimdLevel::kSse2:
      Sse2Scan::Fill(p, n, value);
      return;
#endif
    default:
      ScalarScan::Fill(p, n, value);
  }
}

}  // namespace karvellon
