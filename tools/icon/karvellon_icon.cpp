// karvellon-icon SIZE FILE.png [--plate | --maskable]: the marker icon, SIZE x SIZE pixels, as
// an RGBA PNG; with --plate, on a light plate with rounded corners; with --maskable, on an
// opaque light square with the marker in the safe zone of launchers that cut icons to a shape.
// A build step for the installed icons and the web app's; not installed itself.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "record/png_writer.hpp"
#include "title/marker_icon.hpp"

int main(int argc, char** argv) {
  const std::string form = argc == 4 ? argv[3] : "";
  if (argc < 3 || argc > 4 || (argc == 4 && form != "--maskable" && form != "--plate")) {
    std::fprintf(stderr, "usage: karvellon-icon SIZE FILE.png [--plate | --maskable]\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[1], &end, 10);
  try {
    if (*argv[1] == '\0' || *end != '\0' || size < 32 || size > 512) {
      throw std::invalid_argument(std::string("SIZE must be 32 to 512, got '") + argv[1] + "'");
    }
    const int side = static_cast<int>(size);
    const karvellon::IconPicture icon = form == "--maskable"
                                            ? karvellon::DrawMaskableMarkerIcon(side)
                                        : form == "--plate" ? karvellon::DrawPlatedMarkerIcon(side)
                                                            : karvellon::DrawMarkerIcon(side);
    const std::string error = karvellon::WriteRgbaPng(argv[2], icon.rgba, icon.size, icon.size);
    if (!error.empty()) {
      std::fprintf(stderr, "karvellon-icon: %s\n", error.c_str());
      return 1;
    }
  } catch (const std::invalid_argument& bad) {
    std::fprintf(stderr, "karvellon-icon: %s\n", bad.what());
    return 2;
  }
  return 0;
}
