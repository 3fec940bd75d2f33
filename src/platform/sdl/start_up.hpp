// What the window host sets up before and around SDL: the signals that end the program, the
// environment SDL starts in, SDL's video and sound, and which renderer suits the machine.
#pragma once

#include <memory>
#include <string>

#include "platform/sdl/audio.hpp"

namespace karvellon {

// SIGINT and SIGTERM, from now on, only mark that the program is to end (EndSignalArrived);
// ReleaseEndSignals puts back what was there before.
void CatchEndSignals();
void ReleaseEndSignals();
bool EndSignalArrived();

// Whether an environment variable is unset or empty.
bool Unset(const char* name);

// Starts SDL's video in an environment that keeps it from starting what the show does not use.
// False, and `why` in a few words, when there is no display to open a window on.
bool StartVideo(std::string& why);

// Opens the speaker, or says on stderr in one line why the show runs silently.
std::unique_ptr<SpeakerDevice> StartSound();

// Whether OpenGL could only draw on the processor here, known before any window exists.
bool SoftwareOnly();

}  // namespace karvellon
