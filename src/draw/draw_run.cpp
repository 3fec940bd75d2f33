#include "draw/draw_run.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "core/host.hpp"
#include "lettering/glyphs.hpp"
#include "lettering/stroke_text.hpp"
#include "machine/costs.hpp"
#include "machine/fault.hpp"
#include "machine/machine.hpp"
#include "record/json_string.hpp"

namespace karvellon {
namespace {

DrawSite At(DrawField field, size_t index = 0) {
  DrawSite site;
  site.field = field;
  site.index = index;
  return site;
}

struct BadRequest {
  std::string what;
  DrawSite site;
};

struct WorkLimitHit {};

// How often the work is looked at while the count alone is far from the limit: a command
// writes at most one screen of pixels, so the limit is passed by little before it is seen.
constexpr uint64_t kWatchInterval = 64;

// A text with every {NAME} replaced by the reference it stands for, and for every byte of it
// the offset in the text as given that it came from.
struct Substituted {
  std::string text;
  std::vector<size_t> origin;
  size_t end = 0;  // the offset just past the text as given

  std::optional<size_t> Origin(size_t offset) const {
    if (offset < origin.size()) return origin[offset];
    if (offset == origin.size()) return end;
    return std::nullopt;
  }
};

// Calls found(open, close) for each "{NAME}" in text, left to right; a brace left open stays
// as it is.
template <typename Found>
void ForEachName(std::string_view text, Found found) {
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('{', pos);
    const size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    found(open, close);
    pos = close + 1;
  }
}

class Runner {
 public:
  Runner(const DrawRequest& request, DrawObserver* observer)
      : request_(request), observer_(observer), machine_(host_) {}

  DrawResult Run() {
    DrawResult result;
    DrawingSurface& surface = machine_.Surface();
    surface.EnterGraphicsMode();
    try {
      CheckRequest();
    } catch (const BadRequest& bad) {
      result.end = DrawEnd::kBadRequest;
      result.message = bad.what;
      result.site = bad.site;
      return result;
    }
    WatchWork();
    if (request_.steps) machine_.Macro().StopAfterSteps(*request_.steps);
    DrawSite& site = site_;
    try {
      SetUpStrings(site);
      for (size_t i = 0; i < runs_.size(); ++i) {
        site = At(DrawField::kRun, i);
        machine_.RunMacro(runs_[i].text);
      }
      if (request_.withText) {
        site = At(DrawField::kText);
        RunText();
      }
    } catch (const Fault& fault) {
      result.end = DrawEnd::kFailure;
      result.message = fault.message;
      result.site = Locate(site, fault.message);
    } catch (const WorkLimitHit&) {
      result.end = DrawEnd::kWorkLimit;
      result.message = kWorkLimitReached;
      result.site = Locate(site, result.message);
    } catch (const MacroLanguage::StepsDone&) {
      // The steps asked for have run: the request ends here as if its text did.
      result.next = Locate(site, {});
    }
    if (result.end == DrawEnd::kRan && PassedTheLimit()) {
      result.end = DrawEnd::kWorkLimit;
      result.message = kWorkLimitReached;
      result.site = Locate(site, result.message);
    }
    result.pen = surface.PenPosition();
    result.colour = surface.CurrentColour();
    result.scale = surface.Macro().scale;
    result.work = Work();
    result.steps = machine_.Macro().StepCount();
    result.pixels.assign(surface.Pixels().begin(), surface.Pixels().end());
    return result;
  }

 private:
  struct Named {
    std::string name;
    std::string_view given;  // the text after "="
    size_t givenAt = 0;      // where it starts in the option
    Substituted body;
  };

  uint64_t Work() {
    return machine_.Macro().CommandCount() +
           static_cast<uint64_t>(machine_.Clock().Now() / (kCosts.pixel * kPixelsPerStep));
  }

  // A request whose work comes to the limit runs; one that would pass it stops, before the
  // command that would. The watcher sees the work with the command about to run counted, and
  // looks again at the first count where the work could pass the limit (every command adds
  // one), or sooner. Pixels of the last commands are seen at the end (PassedTheLimit).
  // An observer is looked at on a schedule of its own, which leaves the work's unchanged: a run
  // watched stops where one unwatched does.
  void WatchWork() {
    MacroLanguage& language = machine_.Macro();
    const uint64_t limit = request_.workLimit;
    workAt_ = std::min(limit, kWatchInterval - 1) + 1;
    auto watch = [this, &language, limit] {
      const uint64_t commands = language.CommandCount();
      if (commands >= workAt_) {
        const uint64_t work = Work();
        if (work > limit) throw WorkLimitHit{};
        workAt_ = commands + std::min(limit - work + 1, kWatchInterval);
      }
      uint64_t next = workAt_;
      if (observer_ != nullptr) {
        // The steps before the command about to be read.
        const uint64_t done = language.StepCount() - 1;
        if (done >= observeAt_) observeAt_ = std::max(Observe(done), done);
        // Every command adds at most one step.
        next = std::min(next, commands + std::max<uint64_t>(observeAt_ - done, 1));
      }
      language.WatchAt(next);
    };
    language.SetWatcher(watch, observer_ != nullptr ? 1 : workAt_);
  }

  uint64_t Observe(uint64_t done) {
    const DrawingSurface& surface = machine_.Surface();
    DrawMoment moment;
    moment.steps = done;
    moment.work = Work();
    moment.pen = surface.PenPosition();
    moment.colour = surface.CurrentColour();
    moment.scale = surface.Macro().scale;
    machine_.Macro().CurrentSite(chain_);
    moment.next = LocateAt(site_, chain_, {}, {});
    const Nanos now = machine_.Clock().Now();
    moment.drew = now != observedAt_;
    observedAt_ = now;
    moment.pixels = surface.Pixels();
    return observer_->Seen(moment);
  }

  bool PassedTheLimit() { return Work() > request_.workLimit; }

  // Everything that makes a request unusable is found before anything runs.
  void CheckRequest() {
    for (size_t i = 0; i < request_.strings.size(); ++i) {
      const std::string& option = request_.strings[i];
      const DrawSite here = At(DrawField::kString, i);
      const size_t equals = option.find('=');
      if (equals == std::string::npos) throw BadRequest{"wants NAME=TEXT", here};
      if (equals == 0) throw BadRequest{"wants a NAME before the =", here};
      Named named;
      named.name = option.substr(0, equals);
      named.given = std::string_view(option).substr(equals + 1);
      named.givenAt = equals + 1;
      if (!byName_.emplace(named.name, strings_.size()).second) {
        throw BadRequest{"the name " + named.name + " is given twice", here};
      }
      strings_.push_back(std::move(named));
    }
    for (size_t i = 0; i < strings_.size(); ++i) {
      CheckNames(strings_[i].given, At(DrawField::kString, i), strings_[i].givenAt);
    }
    for (size_t i = 0; i < request_.runs.size(); ++i) {
      CheckNames(request_.runs[i], At(DrawField::kRun, i), 0);
    }
    if (request_.withText) {
      CheckNames(request_.position, At(DrawField::kPosition), 0);
      CheckNames(request_.colour, At(DrawField::kColour), 0);
      CheckNames(request_.scale, At(DrawField::kScale), 0);
    }
  }

  void CheckNames(std::string_view text, DrawSite site, size_t shift) {
    ForEachName(text, [&](size_t open, size_t close) {
      const std::string name(text.substr(open + 1, close - open - 1));
      if (byName_.count(name) == 0) {
        site.character = shift + open;
        throw BadRequest{"no string is named " + name, site};
      }
    });
  }

  Substituted Substitute(std::string_view text) const {
    Substituted out;
    size_t pos = 0;
    auto keep = [&out, text](size_t from, size_t to) {
      out.text.append(text.substr(from, to - from));
      for (size_t i = from; i < to; ++i) out.origin.push_back(i);
    };
    ForEachName(text, [&](size_t open, size_t close) {
      keep(pos, open);
      const std::string name(text.substr(open + 1, close - open - 1));
      out.text += references_[byName_.at(name)];
      out.origin.insert(out.origin.end(), 3, open);
      pos = close + 1;
    });
    keep(pos, text.size());
    out.end = text.size();
    return out;
  }

  // Every string gets its reference before any is filled in, so that strings may refer to
  // later ones and to themselves.
  void SetUpStrings(DrawSite& site) {
    for (size_t i = 0; i < strings_.size(); ++i) {
      site = At(DrawField::kString, i);
      references_.push_back(machine_.Reference(strings_[i].body.text));
    }
    site = DrawSite{};
    for (Named& named : strings_) {
      Substituted body = Substitute(named.given);
      for (size_t& at : body.origin) at += named.givenAt;
      body.end += named.givenAt;
      // Assigned in place: the reference names this very string object.
      named.body.text = std::move(body.text);
      named.body.origin = std::move(body.origin);
      named.body.end = body.end;
    }
    for (const std::string& run : request_.runs) runs_.push_back(Substitute(run));
    position_ = Substitute(request_.position);
    colour_ = Substitute(request_.colour);
    scale_ = Substitute(request_.scale);
  }

  void RunText() {
    InstallGlyphs(machine_, glyphs_);
    // The renderer empties the strings it is given: it gets copies, kept here so that a
    // failure can be traced back to them.
    std::string text = request_.text;
    std::string angle = request_.angle;
    textMacros_ = {position_.text, colour_.text, scale_.text};
    CharCodeArray charCodes{};
    DrawStrokeText(machine_, text, glyphs_, charCodes, textMacros_[0], textMacros_[1],
                   textMacros_[2], angle);
  }

  // Turns where the macro language stopped into a place in the request.
  DrawSite Locate(DrawSite site, std::string_view message) {
    const MacroLanguage::StopSite& stop = machine_.Macro().LastStop();
    return LocateAt(site, stop.chain, stop.innermost, message);
  }

  using Chain = std::vector<MacroLanguage::StopPlace>;

  // `innermost` is the last string of the chain; empty to read it from the chain itself, which
  // only a run still going may.
  DrawSite LocateAt(DrawSite site, const Chain& chain, std::string_view innermost,
                    std::string_view message) {
    if (site.field == DrawField::kText) return LocateInText(site, chain, innermost, message);
    if (chain.empty()) return site;
    if (site.field == DrawField::kRun) {
      site.character = runs_[site.index].Origin(chain.front().offset);
    }
    LocateInString(site, chain);
    return site;
  }

  // The innermost named string of the chain, from `first` on.
  void LocateInString(DrawSite& site, const Chain& chain, size_t first = 1) {
    for (size_t d = chain.size(); d-- > first;) {
      for (size_t i = 0; i < strings_.size(); ++i) {
        const std::string& body = strings_[i].body.text;
        if (chain[d].text == body.data() && chain[d].size == body.size()) {
          site.inString = i;
          site.inStringCharacter = strings_[i].body.Origin(chain[d].offset);
          return;
        }
      }
    }
  }

  // The renderer runs each of its strings through a call of its own: the first string of the
  // chain is that call, the second the position, colour or scale macro, the turn command
  // ("TA+" and the angle) or the glyph run of the text.
  DrawSite LocateInText(DrawSite site, const Chain& chain, std::string_view last,
                        std::string_view message) {
    if (chain.size() < 2) {
      // Outside any macro: the text is too long for the renderer's table of codes.
      if (message == kSubscriptOutOfRange) site.character = CharCodeArray{}.size() - 1;
      return site;
    }
    const MacroLanguage::StopPlace& place = chain[1];
    if (last.empty()) last = std::string_view(chain.back().text, chain.back().size);
    const std::string_view innermost = chain.size() == 2 ? last : std::string_view();
    const DrawField fields[] = {DrawField::kPosition, DrawField::kColour, DrawField::kScale};
    const Substituted* given[] = {&position_, &colour_, &scale_};
    for (size_t k = 0; k < 3; ++k) {
      if (place.text == textMacros_[k].data() && place.size == textMacros_[k].size()) {
        site.field = fields[k];
        site.character = given[k]->Origin(place.offset);
        LocateInString(site, chain, 2);
        return site;
      }
    }
    if (innermost.starts_with("TA+")) {
      site.field = DrawField::kAngle;
      site.character = place.offset < 3 ? 0 : place.offset - 3;
      return site;
    }
    // The glyph run: the character whose glyph the offset falls in.
    size_t end = 0;
    for (size_t i = 0; i < request_.text.size(); ++i) {
      end += glyphs_[static_cast<unsigned char>(request_.text[i])].size();
      if (place.offset < end) {
        site.character = i;
        break;
      }
    }
    return site;
  }

  const DrawRequest& request_;
  DrawObserver* observer_;
  uint64_t workAt_ = 0;     // the next command count at which the work is looked at
  uint64_t observeAt_ = 0;  // the step count the observer asked for
  Nanos observedAt_ = 0;    // the clock when the observer last looked
  DrawSite site_;           // the part of the request running
  Chain chain_;
  QuietHost host_;
  Machine machine_;
  std::vector<Named> strings_;
  std::map<std::string, size_t> byName_;
  std::vector<std::string> references_;
  std::vector<Substituted> runs_;
  Substituted position_, colour_, scale_;
  // The text's glyphs, and the copies of its position, colour and scale macros it runs.
  GlyphTable glyphs_;
  std::array<std::string, 3> textMacros_;
};

}  // namespace

DrawResult RunDraw(const DrawRequest& request, DrawObserver* observer) {
  // The machine is large (a screen of pixels and a paint queue): kept off the stack.
  return std::make_unique<Runner>(request, observer)->Run();
}

std::string DrawJson(const DrawResult& result) {
  char head[160];
  std::snprintf(head, sizeof head,
                "{\"pen\":[%d,%d],\"fraction\":[%d,%d],\"colour\":%d,\"scale\":%d,\"steps\":%llu,"
                "\"failure\":",
                result.pen.x, result.pen.y, result.pen.fractionX, result.pen.fractionY,
                result.colour, result.scale, static_cast<unsigned long long>(result.steps));
  std::string out = head;
  if (result.end == DrawEnd::kRan) {
    out += "null";
  } else {
    out += JsonString(result.message);
  }
  out += '}';
  return out;
}

}  // namespace karvellon
