// The headless host: virtual time only, never sleeps. Types scripted keys at program moments,
// saves pictures, and records the run as a GIF, a WAV, a video and a JSON Lines trace. Every output
// is kept under a temporary name until Finish, which puts them all in place together.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "platform/headless/capture_script.hpp"
#include "record/atomic_file.hpp"
#include "record/frame_pacing.hpp"
#include "record/gif_writer.hpp"
#include "record/tone_samples.hpp"
#include "record/video_output.hpp"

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

  // Outputs that could not be started ("PATH: reason"); the run should not begin then.
  const std::vector<std::string>& Errors() const { return errors_; }

  // Called as virtual time goes on (at least at every frame of the recordings), for a
  // progress line.
  void OnProgress(std::function<void(Nanos)> progress) { progress_ = std::move(progress); }

  // After the run, however it ended, with the status it ended with: the exit shots and the
  // recordings, each put in place when it is complete; the trace ends with the process's
  // status (`status`, or 1 when something failed). Returns the errors ("PATH: reason").
  std::vector<std::string> Finish(int status);

 private:
  void Reached(Nanos t, Moment moment);
  void TypeKeysAt(const Moment& moment);
  void SaveShots(const Moment& moment, std::span<const uint8_t> picture);
  // The shots of `moment` from the shot `first`, the first of them, on.
  [[gnu::noinline]] void SaveShotsFrom(size_t first, const Moment& moment,
                                       std::span<const uint8_t> picture);
  void Trace(const std::string& line);
  void OpenOutput(AtomicFile& file, const std::string& path);
  void FinishGif();
  void CloseOutput(AtomicFile& file);
  void Commit(AtomicFile& file);
  void RecordFrames(Nanos now);
  void GifFailed(const std::string& error);
  void OpenVideo();
  void RecordVideo(Nanos now);
  void FinishVideo();
  void VideoFailed(const std::string& error);

  CaptureScript script_;
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keys_ = nullptr;
  bool displayOpen_ = false;
  bool restored_ = false;
  std::vector<uint8_t> exitPicture_;
  bool exitShot_ = false;  // a shot at the exit is wanted
  std::vector<Tone> tones_;
  Nanos lastTime_ = 0;
  std::vector<std::string> errors_;

  Nanos exitTime_ = -1;  // when the program's own end came, if it came

  AtomicFile trace_;
  AtomicFile wav_;
  std::vector<AtomicFile> shotFiles_;  // one for each of the script's shots, once taken
  std::vector<bool> shotReached_;
  GifWriter gif_;
  GifFramePacer gifFrames_{gif_};
  bool gifFinished_ = false;
  bool gifOpen_ = false;

  AtomicFile videoFile_;
  std::unique_ptr<VideoOutput> video_;  // from the video module, for --video only
  bool videoOpen_ = false;
  ToneTrack videoSound_;
  VideoFramePacer videoFrames_;

  std::function<void(Nanos)> progress_;
};

}  // namespace karvellon
