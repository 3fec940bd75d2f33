// The virtual clock: every step and every pixel costs time from the cost table; the host is
// called whenever the clock crosses the next sync point it asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/host.hpp"

namespace karvellon {

class VirtualClock {
 public:
  // Without a host the clock only counts (tests, benchmarks, tools).
  explicit VirtualClock(Host* host = nullptr) : host_(host) {}

  Nanos Now() const { return now_; }

  // Time spent drawing or waiting; syncs with the host when a sync point is crossed.
  void Charge(Nanos cost) {
    now_ += cost;
    if (now_ >= nextSync_) Sync();
  }

  // Whether charging `cost` now would reach the next sync point. While it would not, pieces of
  // work may be charged together: nothing can see the time between them.
  bool SyncWithin(Nanos cost) const { return now_ + cost >= nextSync_; }
  // The time from now to the next sync point: work costing less than it syncs nowhere.
  Nanos UntilSync() const { return nextSync_ - now_; }

  // The StepPoll fast path: one add and one compare. True when the slow path must run.
  bool AdvancePoll(Nanos cost) {
    now_ += cost;
    return now_ >= nextPoll_;
  }

  // Of `count` polls of `cost` each in a row, how many take the fast path from now on; the
  // clock moves over them at once. When fewer than `count`, the poll after them is due.
  int64_t SkipQuietPolls(Nanos cost, int64_t count) {
    if (count <= 0 || cost <= 0 || nextPoll_ == std::numeric_limits<Nanos>::min()) return 0;
    const Nanos room = nextPoll_ - now_;  // now_ never goes below 0, so this cannot overflow
    if (room <= cost) return 0;
    const int64_t quiet = std::min<int64_t>((room - 1) / cost, count);
    now_ += quiet * cost;
    return quiet;
  }

  // Syncs now if a sync point has been crossed (the StepPoll slow path calls it).
  void SyncIfDue() {
    if (now_ >= nextSync_) Sync();
  }

  // Makes the next AdvancePoll take the slow path (a break request is pending).
  void RequestPoll() { nextPoll_ = std::numeric_limits<Nanos>::min(); }
  // The pending request has been taken.
  void PollTaken() { nextPoll_ = nextSync_; }

 private:
  void Sync();

  Host* host_;
  Nanos now_ = 0;
  Nanos nextSync_ = 0;
  Nanos nextPoll_ = 0;
};

}  // namespace karvellon
