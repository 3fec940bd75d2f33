// The draw tool's run for the playground page: the page's worker fills in a request field by
// field, runs it, and reads the result as JSON and the picture as canvas colours. The run is the
// very one karvellon-draw makes (draw/draw_run.hpp).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw_export.hpp"
#include "draw/draw_run.hpp"
#include "draw/draw_steps.hpp"
#include "platform/web/canvas_colours.hpp"
#include "record/json_string.hpp"

namespace {

using namespace karvellon;

DrawRequest gRequest;
DrawResult gResult;
// The last request stepped through, and its steps as kept.
DrawRequest gStepsRequest;
std::unique_ptr<DrawSteps> gSteps;
std::string gReport;
std::vector<uint32_t> gRgba(kScreenPixels);

const char* FieldName(DrawField field) {
  switch (field) {
    case DrawField::kNone:
      return "none";
    case DrawField::kString:
      return "string";
    case DrawField::kRun:
      return "run";
    case DrawField::kText:
      return "text";
    case DrawField::kPosition:
      return "position";
    case DrawField::kColour:
      return "colour";
    case DrawField::kScale:
      return "scale";
    case DrawField::kAngle:
      return "angle";
  }
  return "none";
}

const char* EndName(DrawEnd end) {
  switch (end) {
    case DrawEnd::kRan:
      return "ran";
    case DrawEnd::kFailure:
      return "failure";
    case DrawEnd::kWorkLimit:
      return "limit";
    case DrawEnd::kBadRequest:
      return "bad";
  }
  return "bad";
}

std::string Number(std::optional<size_t> value) {
  return value ? std::to_string(*value) : "null";
}

std::string SiteJson(const DrawSite& site) {
  std::string out = "{\"field\":\"";
  out += FieldName(site.field);
  out += "\",\"index\":" + std::to_string(site.index);
  out += ",\"character\":" + Number(site.character);
  out += ",\"inString\":" + Number(site.inString);
  out += ",\"inStringCharacter\":" + Number(site.inStringCharacter) + "}";
  return out;
}

// Hands the worker the share of an export done, in whole percent.
EM_JS(void, TellProgress, (int percent), {
  if (self.karvellonDrawProgress) self.karvellonDrawProgress(percent);
});

// Whether two requests draw the same (their step counts aside).
bool SameDrawing(const DrawRequest& a, const DrawRequest& b) {
  return a.strings == b.strings && a.runs == b.runs && a.withText == b.withText &&
         a.text == b.text && a.position == b.position && a.colour == b.colour &&
         a.scale == b.scale && a.angle == b.angle && a.workLimit == b.workLimit;
}

// The result as the report's fields (left open for more) and its picture as canvas colours.
void Show(const DrawResult& result) {
  gResult = result;
  gReport = "{\"line\":";
  gReport += gResult.end == DrawEnd::kBadRequest ? "null" : JsonString(DrawJson(gResult));
  gReport += ",\"end\":\"";
  gReport += EndName(gResult.end);
  gReport += "\",\"message\":" + JsonString(gResult.message);
  gReport += ",\"site\":" + SiteJson(gResult.site);
  gReport += ",\"next\":" + (gResult.next ? SiteJson(*gResult.next) : std::string("null"));
  gReport += ",\"work\":" + std::to_string(gResult.work);
  gReport += ",\"workLimit\":" + std::to_string(gRequest.workLimit);
  gReport += ",\"steps\":" + std::to_string(gResult.steps);
  for (size_t i = 0; i < gRgba.size(); ++i) {
    gRgba[i] = i < gResult.pixels.size() ? kPaletteRgba[gResult.pixels[i] & 15] : kPaletteRgba[0];
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void karvellon_draw_reset() {
  gRequest = DrawRequest{};
}

EMSCRIPTEN_KEEPALIVE void karvellon_draw_add_string(const char* text, int length) {
  gRequest.strings.emplace_back(text, static_cast<size_t>(length));
}

EMSCRIPTEN_KEEPALIVE void karvellon_draw_add_run(const char* text, int length) {
  gRequest.runs.emplace_back(text, static_cast<size_t>(length));
}

// Field 0 the text, 1 its position, 2 colour, 3 scale, 4 angle. Any of them asks for the text.
EMSCRIPTEN_KEEPALIVE void karvellon_draw_set_text_field(int field, const char* text, int length) {
  std::string* fields[] = {&gRequest.text, &gRequest.position, &gRequest.colour, &gRequest.scale,
                           &gRequest.angle};
  if (field < 0 || field > 4) return;
  fields[field]->assign(text, static_cast<size_t>(length));
  gRequest.withText = true;
}

EMSCRIPTEN_KEEPALIVE void karvellon_draw_set_work_limit(double limit) {
  if (limit >= 1 && limit <= 9e15) gRequest.workLimit = static_cast<uint64_t>(limit);
}

// Only the first `steps` steps; a negative count runs them all.
EMSCRIPTEN_KEEPALIVE void karvellon_draw_set_steps(double steps) {
  if (steps < 0) {
    gRequest.steps.reset();
  } else if (steps <= 9e15) {
    gRequest.steps = static_cast<uint64_t>(steps);
  }
}

// Runs the request; returns the result as one JSON object: the tool's line ("line", null for a
// bad request), how it ended, the message, where, the work it took, the steps that ran and,
// when the steps asked for ran out, where the next one begins ("next").
EMSCRIPTEN_KEEPALIVE const char* karvellon_draw_run() {
  Show(RunDraw(gRequest));
  gReport += "}";
  return gReport.c_str();
}

// The request (its step count aside) after `steps` steps, as karvellon_draw_run reports a run
// cut there, with the steps of the whole request ("total") and where the step's own command
// begins ("command", null for step 0). The request is run whole and kept step by step the
// first time; later steps of the same request come from what was kept.
EMSCRIPTEN_KEEPALIVE const char* karvellon_draw_step(double stepsAsked) {
  const uint64_t steps = stepsAsked <= 0 ? 0 : static_cast<uint64_t>(std::min(stepsAsked, 9e15));
  if (!gSteps || !SameDrawing(gStepsRequest, gRequest)) {
    gSteps.reset();
    gStepsRequest = gRequest;
    gStepsRequest.steps.reset();
    gSteps = std::make_unique<DrawSteps>(gStepsRequest);
  }
  std::optional<DrawResult> kept = gSteps->At(steps);
  std::optional<DrawSite> command;
  if (steps > 0) command = gSteps->NextAt(steps - 1);
  if (steps > 0 && !command) {
    DrawRequest before = gStepsRequest;
    before.steps = steps - 1;
    command = RunDraw(before).next;
  }
  if (!kept) {
    DrawRequest cut = gStepsRequest;
    cut.steps = steps;
    kept = RunDraw(cut);
  }
  Show(*kept);
  gReport += ",\"total\":" + std::to_string(gSteps->Total());
  gReport += ",\"command\":" + (command ? SiteJson(*command) : std::string("null")) + "}";
  return gReport.c_str();
}

// The last run's picture: 640 x 480 canvas colours, row-major.
EMSCRIPTEN_KEEPALIVE const uint32_t* karvellon_draw_rgba() {
  return gRgba.data();
}

// The request drawn step by step as an animated GIF at `path`, each pixel `factor` x `factor`:
// a frame a step, or frames spread over a long request, the finished picture last, taken in one
// run. The worker hears the share done as it goes (karvellonDrawProgress).
// Returns "" or what went wrong.
EMSCRIPTEN_KEEPALIVE const char* karvellon_draw_save_gif(const char* path, int factor) {
  int told = -1;
  gReport = WriteDrawAnimation(path, gRequest, factor, [&told](double share) {
    const int percent = static_cast<int>(share * 100);
    if (percent == told) return;
    told = percent;
    TellProgress(percent);
  });
  return gReport.c_str();
}

// The last run's picture as an indexed PNG at `path`, each pixel `factor` x `factor`. Returns
// "" or what went wrong.
EMSCRIPTEN_KEEPALIVE const char* karvellon_draw_save_png(const char* path, int factor) {
  gReport = WriteScaledPng(path, gResult.pixels, factor);
  return gReport.c_str();
}

}  // extern "C"
