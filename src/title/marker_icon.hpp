// The tour's marker art, drawn by the macro language on a square picture of its own: the
// window's icon and the icons installed for the desktop. Not used by the show itself.
#pragma once

#include <cstdint>
#include <vector>

namespace karvellon {

struct IconPicture {
  int size = 0;               // width and height in pixels
  std::vector<uint8_t> rgba;  // size * size pixels, 4 bytes each, row-major
};

// The marker at the largest macro scale that fits `size` (32 to 512) with a small margin,
// centred. The surface around the marker is transparent; its enclosed black parts stay black.
IconPicture DrawMarkerIcon(int size);

// The marker on a light grey plate with rounded corners that fills the picture, for launchers
// of any background (`size` 64 to 512); transparent outside the corners.
IconPicture DrawPlatedMarkerIcon(int size);

// The marker for a launcher that cuts icons to its own shape: an opaque light grey square of
// `size` (64 to 512) with the marker inside its safe zone, the centred circle of 80 % of its
// width.
IconPicture DrawMaskableMarkerIcon(int size);

}  // namespace karvellon
