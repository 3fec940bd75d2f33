// The window host: the picture in an SDL window, the speaker through an SDL audio device, key
// presses from SDL's key events, and virtual time paced against the wall clock.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.hpp"
#include "platform/pacer.hpp"
#include "platform/sdl/audio.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/sdl/scaling.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace karvellon {

// The window's icon: size x size pixels, 4 bytes each (red, green, blue, alpha), row-major.
struct IconPixels {
  int size = 0;
  std::vector<uint8_t> rgba;
};

struct WindowOptions {
  bool fullScreen = false;  // start in full screen
  int scale = 0;            // window scale at start; 0: the largest that fits the desktop
  bool mute = false;        // open no audio device
  bool loop = false;        // the show starts again after its end, in the same window
  // Draws the window's icon, if any: called once, after the first picture is on screen.
  std::function<IconPixels()> drawIcon{};
};

// Thrown by Sync once the window has been closed or SIGINT or SIGTERM has arrived; whoever
// runs the program then ends it as EndProgram does.
struct EndRequested {};

// Thrown when the window cannot be opened after all.
struct DisplayUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class SdlHost final : public Host {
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
  static constexpr Nanos kPointerRest = 2 * kNanosPerSecond;

 private:
  void PumpEvents();
  // Shows what changed (everything when forced); true once a drawn picture is on screen.
  bool Present(bool force);
  // Whether the picture differs from the one last shown.
  bool PictureChanged() const;
  void ConvertRect(const PictureRect& rect);
  void ToggleFullScreen();
  void SetFullScreen(bool on);
  void HidePointerAtRest(Nanos wall);
  void SavePicture();
  void ShowWindow();
  void SetIcon();
  void CloseWindow();

  WindowOptions options_;
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keyboard_ = nullptr;
  KeyTranslator keys_;
  WallPacer pacer_;
  std::unique_ptr<SpeakerDevice> speaker_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::vector<uint8_t> shown_;  // the picture as last sent to the texture
  bool windowShown_ = false;    // mapped
  Nanos openedAt_ = -1;         // virtual time of the first sync since the mode switch
  bool iconSet_ = false;
  bool partialUpdates_ = false;  // the renderer keeps its picture between frames
  bool redraw_ = false;          // present even when no pixel changed
  bool textureStale_ = true;     // the texture's content is lost or was never filled
  Nanos nextFrame_ = 0;          // wall time of the next frame
  bool drawnShown_ = false;      // a frame with drawn pixels has been shown
  Nanos frameInterval_ = kNanosPerSecond / 60;
  bool displayGone_ = false;  // RestoreDisplay has run
  bool fullScreen_ = false;
  // No window manager to make the window full screen (a bare X server): it covers the
  // display by its own position and size, and goes back to `windowed_`.
  bool ownFullScreen_ = false;
  int windowedX_ = 0;
  int windowedY_ = 0;
  int windowedW_ = 0;
  int windowedH_ = 0;
  bool pointerShown_ = true;
  Nanos pointerMoved_ = 0;  // wall time of the pointer's last move
  bool sdlUp_ = false;
  bool endRequested_ = false;
  Nanos titleNoticeEnd_ = 0;  // wall time the title stops showing the saved picture's path
};

}  // namespace karvellon
