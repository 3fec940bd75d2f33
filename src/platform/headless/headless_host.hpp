// The headless host: virtual time only, never sleeps. Types scripted keys at program moments,
// saves pictures, and records the run as a GIF, a WAV, a video and a JSON Lines trace.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gif_writer.hpp"
#include "platform/headless/capture_script.hpp"
#include "platform/headless/tone_samples.hpp"
#include "platform/headless/video_writer.hpp"
#include "platform/host.hpp"

namespace karvellon {

// Thrown out of Sync when virtual time passes the script's limit.
struct CaptureLimitReached {};

class HeadlessHost final : public Host {
 public:
  explicit HeadlessHost(CaptureScript script);
  ~HeadlessHost() override;

  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override;
  void OpenDisplay() override;
  void RestoreDisplay() override;
  Nanos Sync(Nanos now) override;
  void KeyWanted(Nanos now) override;
  void PlayTone(const Tone& tone) override;
  void Silence(Nanos at) override;
  void OnStage(Nanos t, std::string_view name) override;
  void OnMarker(Nanos t, int step) override;
  void OnStep(Nanos t, int step, int station, int32_t counter) override;
  void OnClosingPauseEnd(Nanos t) override;
  void OnKey(Nanos t, std::string_view text) override;
  void OnFailure(Nanos t, std::string_view message) override;
  void OnExit(Nanos t, int status) override;

  // Called as virtual time goes on (at every frame of the recordings), for a progress line.
  void OnProgress(std::function<void(Nanos)> progress) { progress_ = std::move(progress); }

  // After the run, however it ended: the exit shots and the recordings. Returns the errors.
  std::vector<std::string> Finish();

  // 25 frames a second of virtual time.
  static constexpr Nanos kFrameInterval = kNanosPerSecond / 25;

 private:
  void Reached(Nanos t, Moment moment);
  void TypeKeysAt(const Moment& moment);
  void SaveShots(const Moment& moment, std::span<const uint8_t> picture);
  void Trace(Nanos t, const std::string& fields);
  void RecordFrames(Nanos now);
  void FlushFrame(Nanos until);
  void OpenVideo();
  void RecordVideo(Nanos now);
  Nanos VideoFrameTime(int64_t frame) const;
  void VideoFailed(const std::string& error);

  CaptureScript script_;
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keys_ = nullptr;
  bool displayOpen_ = false;
  bool restored_ = false;
  std::vector<uint8_t> exitPicture_;
  std::vector<Tone> tones_;
  Nanos lastTime_ = 0;
  std::vector<std::string> errors_;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace_;
  GifWriter gif_;
  bool gifOpen_ = false;
  std::vector<uint8_t> pendingFrame_;  // the frame on screen since pendingSince_, not yet written
  Nanos pendingSince_ = 0;
  Nanos nextFrame_ = 0;

  VideoWriter video_;
  bool videoOpen_ = false;
  int videoFd_ = -1;
  ToneTrack videoSound_;
  int64_t videoFrames_ = 0;  // frames written: the next one starts at VideoFrameTime(videoFrames_)

  std::function<void(Nanos)> progress_;
};

}  // namespace karvellon
