// The browser host: the picture on the page's canvas, the speaker through Web Audio, key
// presses from the page's key events, and virtual time paced against performance.now(),
// giving the page back to the browser at every pause.
#pragma once

#include <string>

#include "core/host.hpp"
#include "platform/pacer.hpp"
#include "platform/web/canvas_view.hpp"
#include "platform/web/dom_keys.hpp"

namespace karvellon {

class WebHost final : public Host {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override;
  void OpenDisplay() override;
  void RestoreDisplay() override;
  Nanos Sync(Nanos now) override;
  void KeyWanted(Nanos now) override;
  void PlayTone(const Tone& tone) override;
  void Silence(Nanos at) override;
  void OnStage(Nanos t, std::string_view name) override;
  void OnStep(Nanos t, int step, int station, int32_t counter) override;
  void OnKey(Nanos t, std::string_view text) override;
  void OnFailure(Nanos t, std::string_view message) override;
  void OnExit(Nanos t, int status) override;

  // A run of the show is over with `status`: the picture stays, keys go to the page again.
  // Returns once "Play again" has been chosen, ready for the next run.
  void AwaitPlayAgain(int status);

  // A tap on the picture: a key press, as a tap is all a touch screen has.
  void Tap();

  // How far ahead of `now` each Sync asks to be called again: at most one wake of the page
  // and one picture sent to the canvas this often (virtual time), a picture at most this late.
  static constexpr Nanos kSyncStep = 20'000'000;
  // How far virtual time may run ahead of the page's clock while the picture holds still.
  static constexpr Nanos kLongestLead = 60'000'000;
  // Working longer than this without a pause, the host pauses anyway so the page stays live.
  static constexpr Nanos kLongestStretch = 12'000'000;

  // A key event of the page; true when the show took it (the page then ignores it).
  bool OnPageKey(const DomKeyEvent& event);

 private:
  void Deliver(const KeyPress& key);
  void Trace(const std::string& line);
  void Present(bool all);
  // Gives the page back to the browser for a moment (a task of its own), then goes on.
  void Pause();

  std::span<const uint8_t> pixels_;
  KeyboardHandler* keyboard_ = nullptr;
  CanvasView canvas_;
  WallPacer pacer_;
  bool tracing_ = false;
  bool showing_ = false;  // between OpenDisplay and RestoreDisplay
  bool restored_ = false;
  bool keyWanted_ = false;  // the page has been told the show waits for a key
  Nanos lastPause_ = 0;     // wall time the page last got control back
};

}  // namespace karvellon
