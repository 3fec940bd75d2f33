// The program's moments as the recorder's trace has them: one JSON object a line, "t" in
// virtual microseconds. Every host that keeps a trace writes these same lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/host.hpp"

namespace karvellon {

std::string TraceStage(Nanos t, std::string_view name);
std::string TraceStep(Nanos t, int step, int station, int32_t counter);
std::string TraceTone(Nanos t, int hz, double ticks);
// `bytes` as the key poll returned them; the line carries them as lowercase hex.
std::string TraceKey(Nanos t, std::string_view bytes);
std::string TraceFailure(Nanos t, std::string_view message);
std::string TraceExit(Nanos t, int status);

}  // namespace karvellon
