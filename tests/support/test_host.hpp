// A host for tests: counts virtual time only, records what the program told it, and types the
// keys a test queued when the program waits for one (Space when none is queued).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "core/pc_keys.hpp"

namespace karvellon::testing {

class TestHost : public Host {
 public:
  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override {
    pixels_ = pixels;
    keys_ = &keys;
  }
  void OpenDisplay() override { ++opened; }
  void RestoreDisplay() override {
    if (restored++ == 0 && !pixels_.empty()) exitPicture.assign(pixels_.begin(), pixels_.end());
  }
  Nanos Sync(Nanos now) override { return now + syncEvery; }
  void KeyWanted(Nanos) override {
    ++keyWaits;
    Type(waitKeys.empty() ? kSpaceKey : waitKeys.front());
    if (!waitKeys.empty()) waitKeys.pop_front();
  }
  void PlayTone(const Tone& tone) override { tones.push_back(tone); }
  void Silence(Nanos at) override { silences.push_back(at); }
  void OnStage(Nanos, std::string_view name) override { stages.emplace_back(name); }
  void OnMarker(Nanos, int step) override { markers.push_back(step); }
  void OnStep(Nanos, int step, int, int32_t) override { steps.push_back(step); }
  void OnKey(Nanos, std::string_view text) override { keysReturned.emplace_back(text); }
  void OnFailure(Nanos, std::string_view message) override { failures.emplace_back(message); }
  void OnExit(Nanos, int status) override { exits.push_back(status); }

  // Types a key now, as the keyboard interrupt would see it.
  void Type(const KeyPress& key) { keys_->HandleKeyPress(key); }

  Nanos syncEvery = 1'000'000;
  std::deque<KeyPress> waitKeys;
  int opened = 0;
  int restored = 0;
  int keyWaits = 0;
  std::vector<uint8_t> exitPicture;
  std::vector<Tone> tones;
  std::vector<Nanos> silences;
  std::vector<std::string> stages;
  std::vector<int> markers;
  std::vector<int> steps;
  std::vector<std::string> keysReturned;
  std::vector<std::string> failures;
  std::vector<int> exits;

 private:
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keys_ = nullptr;
};

}  // namespace karvellon::testing
