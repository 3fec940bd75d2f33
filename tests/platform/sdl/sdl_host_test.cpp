// The window host on SDL's dummy video driver: keys reach the keyboard handler, the window's
// close ends the program, and virtual time is paced to the wall clock.
#include "platform/sdl/sdl_host.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace karvellon {
namespace {

struct RecordingKeys final : KeyboardHandler {
  void HandleKeyPress(const KeyPress& key) override { keys.push_back(key); }
  std::vector<KeyPress> keys;
};

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);  // asked for by name, so it counts as a display
    std::string why;
    host_ = SdlHost::Start(WindowOptions{.mute = true}, why);
    ASSERT_TRUE(host_) << why;
    host_->Attach(pixels_, keys_);
    host_->OpenDisplay();
  }
  void TearDown() override {
    if (host_) host_->RestoreDisplay();
    unsetenv("SDL_VIDEODRIVER");
  }

  static void PushKey(SDL_Keycode key, uint16_t mod, const char* text) {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = key;
    down.key.keysym.mod = mod;
    SDL_PushEvent(&down);
    if (text != nullptr) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
      SDL_PushEvent(&typed);
    }
  }

  std::vector<uint8_t> pixels_ = std::vector<uint8_t>(kScreenPixels, 1);
  RecordingKeys keys_;
  std::unique_ptr<SdlHost> host_;
};

TEST_F(SdlHostTest, KeysArriveOnceEachAtTheNextSync) {
  PushKey(SDLK_a, 0, "a");
  PushKey(SDLK_a, KMOD_LALT, "a");
  PushKey(SDLK_LSHIFT, KMOD_LSHIFT, nullptr);
  PushKey(SDLK_RETURN, KMOD_LALT, nullptr);  // the window's own: full screen, not a key
  PushKey(SDLK_PAGEUP, KMOD_NUM, nullptr);
  const Nanos next = host_->Sync(0);
  EXPECT_GT(next, 0);
  ASSERT_EQ(keys_.keys.size(), 4u);
  EXPECT_EQ(keys_.keys[0], (KeyPress{'a', 0x1E}));
  EXPECT_EQ(keys_.keys[1], (KeyPress{0, 0x1E, false, false, true}));
  EXPECT_TRUE(keys_.keys[2].modifierOnly);
  EXPECT_EQ(keys_.keys[3], (KeyPress{0, 0x49}));
}

TEST_F(SdlHostTest, ClosingTheWindowEndsAtTheNextSyncAndOnlyBeforeTheRestore) {
  host_->Sync(0);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  EXPECT_THROW(host_->Sync(SdlHost::kSyncStep), EndRequested);
  host_->RestoreDisplay();
  // Once restored, the end is under way: time may still pass without a second request.
  EXPECT_NO_THROW(host_->Sync(2 * SdlHost::kSyncStep));
}

TEST_F(SdlHostTest, VirtualTimeNeverRunsAheadOfTheWallClock) {
  const Nanos ms = 1'000'000;
  // The wall clock is read before the first sync fixes the pace: read after it, a preemption
  // in between would shorten the measured span by its own length.
  const Nanos wallStart = SteadyNow();
  // Each sync comes 10 ms after the point the last one asked for. What returns is only the
  // next sync point; the virtual time reached is what the last call was given.
  Nanos now = 0;
  Nanos next = host_->Sync(now);
  while (now < 60 * ms) {
    now = next + 10 * ms;
    next = host_->Sync(now);
  }
  // Sleeps may run long on a busy machine, never short.
  EXPECT_GE(SteadyNow() - wallStart, now - ms);
}

// The window the host opened (the only one).
SDL_Window* OnlyWindow() {
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  }
  return nullptr;
}

bool Mapped(SDL_Window* window) {
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
}

TEST(SdlHostMap, TheWindowMapsWithTheFirstDrawingOrASyncStepAfterTheModeSwitch) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  for (const bool drawn : {true, false}) {
    SCOPED_TRACE(drawn ? "drawn at once" : "nothing drawn");
    std::string why;
    std::unique_ptr<SdlHost> host = SdlHost::Start(WindowOptions{.mute = true}, why);
    ASSERT_TRUE(host) << why;
    std::vector<uint8_t> pixels(kScreenPixels, 0);
    RecordingKeys keys;
    host->Attach(pixels, keys);
    host->OpenDisplay();
    SDL_Window* window = OnlyWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Mapped(window)) << "mapped before the first sync";
    const Nanos start = 5'000'000;
    if (drawn) pixels[kScreenWidth * 19 + 19] = 1;
    host->Sync(start);
    EXPECT_EQ(Mapped(window), drawn);
    host->Sync(start + SdlHost::kSyncStep - 1);
    EXPECT_EQ(Mapped(window), drawn);
    host->Sync(start + SdlHost::kSyncStep);
    EXPECT_TRUE(Mapped(window));
    host->RestoreDisplay();
  }
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace karvellon
