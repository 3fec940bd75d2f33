// The window host: the picture in an SDL window, the speaker through an SDL audio device, key
// presses from SDL's key events, and virtual time paced against the wall clock. The window and
// its modes (host_window), the drawing (presenter), the events (window_events) and the
// start-up environment (start_up) live in their own units; this one ties them to the clock.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/host.hpp"
#include "platform/pacer.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/host_window.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/sdl/presenter.hpp"
#include "platform/sdl/window_events.hpp"

namespace karvellon {

struct WindowOptions {
  bool fullScreen = false;  // start in full screen
  int scale = 0;            // window scale at start; 0: the largest that fits the desktop
  bool mute = false;        // open no audio device
  bool loop = false;        // the show starts again after its end, in the same window
  bool wholeOnly = false;   // whole multiples of the picture only, never smoothed or averaged
  WindowTarget target{};    // the program's own window, or one handed to it
  // Draws the window's icon, if any: called once, after the first picture is on screen.
  std::function<IconPixels()> drawIcon{};
};

// Thrown by Sync once the window has been closed or SIGINT or SIGTERM has arrived; whoever
// runs the program then ends it as EndProgram does.
struct EndRequested {};

class SdlHost final : public Host, private WindowEvents {
 public:
  // Brings up SDL's video (and audio, unless muted). Nothing, and `why` in a few words, when
  // there is no display to open a window on.
  static std::unique_ptr<SdlHost> Start(const WindowOptions& options, std::string& why);

  struct Token {};  // for Start only
  SdlHost(Token, const WindowOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override;
  void OpenDisplay() override;
  void RestoreDisplay() override;
  Nanos Sync(Nanos now) override;
  void KeyWanted(Nanos now) override;
  void PlayTone(const Tone& tone) override;
  void Silence(Nanos at) override;

  // Whether the window was closed or SIGINT or SIGTERM came: the show must not start again.
  bool EndAsked() const;
  // With WindowOptions::loop, the end of a show leaves the window and the sound open; this
  // readies them for the next show, which runs on a new machine from virtual time 0.
  void StartAgain();

  // How far ahead of `now` each Sync asks to be called again: when the window's next frame is
  // due, but never later than kSyncStep nor sooner than kMinSyncStep. Each call is a wake-up
  // of the process.
  static constexpr Nanos kSyncStep = 20'000'000;
  static constexpr Nanos kMinSyncStep = 1'000'000;
  // In full screen, how long the pointer stays in sight after it last moved (wall time).
  static constexpr Nanos kPointerRest = HostWindow::kPointerRest;

 private:
  enum class Stage {
    kNoWindow,  // before OpenDisplay
    kHidden,    // open, not yet mapped: it maps with the first drawing
    kShown,
    kRestored,  // RestoreDisplay has run: no window again, ever
  };

  // Parts of Sync.
  bool MapWithFirstPicture(Nanos now);
  void WaitForWallClock(Nanos now);
  void Frame(bool mappedNow);
  void EndIfAsked();
  Nanos NextSync(Nanos now) const;

  // Presents, and starts the frames' pace once something drawn is on screen.
  void PresentFrame(bool force, Nanos wall);
  void SavePicture();
  void CloseWindow();

  // WindowEvents
  void CloseAsked() override { endRequested_ = true; }
  void Spoilt() override;
  void TexturesLost() override;
  void PointerMoved() override;
  void WindowKeyPressed(WindowKey key) override;

  WindowOptions options_;
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keyboard_ = nullptr;
  KeyTranslator keys_;
  WallPacer pacer_;
  std::unique_ptr<SpeakerDevice> speaker_;
  std::unique_ptr<HostWindow> window_;
  std::unique_ptr<Presenter> presenter_;

  Stage stage_ = Stage::kNoWindow;
  Nanos openedAt_ = -1;      // virtual time of the first sync since the mode switch
  Nanos nextFrame_ = 0;      // wall time of the next frame
  bool drawnShown_ = false;  // a frame with drawn pixels has been shown
  bool sdlUp_ = false;
  bool endRequested_ = false;
};

}  // namespace karvellon
