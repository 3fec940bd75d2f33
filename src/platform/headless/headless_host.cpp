#include "platform/headless/headless_host.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <utility>

#include "platform/headless/wav_writer.hpp"
#include "platform/png_writer.hpp"

namespace karvellon {

namespace {

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

}  // namespace

HeadlessHost::HeadlessHost(CaptureScript script)
    : script_(std::move(script)), trace_(nullptr, &std::fclose) {
  if (script_.keys.empty())
    script_.keys.push_back(ScriptedKey{Moment{Moment::Kind::Step, 24}, KeyPress{' ', 0x39}});
  if (!script_.tracePath.empty()) {
    trace_.reset(std::fopen(script_.tracePath.c_str(), "w"));
    if (!trace_) errors_.push_back("cannot open " + script_.tracePath + " for writing");
  }
  if (!script_.gifPath.empty()) {
    const std::string error = gif_.Open(script_.gifPath, kScreenWidth, kScreenHeight);
    if (error.empty()) {
      gifOpen_ = true;
    } else {
      errors_.push_back(error);
    }
  }
  if (!script_.videoPath.empty()) OpenVideo();
}

HeadlessHost::~HeadlessHost() {
  if (videoFd_ >= 0) ::close(videoFd_);
}

void HeadlessHost::OpenVideo() {
  const std::string& path = script_.videoPath;
  videoFd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (videoFd_ < 0) {
    errors_.push_back("cannot open " + path + " for writing: " + std::strerror(errno));
    return;
  }
  const std::string error = video_.Open(videoFd_, path, script_.video);
  if (!error.empty()) {
    VideoFailed(error);
    return;
  }
  videoOpen_ = true;
}

void HeadlessHost::VideoFailed(const std::string& error) {
  errors_.push_back(script_.videoPath + ": " + error);
  videoOpen_ = false;
}

Nanos HeadlessHost::VideoFrameTime(int64_t frame) const {
  // The first nanosecond of the frame; the frame rate divides a second unevenly.
  const int64_t fps = script_.video.fps;
  return (frame * kNanosPerSecond + fps - 1) / fps;
}

void HeadlessHost::RecordVideo(Nanos now) {
  if (!videoOpen_) return;
  // The sound up to now is settled: a tone queued or a silence from here on starts now or later.
  videoSound_.RenderUntil(now, [this](std::span<const int16_t> samples) {
    if (!videoOpen_) return;
    if (const std::string error = video_.AddSound(samples); !error.empty()) VideoFailed(error);
  });
  // Each frame shows the screen as the first look at or after its start found it. A frame
  // that began before the last look, with no look of its own, keeps the picture before.
  const std::span<const uint8_t> picture = restored_ ? std::span<const uint8_t>(exitPicture_)
                                                     : pixels_;
  if (picture.size() != static_cast<size_t>(kScreenPixels)) return;
  while (videoOpen_ && VideoFrameTime(videoFrames_) <= now) {
    const bool current = videoFrames_ == 0 || VideoFrameTime(videoFrames_ + 1) > now;
    const std::string error = current ? video_.AddFrame(picture) : video_.RepeatFrame();
    ++videoFrames_;
    if (!error.empty()) VideoFailed(error);
  }
}

void HeadlessHost::Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) {
  pixels_ = pixels;
  keys_ = &keys;
}

void HeadlessHost::OpenDisplay() {
  displayOpen_ = true;
  pendingFrame_.assign(pixels_.begin(), pixels_.end());
  pendingSince_ = lastTime_;
  nextFrame_ = lastTime_ + kFrameInterval;
}

void HeadlessHost::RestoreDisplay() {
  if (restored_) return;
  RecordVideo(lastTime_);
  restored_ = true;
  exitPicture_.assign(pixels_.begin(), pixels_.end());
  if (displayOpen_) RecordFrames(lastTime_);
  displayOpen_ = false;
}

Nanos HeadlessHost::Sync(Nanos now) {
  lastTime_ = now;
  if (now > script_.limit) throw CaptureLimitReached{};
  if (displayOpen_ && gifOpen_ && now >= nextFrame_) RecordFrames(now);
  Nanos next = displayOpen_ && gifOpen_ ? nextFrame_ : now + kFrameInterval;
  if (videoOpen_) {
    RecordVideo(now);
    next = std::min(next, VideoFrameTime(videoFrames_));
  }
  if (progress_) progress_(now);
  return std::min(next, script_.limit + 1);
}

void HeadlessHost::RecordFrames(Nanos now) {
  if (!gifOpen_) return;
  // The frame shown since pendingSince_ lasts until the latest frame boundary; a new picture
  // starts there. Boundaries with an unchanged picture just lengthen the pending frame.
  const Nanos boundary = now - (now - pendingSince_) % kFrameInterval;
  if (!std::equal(pendingFrame_.begin(), pendingFrame_.end(), pixels_.begin())) {
    if (boundary > pendingSince_) {
      FlushFrame(boundary);
      pendingFrame_.assign(pixels_.begin(), pixels_.end());
      pendingSince_ = boundary;
    }
  }
  nextFrame_ = boundary + kFrameInterval;
}

void HeadlessHost::FlushFrame(Nanos until) {
  // Delays are whole centiseconds; carry the rounding so the animation keeps time.
  const Nanos cs = kNanosPerSecond / 100;
  const Nanos start = pendingSince_ / cs;
  const Nanos end = std::max(until / cs, start + 1);
  const std::string error = gif_.AddFrame(pendingFrame_, static_cast<int>(end - start));
  if (!error.empty()) {
    errors_.push_back(error);
    gifOpen_ = false;
  }
}

void HeadlessHost::KeyWanted(Nanos now) {
  lastTime_ = now;
  // The program is ending and waits for one key; no later moment will come to type one.
  keys_->HandleKeyPress(KeyPress{' ', 0x39});
}

void HeadlessHost::PlayTone(const Tone& tone) {
  lastTime_ = tone.queuedAt;
  if (!script_.wavPath.empty()) tones_.push_back(tone);
  if (videoOpen_) videoSound_.Add(tone);
  char fields[96];
  std::snprintf(fields, sizeof fields, "\"event\":\"tone\",\"hz\":%d,\"ticks\":%g", tone.hz,
                tone.ticks);
  Trace(tone.queuedAt, fields);
}

void HeadlessHost::Silence(Nanos at) {
  std::erase_if(tones_, [at](const Tone& tone) { return tone.start >= at; });
  for (Tone& tone : tones_) tone.end = std::min(tone.end, at);
  videoSound_.Silence(at);
}

void HeadlessHost::OnStage(Nanos t, std::string_view name) {
  lastTime_ = t;
  Trace(t, "\"event\":\"stage\",\"name\":" + JsonString(name));
  if (name == "start") Reached(t, Moment{Moment::Kind::Start, 0});
  if (name == "tour") Reached(t, Moment{Moment::Kind::Board, 0});
}

void HeadlessHost::OnMarker(Nanos t, int step) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Marker, step});
}

void HeadlessHost::OnStep(Nanos t, int step, int station, int32_t counter) {
  lastTime_ = t;
  char fields[96];
  std::snprintf(fields, sizeof fields, "\"event\":\"step\",\"n\":%d,\"station\":%d,\"counter\":%d",
                step, station, counter);
  Trace(t, fields);
  Reached(t, Moment{Moment::Kind::Step, step});
}

void HeadlessHost::OnClosingPauseEnd(Nanos t) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Closing, 0});
}

void HeadlessHost::OnKey(Nanos t, std::string_view text) {
  Trace(t, "\"event\":\"key\",\"text\":\"" + Hex(text) + "\"");
}

void HeadlessHost::OnFailure(Nanos t, std::string_view message) {
  Trace(t, "\"event\":\"failure\",\"message\":" + JsonString(message));
}

void HeadlessHost::OnExit(Nanos t, int status) {
  lastTime_ = t;
  Trace(t, "\"event\":\"exit\",\"status\":" + std::to_string(status));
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
  for (const Shot& shot : script_.shots) {
    if (!(shot.when == moment)) continue;
    const std::string error = WriteIndexedPng(shot.path, picture, kScreenWidth, kScreenHeight);
    if (!error.empty()) errors_.push_back(error);
  }
}

void HeadlessHost::Trace(Nanos t, const std::string& fields) {
  if (!trace_) return;
  std::fprintf(trace_.get(), "{\"t\":%" PRId64 ",%s}\n", t / 1000, fields.c_str());
}

std::vector<std::string> HeadlessHost::Finish() {
  // The last picture before the end: what the restore found, or the screen as it is now when
  // the run was cut short.
  if (exitPicture_.empty()) exitPicture_.assign(pixels_.begin(), pixels_.end());
  SaveShots(Moment{Moment::Kind::Exit, 0}, exitPicture_);
  if (gifOpen_) {
    if (displayOpen_) RecordFrames(lastTime_);
    FlushFrame(std::max(lastTime_, pendingSince_ + kNanosPerSecond));
    const std::string error = gif_.Close();
    if (!error.empty()) errors_.push_back(error);
    gifOpen_ = false;
  }
  if (videoOpen_) {
    // As long as the run: frames up to the one the end falls in, the sound to the end itself.
    const Nanos end = std::max<Nanos>(lastTime_, 1);
    RecordVideo(end);
    if (videoOpen_) {
      const std::string error = video_.Close();
      if (!error.empty()) VideoFailed(error);
    }
    videoOpen_ = false;
  }
  if (videoFd_ >= 0 && ::close(std::exchange(videoFd_, -1)) != 0 && errors_.empty())
    errors_.push_back(script_.videoPath + ": " + std::strerror(errno));
  if (!script_.wavPath.empty()) {
    const std::string error = WriteToneWav(script_.wavPath, tones_, lastTime_);
    if (!error.empty()) errors_.push_back(error);
  }
  if (trace_ && std::fflush(trace_.get()) != 0)
    errors_.push_back("cannot write " + script_.tracePath);
  trace_.reset();
  return errors_;
}

}  // namespace karvellon
