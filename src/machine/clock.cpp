#include "machine/clock.hpp"

namespace karvellon {

void VirtualClock::Sync() {
  const bool pending = nextPoll_ == std::numeric_limits<Nanos>::min();
  if (host_ == nullptr) {
    nextSync_ = std::numeric_limits<Nanos>::max();
  } else {
    const Nanos next = host_->Sync(now_);
    nextSync_ = next > now_ ? next : now_ + 1;
  }
  // A break request raised before or during the host's sync stays pending for StepPoll.
  if (!pending && nextPoll_ != std::numeric_limits<Nanos>::min()) nextPoll_ = nextSync_;
}

}  // namespace karvellon
