#include "lettering/stroke_text.hpp"

#include "machine/fault.hpp"
#include "machine/machine.hpp"

namespace karvellon {
namespace {

// The two working strings of one call. Their references must not outlive them, also when a
// fault ends the call half-way.
class WorkingStrings {
 public:
  explicit WorkingStrings(MacroLanguage& macro) : macro_(macro) {}
  WorkingStrings(const WorkingStrings&) = delete;
  WorkingStrings& operator=(const WorkingStrings&) = delete;
  ~WorkingStrings() {
    macro_.Release(turnCommand);
    macro_.Release(glyphRun);
  }

  std::string turnCommand;
  std::string glyphRun;

 private:
  MacroLanguage& macro_;
};

}  // namespace

void DrawStrokeText(Machine& machine, std::string& text, const GlyphTable& glyphs,
                    CharCodeArray& charCodes, std::string& positionMacro, std::string& colourMacro,
                    std::string& scaleMacro, std::string& angleText) {
  machine.HostDevice().OnLettering(text, positionMacro, colourMacro, scaleMacro, angleText);
  WorkingStrings work(machine.Macro());

  machine.StepPoll();
  work.turnCommand = "TA+";
  work.turnCommand += angleText;
  machine.StepPoll();
  machine.RunByReference(work.turnCommand);

  machine.StepPoll();
  const size_t length = text.size();
  for (size_t i = 1; i <= length; ++i) {
    machine.StepPoll();
    // Element i holds the i-th code, so the 256th character has no element.
    if (i >= charCodes.size()) RaiseFault(kSubscriptOutOfRange);
    charCodes[i] = static_cast<float>(static_cast<unsigned char>(text[i - 1]));
    machine.StepPoll();
    work.glyphRun += glyphs[static_cast<size_t>(charCodes[i])];
  }

  machine.StepPoll();
  machine.RunByReference(colourMacro);
  machine.StepPoll();
  machine.RunByReference(scaleMacro);
  machine.StepPoll();
  machine.RunByReference(positionMacro);
  machine.StepPoll();
  machine.RunByReference(work.glyphRun);

  machine.StepPoll();
  text.clear();
  machine.StepPoll();
  colourMacro.clear();
  machine.StepPoll();
  scaleMacro.clear();
  machine.StepPoll();
  positionMacro.clear();
  machine.StepPoll();
  angleText.clear();
  machine.StepPoll();  // the working strings are released on the way out
}

}  // namespace karvellon
