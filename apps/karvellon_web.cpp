// The title screen in a web page: the show on the page's canvas, again whenever asked.
#include <emscripten.h>

#include <memory>

#include "machine/machine.hpp"
#include "platform/web/web_host.hpp"
#include "title/stages.hpp"
#include "title/state.hpp"

namespace {

karvellon::WebHost* gHost = nullptr;

}  // namespace

// A tap on the picture (the page calls it).
extern "C" EMSCRIPTEN_KEEPALIVE void karvellon_tap() {
  if (gHost != nullptr) gHost->Tap();
}

int main() {
  using namespace karvellon;
  auto host = std::make_unique<WebHost>();
  gHost = host.get();
  for (;;) {
    int status = 0;
    {
      auto machine = std::make_unique<Machine>(*host);
      auto state = std::make_unique<SharedState>();
      try {
        RunTitleSequence(*machine, *state);
      } catch (const ProgramExit& exit) {
        status = exit.status;
      }
    }
    host->AwaitPlayAgain(status);
  }
}
