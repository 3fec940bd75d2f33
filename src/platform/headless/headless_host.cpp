#include "platform/headless/headless_host.hpp"

#include <algorithm>
#include <cinttypes>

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
}

HeadlessHost::~HeadlessHost() = default;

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
  restored_ = true;
  exitPicture_.assign(pixels_.begin(), pixels_.end());
  if (displayOpen_) RecordFrames(lastTime_);
  displayOpen_ = false;
}

Nanos HeadlessHost::Sync(Nanos now) {
  lastTime_ = now;
  if (now > script_.limit) throw CaptureLimitReached{};
  if (displayOpen_ && gifOpen_ && now >= nextFrame_) RecordFrames(now);
  // Only the animation needs to look at the picture as time goes by; else the limit is all.
  Nanos next = script_.limit + 1;
  if (gifOpen_) next = displayOpen_ ? nextFrame_ : now + kFrameInterval;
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
  if (!trace_) return;
  char fields[96];
  std::snprintf(fields, sizeof fields, "\"event\":\"tone\",\"hz\":%d,\"ticks\":%g", tone.hz,
                tone.ticks);
  Trace(tone.queuedAt, fields);
}

void HeadlessHost::Silence(Nanos at) {
  std::erase_if(tones_, [at](const Tone& tone) { return tone.start >= at; });
  for (Tone& tone : tones_) tone.end = std::min(tone.end, at);
}

void HeadlessHost::OnStage(Nanos t, std::string_view name) {
  lastTime_ = t;
  if (trace_) Trace(t, "\"event\":\"stage\",\"name\":" + JsonString(name));
  if (name == "start") Reached(t, Moment{Moment::Kind::Start, 0});
  if (name == "tour") Reached(t, Moment{Moment::Kind::Board, 0});
}

void HeadlessHost::OnMarker(Nanos t, int step) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Marker, step});
}

void HeadlessHost::OnStep(Nanos t, int step, int station, int32_t counter) {
  lastTime_ = t;
  if (trace_) {
    char fields[96];
    std::snprintf(fields, sizeof fields,
                  "\"event\":\"step\",\"n\":%d,\"station\":%d,\"counter\":%d", step, station,
                  counter);
    Trace(t, fields);
  }
  Reached(t, Moment{Moment::Kind::Step, step});
}

void HeadlessHost::OnClosingPauseEnd(Nanos t) {
  lastTime_ = t;
  Reached(t, Moment{Moment::Kind::Closing, 0});
}

void HeadlessHost::OnKey(Nanos t, std::string_view text) {
  if (trace_) Trace(t, "\"event\":\"key\",\"text\":\"" + Hex(text) + "\"");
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
