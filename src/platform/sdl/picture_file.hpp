// Where Print Screen saves the picture: the user's pictures folder if there is one, else the
// current folder, under a name made of the date and time.
#pragma once

#include <ctime>
#include <string>

namespace karvellon {

// The pictures folder as the desktop finds it: XDG_PICTURES_DIR of the user-dirs.dirs file in
// $XDG_CONFIG_HOME (else ~/.config), $HOME expanded; else ~/Pictures; empty when neither is
// an existing folder (the current folder is meant).
std::string PicturesFolder();

// "karvellon-YYYY-MM-DD-HHMMSS.png" in `folder` ("" for the current one), with "-2", "-3" ...
// added when that name is taken.
std::string PicturePath(const std::string& folder, std::time_t when);

}  // namespace karvellon
