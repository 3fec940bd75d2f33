// The title screen in a window, with sound and the keyboard.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "machine/machine.hpp"
#include "platform/command_line.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "platform/sdl/x_session.hpp"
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
  // When the link cannot be read, this is just the bare name and error is set. The next line tests
  // error before calling exists, because exists takes the same error object and would overwrite
  // it.
  const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path() / kName;
  if (error || !fs::exists(beside, error)) return kName;
  const char* path = std::getenv("PATH");
  // With PATH unset the view is empty, the loop never runs and the full path is returned.
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    // For "/usr/bin:/opt/bin" the first pass finds the colon at 8, takes "/usr/bin" and leaves
    // "/opt/bin". The second finds none: substr(0, npos) takes the whole rest, and dirs becomes
    // empty, which ends the loop.
    const size_t colon = dirs.find(':');
    const std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty() || !fs::exists(fs::path(dir) / kName, error)) continue;
    // The first directory on the PATH that holds the name decides, as it does for a shell. The
    // files themselves are compared, not their spelling, so a symbolic link to the recorder still
    // gives the short name. A different file of that name, or a failed comparison, gives the full
    // path, so that the user does not start another program.
    return fs::equivalent(fs::path(dir) / kName, beside, error) ? kName : beside.string();
  }
  return beside.string();
}

// Returns the exit status for main to hand on, both when the host cannot start and when the
// display is lost during a show.
int NoDisplay(const std::string& why) {
  std::fprintf(stderr, "karvellon: %s; to record the show without a display: %s --gif show.gif\n",
               why.c_str(), CaptureCommand().c_str());
  return 1;
}

// Screen savers pass their hacks "-root" and "-window-id ID" with one dash: read them as the
// options they are.
std::vector<const char*> WithScreenSaverSpelling(int argc, char** argv) {
  // Copies the pointers only, so argv itself stays as it was. The replacements are string
  // literals, which live as long as the program.
  std::vector<const char*> args(argv, argv + argc);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // What follows "--" is no longer an option and stays as typed.
    if (arg == "--") break;
    if (arg == "-root") args[i] = "--root";
    if (arg == "-window-id") args[i] = "--window-id";
  }
  return args;
}

// A CLI11 validator accepts by returning an empty string; anything else is the error shown. The
// text is left unchanged, so main parses it again to get the number.
CLI::Validator WindowId() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (karvellon::ParseWindowId(text)) return {};
        return "must be an X window's id (decimal, or hexadecimal after 0x), not '" + text + "'";
      },
      "");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace karvellon;
  CLI::App app{"Shows the KARVELLON title screen in a window, with sound.", "karvellon"};
  app.footer(
      "Keys: Alt+Enter toggles full screen; Print Screen or Ctrl+Page Up (for desktops\n"
      "that take Print Screen) saves the picture; Ctrl+Break stops at once; any other key\n"
      "the show reads ends the tour. Closing the window, Ctrl+C and SIGTERM end the\n"
      "program.\n"
      "\n"
      "The picture fills the room: a whole multiple where one fills at least 95 % of it,\n"
      "otherwise smoothed down from the next multiple, and averaged below 1x.\n"
      "\n"
      "As a screen saver (--root, --window-id, also spelt -root, -window-id) the show runs\n"
      "in a loop, silently unless --sound is given, and leaves the pointer alone.\n"
      "\n"
      "Exit status: the program's own (0), 1 no window could be opened or the display or\n"
      "the window handed over was lost, 2 bad options.");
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
  app.add_flag("--pixel-exact", options.wholeOnly,
               "whole multiples of the picture only, never smoothed or averaged");
  bool root = false;
  std::string windowId;
  bool sound = false;
  app.add_flag("--root", root,
               "draw on the root window, or on the window XSCREENSAVER_WINDOW names (a screen "
               "saver's)");
  app.add_option("--window-id", windowId, "draw into the X window ID (a screen saver's)")
      ->type_name("ID")
      ->check(WindowId());
  app.add_flag("--sound", sound, "play sound with --root or --window-id, silent otherwise");
  const std::vector<const char*> args = WithScreenSaverSpelling(argc, argv);
  // A value here is an exit status to end with at once; an empty optional means the program goes
  // on.
  if (const std::optional<int> status =
          ParseCommandLine(app, static_cast<int>(args.size()), args.data()))
    return *status;
  const bool saver = root || !windowId.empty();
  if (root && !windowId.empty()) return BadOption(app, "--root and --window-id exclude each other");
  // The range check on --scale starts at 1, so a scale other than 0 means that the option was
  // given.
  if (saver && (options.fullScreen || options.scale != 0)) {
    return BadOption(app, std::string(root ? "--root" : "--window-id") +
                              " draws in a window of the screen saver's; --full-screen and "
                              "--scale are for the program's own");
  }
  if (sound && !saver) return BadOption(app, "--sound is for --root and --window-id");
  if (sound && options.mute) return BadOption(app, "--sound and --mute exclude each other");
  if (saver) {
    // What the screen saver hands over: the window XSCREENSAVER_WINDOW names, else the root.
    const char* handed = root ? std::getenv("XSCREENSAVER_WINDOW") : windowId.c_str();
    // An unset and an empty XSCREENSAVER_WINDOW both lead to the root window. With --window-id the
    // text cannot be empty here, since saver would be false.
    if (handed != nullptr && *handed != '\0') {
      const std::optional<unsigned long> id = ParseWindowId(handed);
      // An ID from --window-id has already passed the same parser in its validator, so only the
      // environment variable can fail here. That is why the message names it.
      if (!id) {
        std::fprintf(stderr, "karvellon: XSCREENSAVER_WINDOW is not an X window's id: '%s'\n",
                     handed);
        return 1;
      }
      options.target = {WindowTarget::Kind::kGiven, *id};
    } else {
      options.target = {WindowTarget::Kind::kRoot, 0};
    }
    // Overwrites what --mute set, without losing a choice: --sound together with --mute was
    // refused above, and without --sound a screen saver is silent anyway.
    options.mute = !sound;
    // A screen saver runs until it is ended, as an attract screen does.
    options.loop = true;
  }

  // Must be set before SdlHost::Start, which is given these options.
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
    // Made anew on every pass, so nothing in the machine or the shared state carries over to the
    // next show; only the host does. Both still exist when StartAgain is called and go at the end
    // of the pass.
    auto machine = std::make_unique<Machine>(*host);
    auto state = std::make_unique<SharedState>();
    try {
      // Two levels are needed because an exception thrown inside a handler is not caught by the
      // other handlers of the same try. The outer one takes a ProgramExit that leaves EndProgram,
      // so both kinds of ending meet in one place.
      try {
        RunTitleSequence(*machine, *state);
      } catch (const EndRequested&) {
        // The window closed or a signal came: end as the program's own end does.
        machine->EndProgram();
      }
    } catch (const ProgramExit& exit) {
      // A show that ran to its end and one cut short by the user both arrive as ProgramExit. With
      // --loop, EndAsked tells them apart: only the first kind goes round again.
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
