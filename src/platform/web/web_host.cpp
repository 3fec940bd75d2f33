#include "platform/web/web_host.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "core/pc_keys.hpp"
#include "platform/web/page_calls.hpp"
#include "record/trace_lines.hpp"

namespace karvellon {

namespace {

Nanos WallNow() {
  return static_cast<Nanos>(emscripten_get_now() * 1e6);
}

double Millis(Nanos wall) {
  return static_cast<double>(wall) / 1e6;
}

EM_BOOL OnKeyDown(int /*type*/, const EmscriptenKeyboardEvent* event, void* host) {
  // The key and code are views into the event's own buffers, so they must not be kept after this
  // call.
  const DomKeyEvent key{event->key,          event->code,        event->shiftKey != 0,
                        event->ctrlKey != 0, event->altKey != 0, event->metaKey != 0,
                        event->repeat != 0};
  return static_cast<WebHost*>(host)->OnPageKey(key) ? EM_TRUE : EM_FALSE;
}

}  // namespace

WebHost::WebHost() : tracing_(karvellon_trace_wanted() != 0) {
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &OnKeyDown);
  // Code runs, and is compiled, for the first time all through the show's first steps: they
  // are split into tasks short enough for the page, the host's making one of them.
  Pause();
}

WebHost::~WebHost() {
  // The callback holds a raw pointer to this host, so it is taken off before the object is gone.
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
}

void WebHost::Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) {
  pixels_ = pixels;
  keyboard_ = &keys;
  pacer_ = WallPacer{};
  restored_ = false;
  keyWanted_ = false;
  // The machine's making is one task, the show's first steps the next.
  Pause();
}

void WebHost::OpenDisplay() {
  if (showing_ || restored_) return;
  showing_ = true;
  karvellon_show_began();
  // The steps up to here, the first picture, and what the show draws next: a task each.
  Pause();
  Present(true);
  Pause();
}

void WebHost::Pause() {
  emscripten_sleep(0);
  lastPause_ = WallNow();
}

void WebHost::RestoreDisplay() {
  if (restored_) return;
  restored_ = true;
  // The page keeps the last picture: what was drawn up to the end.
  if (showing_) Present(false);
  showing_ = false;
}

Nanos WebHost::Sync(Nanos now) {
  const Nanos wall = WallNow();
  const Nanos wait = pacer_.Pace(now, wall);
  const bool stretched = wall - lastPause_ >= kLongestStretch;
  // Ahead of the page's clock with nothing new to show (tones are queued on the audio clock
  // ahead of time), the program runs on ahead without a pause, up to kLongestLead, the most
  // a key can wait for its answer on screen.
  const bool changed = showing_ && canvas_.Differs(pixels_);
  if (wait > 0 && wait < kLongestLead && !changed && !stretched) return now + kSyncStep;
  if (wait > 0 || stretched) {
    // Ahead: the page runs until what is drawn is due, then it is shown, on time. Busy too
    // long: the page runs for a moment all the same. Each pause is a wake of the page.
    emscripten_sleep(static_cast<unsigned>((wait + 999'999) / 1'000'000));
    lastPause_ = WallNow();
  }
  if (changed) Present(false);
  return now + kSyncStep;
}

void WebHost::KeyWanted(Nanos /*now*/) {
  Present(false);
  keyWanted_ = true;
  karvellon_key_wanted(1);
}

void WebHost::Present(bool all) {
  if (!showing_) return;
  canvas_.Show(pixels_, all);
}

void WebHost::PlayTone(const Tone& tone) {
  if (tracing_) Trace(TraceTone(tone.queuedAt, tone.hz, tone.ticks));
  if (tone.hz > 0) {
    karvellon_tone(Millis(pacer_.WallFor(tone.start)), Millis(pacer_.WallFor(tone.end)), tone.hz);
  }
}

void WebHost::Silence(Nanos at) {
  karvellon_silence(Millis(pacer_.WallFor(at)));
}

void WebHost::OnStage(Nanos t, std::string_view name) {
  if (tracing_) Trace(TraceStage(t, name));
}

void WebHost::OnStep(Nanos t, int step, int station, int32_t counter) {
  if (tracing_) Trace(TraceStep(t, step, station, counter));
}

void WebHost::OnKey(Nanos t, std::string_view text) {
  if (tracing_) Trace(TraceKey(t, text));
}

void WebHost::OnFailure(Nanos t, std::string_view message) {
  if (tracing_) Trace(TraceFailure(t, message));
}

void WebHost::OnExit(Nanos t, int status) {
  if (tracing_) Trace(TraceExit(t, status));
}

void WebHost::Trace(const std::string& line) {
  karvellon_trace(line.c_str());
}

void WebHost::AwaitPlayAgain(int status) {
  // With no keyboard, OnPageKey leaves keys to the page and Tap does nothing until the next
  // Attach.
  keyboard_ = nullptr;
  pixels_ = {};
  karvellon_show_ended(status);
  karvellon_wait_play_again();
}

bool WebHost::OnPageKey(const DomKeyEvent& event) {
  if (keyboard_ == nullptr) return false;
  const DomKeyResult result = TranslateDomKey(event);
  if (result.toggleFullScreen) karvellon_toggle_full_screen();
  if (result.press) Deliver(*result.press);
  return result.consumed;
}

void WebHost::Tap() {
  if (keyboard_ != nullptr) Deliver(kSpaceKey);
}

void WebHost::Deliver(const KeyPress& key) {
  keyboard_->HandleKeyPress(key);
  if (keyWanted_) {
    // Cleared by the first key, so later presses do not tell the page again until KeyWanted is
    // called.
    keyWanted_ = false;
    karvellon_key_wanted(0);
  }
}

}  // namespace karvellon
