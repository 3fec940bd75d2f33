#include "platform/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/sdl/picture_file.hpp"
#include "platform/sdl/start_up.hpp"
#include "record/png_writer.hpp"

namespace karvellon {

std::unique_ptr<SdlHost> SdlHost::Start(const WindowOptions& options, std::string& why) {
  CatchEndSignals();
  const bool ownWindow = options.target.kind == WindowTarget::Kind::kOwn;
  // Drawn as the screen saver itself (or on the root window beneath everything), the show
  // leaves the display's own blanking and power saving free to come after it: said before
  // SDL's video starts, which otherwise holds them off from its start.
  if (!ownWindow) SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!StartVideo(why)) {
    SDL_Quit();
    return nullptr;
  }
  auto host = std::make_unique<SdlHost>(Token{}, options);
  host->sdlUp_ = true;
  if (ownWindow) {
    // SDL holds the screen saver off by default, but a user's SDL_VIDEO_ALLOW_SCREENSAVER
    // would let it in; a show that runs unattended keeps the screen lit whatever is set.
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
  if (!options.mute) host->speaker_ = StartSound();
  return host;
}

SdlHost::SdlHost(Token, const WindowOptions& options)
    : options_(options), keys_([this](const KeyPress& key) {
        if (keyboard_ != nullptr) keyboard_->HandleKeyPress(key);
      }) {}

SdlHost::~SdlHost() {
  CloseWindow();
  speaker_.reset();
  if (sdlUp_) SDL_Quit();
  ReleaseEndSignals();
}

void SdlHost::Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) {
  pixels_ = pixels;
  keyboard_ = &keys;
  if (presenter_) presenter_->Attach(pixels);
}

void SdlHost::OpenDisplay() {
  if (stage_ != Stage::kNoWindow) return;
  window_ = std::make_unique<HostWindow>(options_.target, options_.scale, options_.fullScreen);
  try {
    presenter_ = std::make_unique<Presenter>(*window_, options_.wholeOnly);
  } catch (const DisplayUnavailable&) {
    window_.reset();
    throw;
  }
  presenter_->Attach(pixels_);
  SDL_StartTextInput();
  stage_ = Stage::kHidden;
  openedAt_ = -1;
  // The window maps at the next sync, with the first drawing in it: one picture at the map,
  // not a black one first.
}

void SdlHost::CloseWindow() {
  presenter_.reset();
  window_.reset();
  if (stage_ != Stage::kRestored) stage_ = Stage::kNoWindow;
}

void SdlHost::RestoreDisplay() {
  if (stage_ == Stage::kRestored) return;
  // The next show takes over the window and the sound as they are.
  if (options_.loop && !EndAsked()) return;
  CloseWindow();
  stage_ = Stage::kRestored;
  // The silence just queued fades out; let it play before the device goes.
  if (speaker_) speaker_->Drain();
  speaker_.reset();
  if (sdlUp_) SDL_Quit();
  sdlUp_ = false;
}

bool SdlHost::EndAsked() const {
  return endRequested_ || EndSignalArrived();
}

void SdlHost::StartAgain() {
  // The new show's virtual time starts at 0 again: tie it to the wall clock afresh.
  pacer_ = WallPacer{};
  if (presenter_) presenter_->Spoilt();
}

Nanos SdlHost::Sync(Nanos now) {
  const bool mappedNow = MapWithFirstPicture(now);
  WaitForWallClock(now);
  if (stage_ == Stage::kShown) Frame(mappedNow);
  EndIfAsked();
  return NextSync(now);
}

bool SdlHost::MapWithFirstPicture(Nanos now) {
  // Until the window maps there is nothing to see or hear, so the program's first steps run
  // unpaced and the window comes up at once; the wall clock is tied on at the map. It maps
  // with the first drawing in it rather than black (or, should nothing be drawn, a sync step
  // after the mode switch).
  if (stage_ != Stage::kHidden) return false;
  if (openedAt_ < 0) openedAt_ = now;
  if (now - openedAt_ < kSyncStep && !presenter_->PictureChanged()) return false;
  PresentFrame(true, SteadyNow());
  stage_ = Stage::kShown;
  return true;
}

void SdlHost::WaitForWallClock(Nanos now) {
  if (stage_ != Stage::kShown && stage_ != Stage::kRestored) return;
  Nanos wait = pacer_.Pace(now, SteadyNow());
  while (wait > 0 && !EndSignalArrived()) {
    const Nanos slice = std::min<Nanos>(wait, 20'000'000);
    std::this_thread::sleep_for(std::chrono::nanoseconds(slice));
    wait -= slice;
  }
}

void SdlHost::Frame(bool mappedNow) {
  PumpEvents(keys_, *this);
  const Nanos wall = SteadyNow();
  window_->Tend(wall);
  // The events of the map (shown, exposed) ask for the whole picture again: at the next sync.
  // The frames' pace starts with the first one that shows something drawn: until then every
  // sync looks, so the first drawing is on screen at once.
  if (!mappedNow && (presenter_->RedrawAsked() || wall >= nextFrame_)) PresentFrame(false, wall);
  // The icon is drawn once the first picture is out, which it would only have held up.
  if (drawnShown_) window_->SetIcon(options_.drawIcon);
}

void SdlHost::PresentFrame(bool force, Nanos wall) {
  drawnShown_ = presenter_->Present(force);
  if (drawnShown_) nextFrame_ = wall + window_->FrameInterval();
}

void SdlHost::EndIfAsked() {
  if (EndSignalArrived()) endRequested_ = true;
  if (endRequested_ && stage_ != Stage::kRestored) throw EndRequested{};
}

Nanos SdlHost::NextSync(Nanos now) const {
  // Each wake-up of the process shows one frame: the next call comes when the next frame is
  // due (at once while nothing drawn has been shown yet), and at least every sync step.
  const Nanos latest = now + kSyncStep;
  if (!window_) return latest;
  const Nanos frameDue = now + (nextFrame_ - pacer_.WallFor(now));
  return std::clamp(frameDue, now + kMinSyncStep, latest);
}

void SdlHost::KeyWanted(Nanos /*now*/) {
  if (!window_) return;
  presenter_->Present(stage_ != Stage::kShown);
  if (stage_ == Stage::kHidden) stage_ = Stage::kShown;
  window_->SetIcon(options_.drawIcon);
}

void SdlHost::PlayTone(const Tone& tone) {
  if (speaker_) speaker_->Play(pacer_.WallFor(tone.start), pacer_.WallFor(tone.end), tone.hz);
}

void SdlHost::Silence(Nanos at) {
  if (speaker_) speaker_->Silence(pacer_.WallFor(at));
}

void SdlHost::Spoilt() {
  presenter_->Spoilt();
}

void SdlHost::TexturesLost() {
  presenter_->TexturesLost();
}

void SdlHost::PointerMoved() {
  window_->PointerMoved(SteadyNow());
}

void SdlHost::WindowKeyPressed(WindowKey key) {
  switch (key) {
    case WindowKey::kToggleFullScreen:
      window_->ToggleFullScreen();
      presenter_->Spoilt();
      break;
    case WindowKey::kSavePicture:
      SavePicture();
      break;
    case WindowKey::kNone:
      break;
  }
}

void SdlHost::SavePicture() {
  std::string path = PicturePath(PicturesFolder(), std::time(nullptr));
  std::error_code ignored;
  if (const auto absolute = std::filesystem::absolute(path, ignored); !ignored) {
    path = absolute.string();
  }
  const std::string error = WriteIndexedPng(path, pixels_, kScreenWidth, kScreenHeight);
  std::string notice;
  if (error.empty()) {
    std::fprintf(stderr, "karvellon: saved the screen as %s\n", path.c_str());
    notice = "saved " + path;
  } else {
    std::fprintf(stderr, "karvellon: %s\n", error.c_str());
    notice = "could not save the picture: " + error;
  }
  window_->TitleNotice(notice, SteadyNow());
}

}  // namespace karvellon
