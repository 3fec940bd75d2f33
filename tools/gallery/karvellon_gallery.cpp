// karvellon-gallery: writes the playground's gallery as a script for the page, each entry a
// playground state (its link's fragment). The show's own art is taken from a run of the title
// sequence itself: its strings, its lettering calls as the renderer gets them, and the pictures
// of its stages for what it draws without the macro language (boxes, circle, flood paint),
// turned into macro commands. Each entry of the show's art is run through the draw runner and
// checked against the show's pixels before it is written; a difference fails the build.
//   karvellon-gallery > draw-gallery.js
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pc_keys.hpp"
#include "draw/draw_run.hpp"
#include "lettering/glyphs.hpp"
#include "machine/fault.hpp"
#include "machine/machine.hpp"
#include "machine/number_format.hpp"
#include "record/json_string.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace karvellon {
namespace {

using Picture = std::vector<uint8_t>;

struct Lettering {
  std::string stage;
  std::string text, position, colour, scale, angle;
};

// The show on a host that records: the picture when each stage begins and at the first marker
// and the end of the closing pause, every lettering call, and a key after the first tour step.
class Recorder final : public Host {
 public:
  void Attach(std::span<const uint8_t> pixels, KeyboardHandler& keys) override {
    pixels_ = pixels;
    keys_ = &keys;
  }
  void OpenDisplay() override {}
  void RestoreDisplay() override {}
  Nanos Sync(Nanos now) override { return now + kNanosPerSecond; }
  void PlayTone(const Tone&) override {}
  void Silence(Nanos) override {}
  void OnStage(Nanos, std::string_view name) override {
    stage_ = name;
    shots[std::string(name)] = Picture(pixels_.begin(), pixels_.end());
  }
  void OnMarker(Nanos, int step) override {
    if (step != 1) return;
    shots["marker:1"] = Picture(pixels_.begin(), pixels_.end());
    markerEnd = machine->Surface().PenPosition();
  }
  void OnStep(Nanos, int step, int, int32_t) override {
    if (step == 1) keys_->HandleKeyPress(kSpaceKey);
  }
  void OnClosingPauseEnd(Nanos) override {
    shots["closing"] = Picture(pixels_.begin(), pixels_.end());
  }
  void OnLettering(std::string_view text, std::string_view position, std::string_view colour,
                   std::string_view scale, std::string_view angle) override {
    letterings.push_back({stage_, std::string(text), std::string(position), std::string(colour),
                          std::string(scale), std::string(angle)});
  }

  Machine* machine = nullptr;
  std::map<std::string, Picture> shots;
  std::vector<Lettering> letterings;
  Pen markerEnd;

 private:
  std::span<const uint8_t> pixels_;
  KeyboardHandler* keys_ = nullptr;
  std::string stage_;
};

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Entry {
  std::string name;
  std::string about;
  bool show = false;  // the show's own art
  DrawRequest request;
  // Where the entry's picture is the show's: areas of the show's pictures, by the recorder's
  // names for its moments ("board", "marker:1", "closing"), or "frame" for the frame stage.
  std::vector<std::pair<std::string, Area>> same;
};

// One line on the forms the show makes from numbers at run time, where an entry carries them: a
// number turned into text begins with a blank (the place of a minus sign), so "TA+ 0" is the
// renderer's turn command with the angle 0 after it, and "C 0" or "bm 465, 45" a colour or a
// move of the show's own numbers.
std::string FormsNote(const DrawRequest& request) {
  std::vector<std::string_view> texts(request.runs.begin(), request.runs.end());
  texts.insert(texts.end(), request.strings.begin(), request.strings.end());
  if (request.withText) {
    texts.insert(texts.end(), {request.position, request.colour, request.scale});
  }
  bool turn = false;
  bool spaced = false;
  for (const std::string_view text : texts) {
    if (text.find("TA+ ") != std::string_view::npos) turn = true;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      if (text[i] == ' ' && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i - 1] != '+') {
        spaced = true;
      }
    }
  }
  std::string note;
  if (turn) {
    note =
        "TA+ 0 is a turn of 0 degrees: the show writes the 0 as a number made text, which "
        "begins with a blank.";
  }
  if (spaced) {
    if (!note.empty()) note += " ";
    note += "C 0 and bm 465, 45 are the show's numbers made text, each with a blank before it.";
  }
  return note;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "karvellon-gallery: %s\n", what.c_str());
  std::exit(1);
}

uint8_t At(const Picture& picture, int x, int y) {
  return picture[static_cast<size_t>(y) * kScreenWidth + x];
}

std::string Number(int n) {
  return std::to_string(n);
}

// An outline box as moves from its top left corner, the pen back there at the end.
std::string BoxMacro(int x1, int y1, int x2, int y2) {
  return "BM" + Number(x1) + "," + Number(y1) + "R" + Number(x2 - x1) + "D" + Number(y2 - y1) +
         "L" + Number(x2 - x1) + "U" + Number(y2 - y1);
}

// The outline boxes of `colour` in `picture`: each found from its top left corner.
std::string BoxesOf(const Picture& picture, int colour) {
  std::string macro;
  for (int y = 1; y + 1 < kScreenHeight; ++y) {
    for (int x = 1; x + 1 < kScreenWidth; ++x) {
      if (At(picture, x, y) != colour || At(picture, x - 1, y) == colour ||
          At(picture, x, y - 1) == colour || At(picture, x + 1, y) != colour ||
          At(picture, x, y + 1) != colour)
        continue;
      int right = x;
      while (right + 1 < kScreenWidth && At(picture, right + 1, y) == colour) ++right;
      int bottom = y;
      while (bottom + 1 < kScreenHeight && At(picture, x, bottom + 1) == colour) ++bottom;
      macro += BoxMacro(x, y, right, bottom);
    }
  }
  return macro;
}

// Every pixel of `colour` in `picture` within `area`, as one drawn move for each run in a row.
std::string PixelsOf(const Picture& picture, int colour, Area area) {
  std::string macro;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      if (At(picture, x, y) != colour) continue;
      int end = x;
      while (end + 1 < area.x + area.w && At(picture, end + 1, y) == colour) ++end;
      macro += "BM" + Number(x) + "," + Number(y) + "R" + Number(end - x);
      x = end;
    }
  }
  return macro;
}

// The pixels of `colour` joined to (x, y) through pixels of that colour: their bounding box.
Area RegionAround(const Picture& picture, int x, int y) {
  const uint8_t colour = At(picture, x, y);
  std::vector<bool> seen(picture.size());
  std::deque<std::pair<int, int>> queue{{x, y}};
  seen[static_cast<size_t>(y) * kScreenWidth + x] = true;
  int left = x, right = x, top = y, bottom = y;
  while (!queue.empty()) {
    const auto [px, py] = queue.front();
    queue.pop_front();
    left = std::min(left, px);
    right = std::max(right, px);
    top = std::min(top, py);
    bottom = std::max(bottom, py);
    const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& step : steps) {
      const int nx = px + step[0];
      const int ny = py + step[1];
      if (nx < 0 || ny < 0 || nx >= kScreenWidth || ny >= kScreenHeight) continue;
      const size_t at = static_cast<size_t>(ny) * kScreenWidth + nx;
      if (seen[at] || picture[at] != colour) continue;
      seen[at] = true;
      queue.emplace_back(nx, ny);
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

// The largest region of one colour in the picture, found from a pixel of it: a filled box
// stays the largest though lettering lies on it.
Area LargestRegion(const Picture& picture, int colour) {
  Area best;
  std::vector<bool> done(picture.size());
  for (int y = 0; y < kScreenHeight; y += 4) {
    for (int x = 0; x < kScreenWidth; x += 4) {
      if (At(picture, x, y) != colour || done[static_cast<size_t>(y) * kScreenWidth + x]) continue;
      const Area area = RegionAround(picture, x, y);
      for (int yy = area.y; yy < area.y + area.h; ++yy)
        for (int xx = area.x; xx < area.x + area.w; ++xx)
          done[static_cast<size_t>(yy) * kScreenWidth + xx] = true;
      if (area.w * area.h > best.w * best.h) best = area;
    }
  }
  return best;
}

Area Grown(Area area, int by) {
  return {area.x - by, area.y - by, area.w + 2 * by, area.h + 2 * by};
}

// The glyph run the renderer makes of `text`.
std::string GlyphRun(const GlyphTable& glyphs, std::string_view text) {
  std::string run;
  for (const char c : text) run += glyphs[static_cast<unsigned char>(c)];
  return run;
}

// A run that letters as the renderer does: the turn, the colour, scale and position macros,
// then the glyph run, here a string of its own named `name`.
std::string LetteringRun(const Lettering& l, std::string_view name) {
  return "TA+" + l.angle + l.colour + l.scale + l.position + "X{" + std::string(name) + "}";
}

void AsText(DrawRequest& request, const Lettering& l) {
  request.withText = true;
  request.text = l.text;
  request.position = l.position;
  request.colour = l.colour;
  request.scale = l.scale;
  request.angle = l.angle;
}

std::vector<const Lettering*> LetteringsOf(const Recorder& show, std::string_view stage) {
  std::vector<const Lettering*> out;
  for (const Lettering& l : show.letterings)
    if (l.stage == stage) out.push_back(&l);
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  return text;
}

// ---- The show's art ----

Entry ShowEntry(std::string name, std::string about) {
  Entry e;
  e.name = std::move(name);
  e.about = std::move(about);
  e.show = true;
  return e;
}

// A cell of the ring as the ring makes it: the edges round it, then the paint from its seed.
void AddCell(DrawRequest& r, const Station& station, const Area& edge) {
  r.runs.push_back("C1" + BoxMacro(edge.x, edge.y, edge.x + edge.w - 1, edge.y + edge.h - 1));
  r.runs.push_back("BM" + Number(static_cast<int>(station.x)) + "," +
                   Number(static_cast<int>(station.y)) + "P" +
                   Number(static_cast<int>(station.colour)) + ",1");
}

Entry TitleEntry(const Recorder& show, const SharedState& state) {
  const Picture& frame = show.shots.at("ring");  // the frame stage complete
  Entry e = ShowEntry(
      "The title word",
      "The frame, the title word and its registered mark, as the board draws them: the "
      "boxes and the mark's circle as moves, the word and the mark as the show's own strings.");
  DrawRequest& r = e.request;
  r.strings = {"TITLE=" + state.TitleArt, "MARK=" + state.RegisteredMark};
  r.runs.push_back("C1" + BoxesOf(frame, 1));
  r.runs.push_back("X{TITLE}");
  // The circle: the show draws it round a point below where the word ends.
  r.runs.push_back("C14" + PixelsOf(frame, 14, {100, 80, 439, 319}));
  r.runs.push_back("BM" + Number(static_cast<int>(state.TitleEndX)) + "," +
                   Number(static_cast<int>(state.TitleEndY)) + "X{MARK}");
  e.same = {{"frame", {0, 0, kScreenWidth, kScreenHeight}}};
  return e;
}

Entry StationEntry(const Recorder& show, const SharedState& state, int number) {
  const Picture& ring = show.shots.at("captions");  // the ring complete
  const Station& station = state.StationTable.at(static_cast<size_t>(number));
  const int x = static_cast<int>(station.x);
  const int y = static_cast<int>(station.y);
  const Area cell = RegionAround(ring, x, y);
  const Area edge = Grown(cell, 1);
  Entry e =
      ShowEntry("Station " + Number(number),
                "One cell of the ring: its edges, its paint and its number, with the ring's own "
                "position and colour macros.");
  DrawRequest& r = e.request;
  AddCell(r, station, edge);
  for (const Lettering* l : LetteringsOf(show, "ring")) {
    if (Trimmed(l->text) == Number(number)) AsText(r, *l);
  }
  if (!r.withText) Fail("station " + Number(number) + " has no number");
  e.same = {{"board", edge}};
  return e;
}

Entry MarkerEntry(const Recorder& show, const SharedState& state) {
  const Picture& ring = show.shots.at("captions");
  const Station& station = state.StationTable.at(1);
  const Area cell = RegionAround(ring, static_cast<int>(station.x), static_cast<int>(station.y));
  const Area edge = Grown(cell, 1);
  // Where the marker started: where it ended, less how far its moves take the pen.
  VirtualClock clock;
  DrawingSurface scratch(clock);
  MacroLanguage macro(scratch);
  scratch.EnterGraphicsMode();
  macro.RunMacro(std::string(state.NormalScale) + "BM320,240");
  macro.RunMacro(state.MarkerIcon);
  const int startX = show.markerEnd.x - (scratch.PenPosition().x - 320);
  const int startY = show.markerEnd.y - (scratch.PenPosition().y - 240);
  Entry e =
      ShowEntry("The marker",
                "The tour's marker in the first station's cell, where the tour shows it first: "
                "its outline, then two paints inside it.");
  DrawRequest& r = e.request;
  r.strings = {"MARKER=" + state.MarkerIcon};
  AddCell(r, station, edge);
  r.runs.push_back(std::string(state.NormalScale) + "BM" + Number(startX) + "," + Number(startY) +
                   "X{MARKER}");
  e.same = {{"marker:1", edge}};
  return e;
}

Entry CaptionsEntry(const Recorder& show, const SharedState& state) {
  const Picture& board = show.shots.at("tour");  // the captions complete
  const std::vector<const Lettering*> words = LetteringsOf(show, "captions");
  if (words.size() != 5) Fail("the captions stage letters " + Number(int(words.size())) + " times");
  Entry e =
      ShowEntry("The captions",
                "The caption boxes and their words: each word is its glyphs' strings run one after "
                "the other, as the stroke text does; the tagline is the stroke text itself.");
  DrawRequest& r = e.request;
  AsText(r, *words[0]);
  std::map<std::string, bool> named;
  size_t next = 1;
  for (const int colour : {12, 14}) {
    const Area box = LargestRegion(board, colour);
    r.runs.push_back("C" + Number(colour) +
                     BoxMacro(box.x, box.y, box.x + box.w - 1, box.y + box.h - 1) + "BF1P" +
                     Number(colour) + "," + Number(colour));
    for (int k = 0; k < 2 && next < words.size(); ++k, ++next) {
      const Lettering& word = *words[next];
      if (!named[word.text]) {
        r.strings.push_back(word.text + "=" + GlyphRun(state.GlyphTable, word.text));
        named[word.text] = true;
      }
      r.runs.push_back(LetteringRun(word, word.text));
    }
    e.same.emplace_back("board", box);
  }
  return e;
}

Entry ClosingEntry(const Recorder& show, const SharedState& state) {
  const std::vector<const Lettering*> lines = LetteringsOf(show, "closing");
  if (lines.size() != 2) Fail("the closing letters " + Number(int(lines.size())) + " times");
  Entry e =
      ShowEntry("The closing lines",
                "The closing screen: the whole screen painted blue from its corner, then the two "
                "lines, the first as its glyphs' strings and the second as stroke text.");
  DrawRequest& r = e.request;
  r.strings = {"LINE=" + GlyphRun(state.GlyphTable, lines[0]->text)};
  r.runs = {"BM0,0P1,1", LetteringRun(*lines[0], "LINE")};
  AsText(r, *lines[1]);
  e.same = {{"closing", {0, 0, kScreenWidth, kScreenHeight}}};
  return e;
}

// ---- Pieces of our own ----

Entry Piece(std::string name, std::string about, std::vector<std::string> strings,
            std::vector<std::string> runs) {
  Entry e;
  e.name = std::move(name);
  e.about = std::move(about);
  e.request.strings = std::move(strings);
  e.request.runs = std::move(runs);
  return e;
}

std::vector<Entry> OwnPieces() {
  std::vector<Entry> pieces;
  pieces.push_back(Piece("Rosette",
                         "A square turned by 15 degrees at a time: TA turns every move after it.",
                         {"SQ=R60D60L60U60"},
                         {"C11BM320,240", "TA0X{SQ}TA15X{SQ}TA30X{SQ}TA45X{SQ}TA60X{SQ}TA75X{SQ}",
                          "C13TA90X{SQ}TA105X{SQ}TA120X{SQ}TA135X{SQ}TA150X{SQ}TA165X{SQ}",
                          "C14TA180X{SQ}TA195X{SQ}TA210X{SQ}TA225X{SQ}TA240X{SQ}TA255X{SQ}",
                          "C10TA270X{SQ}TA285X{SQ}TA300X{SQ}TA315X{SQ}TA330X{SQ}TA345X{SQ}TA0"}));
  pieces.push_back(
      Piece("Scales",
            "One string drawn at six scales from the same corner: S n makes a unit n/4 "
            "pixels.",
            {"STAR=NR20NE14NU20NH14NL20NG14ND20NF14"},
            {"BM120,240C9S2X{STAR}", "BM200,240C10S4X{STAR}", "BM300,240C11S6X{STAR}",
             "BM420,240C12S8X{STAR}", "BM560,240C13S10X{STAR}", "S4"}));
  pieces.push_back(
      Piece("Paint pots",
            "Outlines first, then P paints from the pen up to the outline's colour. P "
            "also makes its colour the pen's, so each outline sets C15 again.",
            {"CELL=C15R40D40L40U40BF5"},
            {"C15BM160,160X{CELL}P4,15BM220,160X{CELL}P2,15BM280,160X{CELL}P1,15",
             "BM160,220X{CELL}P14,15BM220,220X{CELL}P5,15BM280,220X{CELL}P3,15",
             "C7BM340,150R140D140L140U140BF10P8,7", "C12BM380,190R60D60L60U60BF5P12,12",
             "C15BM100,320R440D60L440U60BF8P9,15C14BM120,330F20E20F20E20F20E20F20E20F20E20"}));
  pieces.push_back(
      Piece("Quarter turns",
            "A moves the axes a quarter turn at a time; N draws and comes back, so "
            "each arm starts at the centre.",
            {"ARM=NR90NE40NU20BR30NF15BL30"},
            {"C10BM320,240A0X{ARM}", "C11A1X{ARM}", "C12A2X{ARM}", "C13A3X{ARM}", "A0"}));
  return pieces;
}

// ---- Checks and output ----

void Check(const Entry& e, const Recorder& show) {
  const DrawResult result = RunDraw(e.request);
  if (result.end != DrawEnd::kRan) Fail(e.name + ": " + result.message);
  if (!e.show) return;
  for (const auto& [name, a] : e.same) {
    const Picture& shot = show.shots.at(name);
    for (int y = a.y; y < a.y + a.h; ++y)
      for (int x = a.x; x < a.x + a.w; ++x)
        if (At(result.pixels, x, y) != At(shot, x, y))
          Fail(e.name + ": differs from the show at " + Number(x) + "," + Number(y) + " (" +
               Number(At(result.pixels, x, y)) + " for " + Number(At(shot, x, y)) + ")");
  }
}

std::string Encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
        std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out;
}

// The fragment the page writes for this state (draw-link.js).
std::string Fragment(const DrawRequest& r) {
  std::vector<std::string> parts;
  for (const std::string& run : r.runs) parts.push_back("run=" + Encoded(run));
  for (const std::string& s : r.strings) parts.push_back("string=" + Encoded(s));
  if (r.withText) {
    parts.push_back("text=" + Encoded(r.text));
    if (!r.position.empty()) parts.push_back("position=" + Encoded(r.position));
    if (!r.colour.empty()) parts.push_back("colour=" + Encoded(r.colour));
    if (!r.scale.empty()) parts.push_back("scale=" + Encoded(r.scale));
    if (r.angle != " 0") parts.push_back("angle=" + Encoded(r.angle));
  }
  std::string out = "#";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "&" : "") + parts[i];
  return out;
}

}  // namespace
}  // namespace karvellon

int main() {
  using namespace karvellon;
  Recorder show;
  Machine machine(show);
  show.machine = &machine;
  SharedState state;
  try {
    RunTitleSequence(machine, state);
  } catch (const ProgramExit&) {
  }
  // The board as a recorder shows it: complete, before the first tour step; the frame stage's
  // picture when the ring begins.
  show.shots["board"] = show.shots.at("tour");
  show.shots["frame"] = show.shots.at("ring");
  for (const char* wanted : {"ring", "captions", "tour", "marker:1", "closing"})
    if (show.shots.count(wanted) == 0) Fail(std::string("the show never reached ") + wanted);

  std::vector<Entry> entries;
  entries.push_back(TitleEntry(show, state));
  entries.push_back(StationEntry(show, state, 2));
  entries.push_back(MarkerEntry(show, state));
  entries.push_back(CaptionsEntry(show, state));
  entries.push_back(ClosingEntry(show, state));
  for (Entry& piece : OwnPieces()) entries.push_back(std::move(piece));

  // Where the title entry is the board: the outer frame's band and the word with its mark.
  {
    Entry& title = entries.front();
    const DrawResult drawn = RunDraw(title.request);
    int left = kScreenWidth, right = 0, top = kScreenHeight, bottom = 0;
    for (int y = 100; y < 399; ++y)
      for (int x = 100; x < 539; ++x)
        if (At(drawn.pixels, x, y) != 0) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    title.same.emplace_back("board", Area{19, 19, 601, 4});
    title.same.emplace_back("board", Area{left, top, right - left + 1, bottom - top + 1});
  }

  std::string out =
      "// Made by karvellon-gallery from the show's own code: do not edit.\n"
      "window.karvellonGallery = [\n";
  for (const Entry& e : entries) {
    Check(e, show);
    out += "  {\"name\":" + JsonString(e.name) + ",\"about\":" + JsonString(e.about) +
           ",\"show\":" + (e.show ? "true" : "false") +
           ",\"link\":" + JsonString(Fragment(e.request));
    if (const std::string forms = FormsNote(e.request); !forms.empty()) {
      out += ",\"forms\":" + JsonString(forms);
    }
    // The areas where a recorder's shot holds the same pixels, for the page's tests.
    std::string same;
    for (const auto& [name, a] : e.same) {
      if (name == "frame") continue;
      same += std::string(same.empty() ? "" : ",") + "{\"shot\":" + JsonString(name) +
              ",\"area\":[" + Number(a.x) + "," + Number(a.y) + "," + Number(a.w) + "," +
              Number(a.h) + "]}";
    }
    if (!same.empty()) out += ",\"same\":[" + same + "]";
    out += "},\n";
  }
  out += "];\n";
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
