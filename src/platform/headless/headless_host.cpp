#include "platform/headless/headless_host.hpp"

#include <algorithm>

#include "core/pc_keys.hpp"
#include "record/png_writer.hpp"
#include "record/shown_text.hpp"
#include "record/trace_lines.hpp"
#include "record/video_module.hpp"
#include "record/wav_writer.hpp"

namespace karvellon {

HeadlessHost::HeadlessHost(CaptureScript script)
    : script_(std::move(script)), videoFrames_(script_.video.fps) {
  if (script_.keys.empty())
    script_.keys.push_back(ScriptedKey{Moment{Moment::Kind::Step, 24}, kSpaceKey});
  shotFiles_.resize(script_.shots.size());
  shotReached_.resize(script_.shots.size());
  for (const Shot& shot : script_.shots)
    exitShot_ = exitShot_ || shot.when.kind == Moment::Kind::Exit;
  // The video module is checked and loaded before any output is opened: a module that cannot
  // be loaded leaves nothing behind.
  if (!script_.videoPath.empty()) {
    if (std::string error = LoadVideoModule(); !error.empty()) {
      errors_.push_back(std::move(error));
      return;
    }
  }
  OpenOutput(trace_, script_.tracePath);
  OpenOutput(wav_, script_.wavPath);
  if (!script_.gifPath.empty()) {
    const std::string error = gif_.Open(script_.gifPath, kScreenWidth, kScreenHeight);
    if (error.empty()) {
      gifOpen_ = true;
    } else {
      errors_.push_back(error);
    }
  }
  OpenVideo();
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::OpenVideo() {
  if (script_.videoPath.empty()) return;
  std::string loadError;
  video_ = LoadVideoOutput(loadError);
  if (!video_) {
    errors_.push_back(loadError);
    return;
  }
  OpenOutput(videoFile_, script_.videoPath);
  if (!videoFile_.IsOpen()) return;
  // The library writes through the descriptor; the name is where an MP4 is read back to move
  // its index to the front.
  const std::string temporary = videoFile_.TemporaryPath();
  const std::string error = video_->Open(
      videoFile_.Descriptor(), temporary.empty() ? videoFile_.Path() : temporary, script_.video);
  if (error.empty()) {
    videoOpen_ = true;
  } else {
    VideoFailed(error);
  }
}

void HeadlessHost::VideoFailed(const std::string& error) {
  errors_.push_back(ShownName(script_.videoPath) + ": " + error);
  videoOpen_ = false;
  videoFile_.Discard();
  videoFile_ = AtomicFile();
}

void HeadlessHost::RecordVideo(Nanos now) {
  if (!videoOpen_) return;
  // The sound up to now is settled: a tone queued or a silence from here on starts now or later.
  videoSound_.RenderUntil(now, [this](std::span<const int16_t> samples) {
    if (!videoOpen_) return;
    if (const std::string error = video_->AddSound(samples); !error.empty()) VideoFailed(error);
  });
  const std::span<const uint8_t> picture =
      restored_ ? std::span<const uint8_t>(exitPicture_) : pixels_;
  if (!videoOpen_ || picture.size() != static_cast<size_t>(kScreenPixels)) return;
  if (const std::string error = videoFrames_.Look(picture, now, *video_); !error.empty())
    VideoFailed(error);
}

void HeadlessHost::FinishVideo() {
  if (!videoOpen_) return;
  // As long as the run: frames up to the one the end falls in, the sound to the end itself.
  RecordVideo(std::max<Nanos>(lastTime_, 1));
  if (!videoOpen_) return;
  videoOpen_ = false;
  if (std::string error = video_->Close(); !error.empty()) VideoFailed(error);
}

void HeadlessHost::Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) {
  pixels_ = pixels;
  keys_ = &keys;
}

void HeadlessHost::OpenDisplay() {
  displayOpen_ = true;
  if (gifOpen_) GifFailed(gifFrames_.Start(pixels_, lastTime_));
}

void HeadlessHost::RestoreDisplay() {
  if (restored_) return;
  RecordVideo(lastTime_);
  restored_ = true;
  // Kept only for what looks at it after the restore: the video's last frames and exit shots.
  if (videoOpen_ || exitShot_) exitPicture_.assign(pixels_.begin(), pixels_.end());
  if (displayOpen_) RecordFrames(lastTime_);
  displayOpen_ = false;
}

Nanos HeadlessHost::Sync(Nanos now) {
  lastTime_ = now;
  if (now > script_.limit) throw CaptureLimitReached{};
  if (displayOpen_ && gifOpen_ && now >= gifFrames_.Next()) RecordFrames(now);
  // Only recordings that look at the picture as time goes by (and a progress report) need to
  // be called on the way; else the limit is all.
  Nanos next = script_.limit + 1;
  if (gifOpen_ || videoOpen_ || progress_)
    next = displayOpen_ && gifOpen_ ? gifFrames_.Next() : now + GifFramePacer::kFrameInterval;
  if (videoOpen_) {
    RecordVideo(now);
    next = std::min(next, videoFrames_.Next());
  }
  if (progress_) progress_(now);
  return std::min(next, script_.limit + 1);
}

void HeadlessHost::RecordFrames(Nanos now) {
  if (gifOpen_) GifFailed(gifFrames_.Look(pixels_, now));
}

void HeadlessHost::GifFailed(const std::string& error) {
  if (error.empty()) return;
  errors_.push_back(error);
  gif_.Abandon();
  gifOpen_ = false;
}

void HeadlessHost::KeyWanted(Nanos now) {
  lastTime_ = now;
  // The program is ending and waits for one key; no later moment will come to type one.
  keys_->HandleKeyPress(kSpaceKey);
}

void HeadlessHost::PlayTone(const Tone& tone) {
  lastTime_ = tone.queuedAt;
  if (!script_.wavPath.empty()) tones_.push_back(tone);
  if (videoOpen_) videoSound_.Add(tone);
  if (trace_.IsOpen()) Trace(TraceTone(tone.queuedAt, tone.hz, tone.ticks));
}

void HeadlessHost::Silence(Nanos at) {
  std::erase_if(tones_, [at](const Tone& tone) { return tone.start >= at; });
  for (Tone& tone : tones_) tone.end = std::min(tone.end, at);
  videoSound_.Silence(at);
}

void HeadlessHost::OnStage(Nanos t, std::string_view name) {
  lastTime_ = t;
  if (trace_.IsOpen()) Trace(TraceStage(t, name));
  if (name == "start") Reached(t, Moment{Moment::Kind::Start, 0});
  if (name == "tour") Reached(t, Moment{Moment::Kind::Board, 0});
}

void HeadlessHost::OnMarker(Nanos t, int step) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Marker, step});
}

void HeadlessHost::OnStep(Nanos t, int step, int station, int32_t counter) {
  lastTime_ = t;
  if (trace_.IsOpen()) Trace(TraceStep(t, step, station, counter));
  Reached(t, Moment{Moment::Kind::Step, step});
}

void HeadlessHost::OnClosingPauseEnd(Nanos t) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Closing, 0});
}

void HeadlessHost::OnKey(Nanos t, std::string_view text) {
  if (trace_.IsOpen()) Trace(TraceKey(t, text));
}

void HeadlessHost::OnFailure(Nanos t, std::string_view message) {
  if (trace_.IsOpen()) Trace(TraceFailure(t, message));
}

void HeadlessHost::OnExit(Nanos t, int /*status*/) {
  // Traced in Finish, once the process's status is known.
  lastTime_ = t;
  exitTime_ = t;
}

void HeadlessHost::Reached(Nanos t, Moment moment) {
  if (gifOpen_ && displayOpen_) RecordFrames(t);
  RecordVideo(t);
  SaveShots(moment, pixels_);
  TypeKeysAt(moment);
}

void HeadlessHost::TypeKeysAt(const Moment& moment) {
  for (const ScriptedKey& key : script_.keys)
    if (key.when == moment) keys_->HandleKeyPress(key.key);
}

void HeadlessHost::SaveShots(const Moment& moment, std::span<const uint8_t> picture) {
  // Most moments have no shot: nothing is made for them.
  for (size_t i = 0; i < script_.shots.size(); ++i)
    if (script_.shots[i].when == moment) return SaveShotsFrom(i, moment, picture);
}

void HeadlessHost::SaveShotsFrom(size_t first, const Moment& moment,
                                 std::span<const uint8_t> picture) {
  // The shots of one moment show one picture: it is encoded once, for the first of them.
  std::vector<uint8_t> png;
  const std::string encoding = EncodeIndexedPng(png, picture, kScreenWidth, kScreenHeight);
  for (size_t i = first; i < script_.shots.size(); ++i) {
    if (!(script_.shots[i].when == moment)) continue;
    shotReached_[i] = true;
    AtomicFile& file = shotFiles_[i];
    std::string error = file.Open(script_.shots[i].path);
    if (error.empty() && !encoding.empty()) file.Fail(std::string_view(encoding));
    file.Write(png);
    // Written and closed now, holding neither a descriptor nor a buffer until Finish renames
    // it into place.
    if (error.empty()) error = file.Close();
    if (!error.empty()) {
      errors_.push_back(error);
      file.Discard();
      file = AtomicFile();
    }
  }
}

void HeadlessHost::OpenOutput(AtomicFile& file, const std::string& path) {
  if (path.empty()) return;
  if (std::string error = file.Open(path); !error.empty()) errors_.push_back(error);
}

void HeadlessHost::Trace(const std::string& line) {
  if (!trace_.IsOpen()) return;
  trace_.Write(line + "\n");
}

void HeadlessHost::FinishGif() {
  if (!gifOpen_) return;
  if (displayOpen_) RecordFrames(lastTime_);
  if (gifOpen_) GifFailed(gifFrames_.Finish(pixels_, lastTime_));
  if (!gifOpen_) return;
  gifOpen_ = false;
  if (std::string error = gif_.Finish(); !error.empty()) {
    errors_.push_back(error);
  } else {
    gifFinished_ = true;
  }
}

void HeadlessHost::CloseOutput(AtomicFile& file) {
  // A file with a failed write gives that failure here, and is removed.
  if (!file.IsOpen()) return;
  if (std::string error = file.Close(); !error.empty()) {
    errors_.push_back(error);
    file = AtomicFile();
  }
}

void HeadlessHost::Commit(AtomicFile& file) {
  if (file.Path().empty()) return;
  if (std::string error = file.Commit(); !error.empty()) errors_.push_back(error);
}

std::vector<std::string> HeadlessHost::Finish(int status) {
  // The last picture before the end: what the restore found, or the screen as it is now when
  // the run was cut short.
  if (exitShot_) {
    if (exitPicture_.empty()) exitPicture_.assign(pixels_.begin(), pixels_.end());
    exitPicture_.resize(kScreenPixels);
    SaveShots(Moment{Moment::Kind::Exit, 0}, exitPicture_);
  }
  FinishGif();
  FinishVideo();
  if (wav_.IsOpen()) WriteToneWav(wav_, tones_, lastTime_);  // its failure is told by CloseOutput
  for (size_t i = 0; i < script_.shots.size(); ++i)
    if (!shotReached_[i])
      errors_.push_back(ShownName(script_.shots[i].path) + ": not written, the moment " +
                        MomentName(script_.shots[i].when) + " never came");

  CloseOutput(wav_);
  CloseOutput(videoFile_);

  // Everything complete goes into place, in one step that no signal splits; the trace last, so
  // that its end can tell the status the process ends with.
  HoldSignalsUntilExit();
  std::vector<AtomicFile*> files;
  files.reserve(shotFiles_.size() + 2);
  for (AtomicFile& file : shotFiles_) files.push_back(&file);
  files.push_back(&wav_);
  files.push_back(&videoFile_);
  for (std::string& error : AtomicFile::CommitAll(files)) errors_.push_back(std::move(error));
  if (gifFinished_)
    if (std::string error = gif_.Commit(); !error.empty()) errors_.push_back(error);
  if (trace_.IsOpen()) {
    Trace(TraceExit(exitTime_ >= 0 ? exitTime_ : lastTime_, errors_.empty() ? status : 1));
    Commit(trace_);
  }
  return errors_;
}

}  // namespace karvellon
