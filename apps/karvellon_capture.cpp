// karvellon-capture: runs the title screen on the headless host and writes what it showed.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <memory>

#include "display/machine.hpp"
#include "platform/headless/headless_host.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace {

constexpr int kBadOptions = 2;
constexpr int kLimitReached = 3;

}  // namespace

int main(int argc, char** argv) {
  using namespace karvellon;
  CLI::App app{
      "Runs the KARVELLON title screen headless, on virtual time, and records it.\n"
      "WHEN for --key: start, board, step:N. WHEN for --shot: board, marker:N, step:N, closing,\n"
      "exit. KEY: a character or Space, Enter, Escape, Tab, Shift+Tab, F1..F12, Up, Down, Left,\n"
      "Right, Home, End, PageUp, PageDown, Insert, Delete, Alt+A..Alt+Z, Ctrl+A..Ctrl+Z,\n"
      "Ctrl+Break, Shift, Ctrl, Alt. Without --key, Space is typed at step:24.",
      "karvellon-capture"};
  std::vector<std::string> keys;
  std::vector<std::string> shots;
  CaptureScript script;
  double maxSeconds = 3600;
  app.add_option("--key", keys, "type KEY at moment WHEN")->type_name("WHEN=KEY");
  app.add_option("--shot", shots, "save the screen as an indexed PNG at WHEN")
      ->type_name("WHEN=FILE.png");
  app.add_option("--gif", script.gifPath, "the whole run as an animated GIF, 25 frames/s")
      ->type_name("FILE");
  app.add_option("--wav", script.wavPath, "the speaker as 16-bit mono PCM at 44,100 Hz")
      ->type_name("FILE");
  app.add_option("--video", script.videoPath,
                 "the run as a video with its sound: .mp4 (H.264, AAC), .webm (VP9, Opus), .mkv "
                 "(H.264, AAC)")
      ->type_name("FILE");
  app.add_option("--video-scale", script.video.scale,
                 "each screen pixel as N x N pixels of the video (default 2)")
      ->type_name("N")
      ->check(CLI::Range(kMinVideoScale, kMaxVideoScale));
  app.add_option("--video-fps", script.video.fps, "video frames a second (default 30)")
      ->type_name("F")
      ->check(CLI::Range(kMinVideoFps, kMaxVideoFps));
  app.add_option("--trace", script.tracePath, "JSON Lines, one event a line")->type_name("FILE");
  app.add_option("--max-seconds", maxSeconds, "give up after S seconds of virtual time (status 3)")
      ->type_name("S")
      ->check(CLI::PositiveNumber);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return kBadOptions;
  }
  if (!script.videoPath.empty()) {
    const std::optional<VideoContainer> container = VideoContainerFor(script.videoPath);
    if (!container) {
      std::fprintf(stderr, "karvellon-capture: --video: FILE ends in .mp4, .webm or .mkv, got '%s'\n",
                   script.videoPath.c_str());
      return kBadOptions;
    }
    script.video.container = *container;
  }
  for (const std::string& key : keys) {
    if (auto error = AddKeyOption(script, key)) {
      std::fprintf(stderr, "karvellon-capture: %s\n%s", error->c_str(), app.help().c_str());
      return kBadOptions;
    }
  }
  for (const std::string& shot : shots) {
    if (auto error = AddShotOption(script, shot)) {
      std::fprintf(stderr, "karvellon-capture: %s\n%s", error->c_str(), app.help().c_str());
      return kBadOptions;
    }
  }
  script.limit = static_cast<Nanos>(std::min(maxSeconds, 9.0e9) * 1e9);

  HeadlessHost host(std::move(script));
  int status = 0;
  auto machine = std::make_unique<Machine>(host);
  auto state = std::make_unique<SharedState>();
  try {
    RunTitleSequence(*machine, *state);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const CaptureLimitReached&) {
    std::fprintf(stderr, "karvellon-capture: gave up after %g s of virtual time\n", maxSeconds);
    status = kLimitReached;
  }
  // The host still reads the machine's picture here.
  const std::vector<std::string> errors = host.Finish();
  for (const std::string& error : errors)
    std::fprintf(stderr, "karvellon-capture: %s\n", error.c_str());
  return errors.empty() ? status : 1;
}
