// What the three programs share on their command lines: the exit statuses, bad options told in
// one line, checks that say in plain words what is allowed, and "--opt=" read as an empty value.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvellon {

inline constexpr int kStatusOutputFailed = 1;  // also: a requested moment never came
inline constexpr int kStatusBadOptions = 2;
inline constexpr int kStatusLimit = 3;

// Parses the command line. Returns the status to end with when the program should not go on:
// 0 after --help (printed), kStatusBadOptions after a bad option (told in one line).
// The help reads as a command-line tool's does: the usage line, what the program does, one
// line an option (its value's name, what it does), then the app's footer.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv);

// The --help text ParseCommandLine prints.
std::string HelpText(const CLI::App& app);

// "PROGRAM: message (see --help)" on standard error; returns kStatusBadOptions.
int BadOption(const CLI::App& app, std::string_view message);

// "PROGRAM: message" on standard error.
void Complain(const CLI::App& app, std::string_view message);

// The arguments with every "--name=" of an option that takes a value split in two, "--name"
// and "", so that an empty value stays a value instead of taking the next argument.
std::vector<std::string> SplitEmptyValues(const CLI::App& app, int argc, const char* const* argv);

// A positive, finite number of seconds.
CLI::Validator PositiveSeconds();
// A whole number from `lowest` to `highest`.
CLI::Validator WholeNumberFrom(int lowest, int highest);

}  // namespace karvellon
