/*
 * Checks, on real mappings, that pages holding nothing but zeros go back to the kernel while their
 * contents still read the same. The cases build small runs of pages in known states, pass their
 * address ranges to ReleaseZeroPages, then ask the kernel which pages are still resident. The
 * mapping test runs the whole path: list anonymous memory before and after an allocation, subtract
 * the two lists, and release only what is new. The range subtraction is also checked alone, on
 * plain numbers.
 */
#include "record/video/zero_pages.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace karvellon {
namespace {

const size_t kPage = static_cast<size_t>(::sysconf(_SC_PAGESIZE));

// Pages of private anonymous memory, each as the case leaves it: 'n' never touched, '0' written
// with zeros, 'x' holding a byte other than zero at `where`.
struct Pages {
  std::string kinds;
  // Offset within a page, used for the 'x' pages alone.
  size_t where;
  // Stays null when the mapping fails, so each test asserts on it before using the pages.
  uint8_t* data = nullptr;

  Pages(std::string k, size_t at) : kinds(std::move(k)), where(at) {
    void* p = ::mmap(nullptr, Size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    data = static_cast<uint8_t*>(p);
    // One page at a time, never a huge page that touching one page would fill.
    ::madvise(data, Size(), MADV_NOHUGEPAGE);
    for (size_t i = 0; i < kinds.size(); ++i) {
      // Writing zeros faults the page in, so a '0' page is resident although it reads the same as
      // an 'n' page.
      if (kinds[i] == '0') std::memset(Page(i), 0, kPage);
      if (kinds[i] == 'x') Page(i)[where] = 0x5a;
    }
  }
  ~Pages() {
    if (data != nullptr) ::munmap(data, Size());
  }
  size_t Size() const { return kinds.size() * kPage; }
  uint8_t* Page(size_t i) const { return data + i * kPage; }
  AddressRange Range() const {
    // The end is exclusive: the first address after the last page.
    return {reinterpret_cast<uintptr_t>(data), reinterpret_cast<uintptr_t>(data) + Size()};
  }
  // One character a page, 'r' for resident and '-' for not, from the lowest bit of each mincore
  // flag.
  std::string Resident() const {
    std::vector<unsigned char> flags(kinds.size());
    if (::mincore(data, Size(), flags.data()) != 0) return "mincore failed";
    std::string out;
    for (unsigned char f : flags) out += (f & 1) != 0 ? 'r' : '-';
    return out;
  }
  bool OnlyZerosIn(size_t i) const {
    for (size_t b = 0; b < kPage; ++b)
      if (Page(i)[b] != 0) return false;
    return true;
  }
};

// Untouched pages count for nothing in the result: "n0x0n" has four pages of zeros, but just the
// two written ones are given back.
TEST(ReleaseZeroPages, GivesBackThePagesOfZerosAndKeepsTheRest) {
  const struct {
    const char* kinds;
    size_t where;          // of the byte that is not zero
    const char* resident;  // afterwards
    size_t releasedPages;
  } cases[] = {
      {"0000", 0, "----", 4},        {"xxxx", 0, "rrrr", 0},   {"n0x0n", 0, "--r--", 2},
      {"00x00x", 4095, "--r--r", 4},  // the last byte of a page counts too
      {"x0000x", 2048, "r----r", 4}, {"0n0nx", 8, "----r", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kinds);
    Pages pages(c.kinds, c.where);
    ASSERT_NE(pages.data, nullptr);
    const AddressRange range = pages.Range();
    EXPECT_EQ(ReleaseZeroPages({&range, 1}), c.releasedPages * kPage);
    // Residency is read before the contents, because reading a released page maps it in again and
    // would turn its '-' into 'r'.
    EXPECT_EQ(pages.Resident(), c.resident);
    for (size_t i = 0; i < pages.kinds.size(); ++i) {
      if (pages.kinds[i] == 'x') {
        EXPECT_EQ(pages.Page(i)[c.where], 0x5a) << i;
      } else {
        EXPECT_TRUE(pages.OnlyZerosIn(i)) << i;
      }
    }
  }
}

TEST(ReleaseZeroPages, DoesNothingWhileAnotherThreadRuns) {
  Pages pages("000", 0);
  ASSERT_NE(pages.data, nullptr);
  std::promise<void> done;
  std::thread other([finished = done.get_future()]() mutable { finished.wait(); });
  const AddressRange range = pages.Range();
  // These checks must not return early: leaving the test with the thread still joinable would end
  // the process.
  EXPECT_EQ(ReleaseZeroPages({&range, 1}), 0u);
  EXPECT_EQ(pages.Resident(), "rrr");
  // The other thread waits on this promise, so it has to be set before the join.
  done.set_value();
  other.join();
}

TEST(AnonymousMappings, ListsNewAnonymousMemoryButNoFilesPrivateCopy) {
  // A file mapped privately, its copy written with zeros: given back, the page would show the
  // file's bytes again.
  char name[] = "/tmp/zero-pages-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  const std::vector<uint8_t> bytes(kPage, 'k');
  ASSERT_EQ(::write(fd, bytes.data(), kPage), static_cast<ssize_t>(kPage));
  void* file = ::mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  ASSERT_NE(file, MAP_FAILED);
  // The write gives this process its own copy of the page; the file itself still holds 'k'.
  std::memset(file, 0, kPage);

  const std::vector<AddressRange> before = AnonymousMappings();
  Pages pages("0x0", 0);
  ASSERT_NE(pages.data, nullptr);
  // Ranges are subtracted rather than matched whole, since the kernel may merge a new mapping with
  // an anonymous neighbour.
  const std::vector<AddressRange> fresh = Uncovered(AnonymousMappings(), before);

  const auto covers = [](const std::vector<AddressRange>& ranges, uintptr_t at) {
    for (const AddressRange& r : ranges)
      if (r.begin <= at && at < r.end) return true;
    return false;
  };
  const uintptr_t fileAt = reinterpret_cast<uintptr_t>(file);
  EXPECT_FALSE(covers(AnonymousMappings(), fileAt));
  // Nor the stack, where the release keeps its own state.
  volatile int local = 0;
  EXPECT_FALSE(covers(AnonymousMappings(), reinterpret_cast<uintptr_t>(&local)));
  EXPECT_FALSE(covers(fresh, fileAt));
  for (size_t i = 0; i < pages.kinds.size(); ++i)
    EXPECT_TRUE(covers(fresh, reinterpret_cast<uintptr_t>(pages.Page(i)))) << i;

  ReleaseZeroPages(fresh);
  EXPECT_EQ(pages.Resident(), "-r-");
  // A zero here means the private copy survived; had it been dropped, the byte would read 'k' from
  // the file.
  EXPECT_EQ(static_cast<const uint8_t*>(file)[0], 0);
  ::munmap(file, kPage);
  ::close(fd);
}

TEST(Uncovered, LeavesThePartsNoEarlierRangeCovers) {
  using R = AddressRange;
  // Ranges are half-open, and one earlier range can clip two current ones: {18, 32} cuts the end
  // of {10, 20} and the start of {30, 40}, which with {5, 12} leaves {12, 18} and {32, 40}.
  const struct {
    std::vector<R> now, before, expected;
  } cases[] = {
      {{{10, 20}}, {}, {{10, 20}}},
      {{{10, 20}}, {{10, 20}}, {}},
      {{{10, 20}}, {{0, 30}}, {}},
      {{{10, 40}}, {{10, 20}}, {{20, 40}}},  // grown at its end
      {{{10, 40}}, {{30, 40}}, {{10, 30}}},  // grown at its start
      {{{10, 40}}, {{15, 20}, {25, 30}}, {{10, 15}, {20, 25}, {30, 40}}},
      {{{10, 20}, {30, 40}}, {{5, 12}, {18, 32}}, {{12, 18}, {32, 40}}},
      {{{10, 20}, {30, 40}}, {{0, 5}, {50, 60}}, {{10, 20}, {30, 40}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Uncovered(c.now, c.before), c.expected)
        << c.now.size() << " ranges now, " << c.before.size() << " before";
  }
}

}  // namespace
}  // namespace karvellon
