// karvellon-capture: runs the title screen on the headless host and writes what it showed.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "machine/machine.hpp"
#include "platform/command_line.hpp"
#include "platform/headless/headless_host.hpp"
#include "platform/headless/progress_line.hpp"
#include "record/atomic_file.hpp"
#include "record/memory_limit.hpp"
#include "record/shown_text.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace {

// Every option is checked before the host is built, so a bad command line is refused before the
// show starts. From then on the run goes through host.Finish, even when it stops at the time
// limit.
int Run(int argc, char** argv) {
  using namespace karvellon;
  CLI::App app{
      "Runs the KARVELLON title screen headless, on virtual time, and records it: at\n"
      "least one of --shot, --gif, --wav, --trace and --video.",
      "karvellon-capture"};
  app.footer(
      "WHEN for --key: start, board, step:N. WHEN for --shot: board, marker:N, step:N,\n"
      "closing, exit. KEY: a character, or Space, Enter, Escape, Tab, Shift+Tab, F1..F12,\n"
      "Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete, Alt+A..Alt+Z,\n"
      "Ctrl+A..Ctrl+Z, Ctrl+Break, Shift, Ctrl, Alt. Without --key, Space is typed at\n"
      "step:24.\n"
      "\n"
      "Exit status: the program's own (0), 1 an output could not be written or a --shot's\n"
      "moment never came, 2 bad options, 3 the --max-seconds limit.");
  app.set_version_flag("--version", "karvellon-capture " KARVELLON_VERSION,
                       "print the version and exit");
  // Keys and shots are gathered as plain text and taken apart only after parsing, so that their
  // errors can go through BadOption like the other checks.
  std::vector<std::string> keys;
  std::vector<std::string> shots;
  CaptureScript script;
  double maxSeconds = 3600;
  app.add_option("--key", keys, "type KEY at moment WHEN (repeatable)")->type_name("WHEN=KEY");
  app.add_option("--shot", shots, "save the screen at WHEN as an indexed PNG (repeatable)")
      ->type_name("WHEN=FILE");
  // Ties each output option to the place its path is stored, so one loop can check them all. The
  // pointers lead into script, so the table must not be used after script is moved into the host.
  struct FileOption {
    const char* name;
    std::string* path;
    CLI::Option* option;
  };
  std::vector<FileOption> files{
      {"--gif", &script.gifPath,
       app.add_option("--gif", script.gifPath,
                      "write the run as an animated GIF, 25 frames a second")},
      {"--wav", &script.wavPath,
       app.add_option("--wav", script.wavPath,
                      "write the speaker as 16-bit mono PCM at 44,100 Hz")},
      {"--trace", &script.tracePath,
       app.add_option("--trace", script.tracePath, "write the run's events as JSON Lines")},
      {"--video", &script.videoPath,
       app.add_option("--video", script.videoPath,
                      "write the run as a video with its sound: .mp4 (H.264, AAC), .webm (VP9, "
                      "Opus) or .mkv (H.264, AAC)")},
  };
  for (FileOption& file : files) file.option->type_name("FILE");
  // Relies on --video being the last entry of the table; an output added after it would break the
  // --video-scale and --video-fps check below.
  CLI::Option* videoOption = files.back().option;
  CLI::Option* videoScaleOption =
      app.add_option("--video-scale", script.video.scale,
                     "each screen pixel as N x N pixels of the video, 1 to 4 (default 2)");
  videoScaleOption->type_name("N")->check(WholeNumberFrom(kMinVideoScale, kMaxVideoScale));
  CLI::Option* videoFpsOption = app.add_option("--video-fps", script.video.fps,
                                               "video frames a second, 24 to 60 (default 30)");
  videoFpsOption->type_name("F")->check(WholeNumberFrom(kMinVideoFps, kMaxVideoFps));
  CLI::Option* maxSecondsOption =
      app.add_option("--max-seconds", maxSeconds,
                     "give up after S seconds of virtual time, status 3 (default 3600)");
  maxSecondsOption->type_name("S")->check(PositiveSeconds());

  if (const std::optional<int> status = ParseCommandLine(app, argc, argv)) return *status;
  for (const std::string& key : keys)
    if (auto error = AddKeyOption(script, key)) return BadOption(app, *error);
  for (const std::string& shot : shots)
    if (auto error = AddShotOption(script, shot)) return BadOption(app, *error);

  // The video's own settings mean nothing without a video: surely --video was forgotten.
  for (const CLI::Option* setting : {videoScaleOption, videoFpsOption}) {
    // Counts uses of the option instead of comparing values: "--video-scale 2" equals the default
    // and is still refused without --video.
    if (setting->count() > 0 && videoOption->count() == 0)
      return BadOption(app, setting->get_name() + " sets up the video: give --video FILE too");
  }
  std::vector<NamedOutput> outputs;
  for (const FileOption& file : files) {
    // Goes by the count, not by an empty path, so an option given with an empty name is refused on
    // the next line instead of being passed over.
    if (file.option->count() == 0) continue;
    if (file.path->empty()) return BadOption(app, std::string(file.name) + " wants a file name");
    // A video's container goes by its name's ending, which "-" lacks; the check below says so.
    if (file.path != &script.videoPath) *file.path = OutputPath(*file.path);
    // Added after the path may have been rewritten, so the checks below see the same name that
    // script now holds.
    outputs.push_back({std::string(file.name) + " ", *file.path});
  }
  if (!script.videoPath.empty()) {
    const std::optional<VideoContainer> container = VideoContainerFor(script.videoPath);
    if (!container)
      return BadOption(app, "--video: the file's name ends in .mp4, .webm or .mkv, not " +
                                Quoted(script.videoPath));
    script.video.container = *container;
  }
  for (const Shot& shot : script.shots)
    outputs.push_back({"--shot " + MomentName(shot.when) + "=", shot.path});
  // A run that writes nothing shows nobody anything: surely a forgotten option.
  if (outputs.empty())
    return BadOption(app, "nothing to write: give --shot, --gif, --wav, --trace or --video");
  // Needs the complete list, shots included, since any two outputs could name the same file.
  if (const std::string error = SameFileError(outputs); !error.empty())
    return BadOption(app, error);
  // An unusable path ends with status 1, as a failed output, while the mistakes above end with 2,
  // as bad options.
  for (const NamedOutput& output : outputs) {
    if (const std::string error = CheckOutputPath(output.path); !error.empty()) {
      Complain(app, error);
      return kStatusOutputFailed;
    }
  }
  // 9e9 s is centuries, and still fits the clock's nanoseconds.
  script.limit = static_cast<Nanos>(std::min(maxSeconds, 9.0e9) * 1e9);
  // Copied out before script is moved from, because the progress line needs it afterwards. The
  // default of 3600 s gives 3.6e12 ns.
  const Nanos limit = script.limit;

  // Comes before the host is built, so signals are already handled when recording begins.
  RemoveTemporaryFilesOnSignals();
  HeadlessHost host(std::move(script));
  // The host collects its start-up errors instead of stopping at one, so the user sees them all
  // before the run is given up.
  if (!host.Errors().empty()) {
    for (const std::string& error : host.Errors()) Complain(app, error);
    return kStatusOutputFailed;
  }
  // Long recordings (a video of many laps) take a while; a terminal is told how far they got.
  std::optional<ProgressLine> progress;
  // Without a terminal, progress stays empty and redirected error output holds messages only.
  if (::isatty(STDERR_FILENO) == 1) {
    // Passes 0 unless --max-seconds was typed, although the default limit still applies to the
    // run.
    progress.emplace(stderr, app.get_name(), maxSecondsOption->count() > 0 ? limit : 0);
    // The callback refers to progress, which is declared after the host and so destroyed before
    // it; the host must not call it from its destructor.
    host.OnProgress([&progress](Nanos now) { progress->Update(now); });
  }
  int status = 0;
  // Declared outside the try, because locals inside it would be gone before the handlers and
  // host.Finish run.
  auto machine = std::make_unique<Machine>(host);
  auto state = std::make_unique<SharedState>();
  try {
    RunTitleSequence(*machine, *state);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const CaptureLimitReached&) {
    // Cleared first, so that the message does not land on the same terminal line as the progress.
    if (progress) progress->Clear();
    char seconds[32];
    // Prints the seconds asked for, not the capped limit: 3600 gives "3600", and 1e10 gives
    // "1e+10" although the run stops at 9e9.
    std::snprintf(seconds, sizeof seconds, "%g", maxSeconds);
    Complain(app, std::string("gave up after ") + seconds + " s of virtual time");
    status = kStatusLimit;
  }
  // The host still reads the machine's picture here.
  const std::vector<std::string> errors = host.Finish(status);
  if (progress) progress->Clear();
  for (const std::string& error : errors) Complain(app, error);
  // A failed output outranks the run's own status: a run that hit the limit and also could not
  // write a file ends with 1, not 3.
  return errors.empty() ? status : kStatusOutputFailed;
}

}  // namespace

int main(int argc, char** argv) {
  // Memory that runs out unwinds the run: every temporary file is removed on the way, older
  // outputs stay as they were, and the run ends with one line saying so.
  try {
    // Caught out here, not inside Run, so the host, machine and state have already given back
    // their memory when the message is built.
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "karvellon-capture: %s\n", karvellon::OutOfMemory().c_str());
    return karvellon::kStatusOutputFailed;
  }
}
