/*
 * Each Trace function writes the fields of its own event and passes them to Line, which puts the
 * time in front and closes the object. Free text goes through JsonString and raw key bytes through
 * Hex, so neither can break the JSON. The strings carry no newline at their end.
 */
#include "record/trace_lines.hpp"

#include <cinttypes>
#include <cstdio>

#include "record/json_string.hpp"

namespace karvellon {

namespace {

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    char pair[3];
    // Without the cast a negative char would widen: c3 would become ffffffc3 and be cut to "ff".
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

std::string Line(Nanos t, std::string_view fields) {
  char head[40];
  // Whole microseconds, the rest cut off: 1999 ns gives 1.
  std::snprintf(head, sizeof head, "{\"t\":%" PRId64 ",", t / 1000);
  std::string line = head;
  line += fields;
  line += '}';
  return line;
}

}  // namespace

std::string TraceStage(Nanos t, std::string_view name) {
  return Line(t, "\"event\":\"stage\",\"name\":" + JsonString(name));
}

std::string TraceStep(Nanos t, int step, int station, int32_t counter) {
  char fields[96];
  std::snprintf(fields, sizeof fields, "\"event\":\"step\",\"n\":%d,\"station\":%d,\"counter\":%d",
                step, station, static_cast<int>(counter));
  return Line(t, fields);
}

std::string TraceTone(Nanos t, int hz, double ticks) {
  char fields[96];
  // Six significant digits at most: 1234567 prints as 1.23457e+06.
  std::snprintf(fields, sizeof fields, "\"event\":\"tone\",\"hz\":%d,\"ticks\":%g", hz, ticks);
  return Line(t, fields);
}

std::string TraceKey(Nanos t, std::string_view bytes) {
  return Line(t, "\"event\":\"key\",\"text\":\"" + Hex(bytes) + "\"");
}

std::string TraceFailure(Nanos t, std::string_view message) {
  return Line(t, "\"event\":\"failure\",\"message\":" + JsonString(message));
}

std::string TraceExit(Nanos t, int status) {
  return Line(t, "\"event\":\"exit\",\"status\":" + std::to_string(status));
}

}  // namespace karvellon
