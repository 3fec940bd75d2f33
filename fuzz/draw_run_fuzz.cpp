// Runs arbitrary requests through the draw runner. The input is split at NUL bytes into fields;
// a field's first byte says what it is: 'S' a string (NAME=TEXT), 'R' a run, 'T', 'P', 'C', 'K'
// or 'A' the text, position, colour, scale or angle (any of them asks for the text), 'N' the
// number of steps to run (its bytes as a count), the rest taken as a run. The work limit is small
// so that no input runs long. Whatever stopped the run must be a fault of the language's own or the
// limit, and the place it names must lie in the request: a field that exists, a character no
// further than its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "draw/draw_run.hpp"
#include "machine/fault.hpp"

namespace {

using namespace karvellon;

bool Expected(std::string_view message) {
  for (const std::string_view known :
       {kIllegalFunctionCall, kOverflow, kOutOfMemory, kSubscriptOutOfRange, kTypeMismatch,
        kOutOfStackSpace, kWorkLimitReached})
    if (message == known) return true;
  return false;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

// The character must be in the text or just past its end.
void CheckCharacter(std::optional<size_t> character, std::string_view text) {
  if (character) Check(*character <= text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DrawRequest request;
  request.workLimit = 200'000;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  while (!input.empty()) {
    const size_t end = input.find('\0');
    std::string_view field = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    const char kind = field.empty() ? 'R' : field.front();
    if (!field.empty()) field.remove_prefix(1);
    std::string* text = nullptr;
    switch (kind) {
      case 'S':
        request.strings.emplace_back(field);
        continue;
      case 'T':
        text = &request.text;
        break;
      case 'P':
        text = &request.position;
        break;
      case 'C':
        text = &request.colour;
        break;
      case 'K':
        text = &request.scale;
        break;
      case 'A':
        text = &request.angle;
        break;
      case 'N': {
        uint64_t steps = 0;
        for (const char c : field) steps = steps * 31 + static_cast<unsigned char>(c);
        request.steps = steps % 4096;
        continue;
      }
      default:
        request.runs.emplace_back(field);
        continue;
    }
    text->assign(field);
    request.withText = true;
  }

  const DrawResult result = RunDraw(request);
  if (request.steps && result.end != DrawEnd::kBadRequest) Check(result.steps <= *request.steps);
  if (result.end == DrawEnd::kRan) {
    Check(result.work <= request.workLimit);
    return 0;
  }
  const DrawSite& site = result.site;
  if (result.end == DrawEnd::kBadRequest) {
    Check(result.pixels.empty());
  } else {
    Check(Expected(result.message));
    Check(result.pixels.size() == static_cast<size_t>(kScreenPixels));
    if (result.end == DrawEnd::kWorkLimit) Check(result.work > request.workLimit);
  }
  switch (site.field) {
    case DrawField::kNone:
      break;
    case DrawField::kString:
      Check(site.index < request.strings.size());
      CheckCharacter(site.character, request.strings[site.index]);
      break;
    case DrawField::kRun:
      Check(site.index < request.runs.size());
      CheckCharacter(site.character, request.runs[site.index]);
      break;
    case DrawField::kText:
      Check(request.withText);
      CheckCharacter(site.character, request.text);
      break;
    case DrawField::kPosition:
      CheckCharacter(site.character, request.position);
      break;
    case DrawField::kColour:
      CheckCharacter(site.character, request.colour);
      break;
    case DrawField::kScale:
      CheckCharacter(site.character, request.scale);
      break;
    case DrawField::kAngle:
      CheckCharacter(site.character, request.angle);
      break;
  }
  if (site.inString) {
    Check(*site.inString < request.strings.size());
    CheckCharacter(site.inStringCharacter, request.strings[*site.inString]);
  }
  return 0;
}
