// The title screen in a window, with sound and the keyboard.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "machine/machine.hpp"
#include "platform/command_line.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "title/marker_icon.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace {

// How to call the recorder beside this program: by name when that is what the PATH finds
// (installed), else by its full path (say, right after a build).
std::string CaptureCommand() {
  namespace fs = std::filesystem;
  constexpr const char* kName = "karvellon-capture";
  std::error_code error;
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / kName;
  if (error || !fs::exists(beside, error)) return kName;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || !fs::exists(fs::path(dir) / kName, error)) continue;
    return fs::equivalent(fs::path(dir) / kName, beside, error) ? kName : beside.string();
  }
  return beside.string();
}

int NoDisplay(const std::string& why) {
  std::fprintf(stderr, "karvellon: %s; to record the show without a display: %s --gif show.gif\n",
               why.c_str(), CaptureCommand().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace karvellon;
  CLI::App app{"Shows the KARVELLON title screen in a window, with sound.", "karvellon"};
  app.footer(
      "Keys: any key the show reads ends the tour; Alt+Enter toggles full screen; Print\n"
      "Screen saves the picture; Ctrl+Break stops at once. Closing the window, Ctrl+C and\n"
      "SIGTERM end the program.\n"
      "\n"
      "Exit status: the program's own (0), 1 no window could be opened or the display was\n"
      "lost, 2 bad options.");
  app.set_version_flag("--version", "karvellon " KARVELLON_VERSION, "print the version and exit");
  WindowOptions options;
  app.add_flag("--full-screen", options.fullScreen, "start in full screen");
  app.add_option("--scale", options.scale,
                 "window size at start as N times 640 x 480, 1 to 16 (default: the largest "
                 "that fits the desktop)")
      ->type_name("N")
      ->check(WholeNumberFrom(1, 16));
  app.add_flag("--mute", options.mute, "play no sound");
  app.add_flag("--loop", options.loop,
               "start the show again after its closing screen, until the program is ended");
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv)) return *status;

  options.drawIcon = [] {
    IconPicture icon = DrawMarkerIcon(64);
    return IconPixels{icon.size, std::move(icon.rgba)};
  };
  std::string why;
  std::unique_ptr<SdlHost> host = SdlHost::Start(options, why);
  if (!host) return NoDisplay(why);
  // Each show on a machine of its own, as the program starts; with --loop, one after the other
  // until the window closes or a signal comes.
  for (;;) {
    auto machine = std::make_unique<Machine>(*host);
    auto state = std::make_unique<SharedState>();
    try {
      try {
        RunTitleSequence(*machine, *state);
      } catch (const EndRequested&) {
        // The window closed or a signal came: end as the program's own end does.
        machine->EndProgram();
      }
    } catch (const ProgramExit& exit) {
      if (!options.loop || host->EndAsked()) {
        host->RestoreDisplay();
        return exit.status;
      }
    } catch (const DisplayUnavailable& error) {
      return NoDisplay(error.what());
    }
    host->StartAgain();
  }
}
