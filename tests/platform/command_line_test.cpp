/*
 * Checks how a command line becomes either parsed values or an exit status with a message. Parse
 * builds a small CLI11 app, runs ParseCommandLine on it while stderr is captured, and hands back
 * the values, the status and the message together, so most cases need a single call. The number
 * validators are tried alone first and then one through an option, because the sentence a user
 * reads is joined from the option's name and the validator's text. The last test pins the layout
 * of the help.
 */
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvellon {
namespace {

// An empty status means the arguments were accepted and the program may go on; a value is the exit
// status to stop with.
struct Parsed {
  std::optional<int> status;
  std::string text, place, err;
  bool mute = false;
  std::vector<std::string> rest;
};

// The argument list is taken by value because the program's name is put in front of it below. The
// options write straight into the fields of out, so out has to live as long as the parse.
Parsed Parse(std::vector<const char*> args) {
  CLI::App app{"test", "prog"};
  Parsed out;
  app.add_option("--text", out.text);
  app.add_option("--place", out.place);
  app.add_flag("--mute", out.mute);
  app.add_option("REST", out.rest);
  // By convention argv[0] is the program's own name. Without it the first real argument would be
  // taken for the name.
  args.insert(args.begin(), "prog");
  ::testing::internal::CaptureStderr();
  out.status = ParseCommandLine(app, static_cast<int>(args.size()), args.data());
  // GoogleTest allows one stderr capture at a time, so it is closed here, before a test can call
  // Parse again.
  out.err = ::testing::internal::GetCapturedStderr();
  return out;
}

// An empty value must not make the parser reach for the next argument: --text stays empty, --place
// keeps its own value and X is still a plain argument.
TEST(CommandLine, AnEmptyValueAfterAnEqualsSignIsAValue) {
  const Parsed p = Parse({"--text=", "--place=BM77,88", "X"});
  EXPECT_EQ(p.status, std::nullopt);
  EXPECT_EQ(p.text, "");
  EXPECT_EQ(p.place, "BM77,88");
  EXPECT_EQ(p.rest, std::vector<std::string>{"X"});
  // After "--" every argument is a plain argument.
  const Parsed q = Parse({"--text=a=", "--", "--text="});
  // The first equals sign ends the option's name and later ones belong to the value, so --text=a=
  // gives "a=".
  EXPECT_EQ(q.text, "a=");
  EXPECT_EQ(q.rest, std::vector<std::string>{"--text="});
}

TEST(CommandLine, ABadOptionIsOneLineWithTheProgramsName) {
  // Three ways to go wrong: a name that does not exist, an option with its value missing, and a
  // flag given a value that is neither true nor false.
  for (const auto& args :
       std::vector<std::vector<const char*>>{{"--nothing"}, {"--text"}, {"--mute=maybe"}}) {
    const Parsed p = Parse(args);
    EXPECT_EQ(p.status, kStatusBadOptions) << args[0];
    EXPECT_TRUE(p.err.starts_with("prog: ")) << p.err;
    EXPECT_EQ(std::count(p.err.begin(), p.err.end(), '\n'), 1) << p.err;
  }
  EXPECT_EQ(Parse({"--text"}).err, "prog: --text wants a value (see --help)\n");
  // The x is accepted as a plain argument. Of the two unknown options the first is named and the
  // second left out, which keeps the message to one line.
  EXPECT_EQ(Parse({"x", "--nothing", "--also-not"}).err,
            "prog: unknown option '--nothing' (see --help)\n");
}

// A CLI11 validator returns an empty string to accept and the error text to refuse, hence the
// empty errors in the table. Overflow is refused with the same sentence as any other bad input:
// 1e400 does not fit a double, and twenty nines do not fit a 64-bit integer.
TEST(CommandLine, NumbersAreCheckedInPlainWords) {
  const CLI::Validator seconds = PositiveSeconds();
  const CLI::Validator scale = WholeNumberFrom(1, 16);
  const struct {
    const CLI::Validator& check;
    std::string text;
    std::string error;
  } cases[] = {
      {seconds, "1", ""},
      {seconds, "0.001", ""},
      {seconds, "1e3", ""},
      {seconds, "+2", ""},
      {seconds, "+-2", "must be a positive number of seconds, not '+-2'"},
      {seconds, "0", "must be a positive number of seconds, not '0'"},
      {seconds, "-2", "must be a positive number of seconds, not '-2'"},
      {seconds, "nan", "must be a positive number of seconds, not 'nan'"},
      {seconds, "inf", "must be a positive number of seconds, not 'inf'"},
      {seconds, "1e400", "must be a positive number of seconds, not '1e400'"},
      {seconds, "5s", "must be a positive number of seconds, not '5s'"},
      {seconds, "", "must be a positive number of seconds, not ''"},
      {scale, "1", ""},
      {scale, "16", ""},
      {scale, "17", "must be a whole number from 1 to 16, not '17'"},
      {scale, "2.5", "must be a whole number from 1 to 16, not '2.5'"},
      {scale, "99999999999999999999",
       "must be a whole number from 1 to 16, not "
       "'99999999999999999999'"},
  };
  for (const auto& c : cases) {
    // A validator may rewrite the string it is given, so each case works on a copy and the table's
    // text stays intact for the failure message.
    std::string text = c.text;
    EXPECT_EQ(c.check(text), c.error) << c.text;
  }
  // The message normally quotes the input. Here 400 digits quoted in full would break the
  // 100-character bound, so a long input has to be shortened.
  std::string huge(400, '9');
  EXPECT_LT(seconds(huge).size(), 100u);
}

TEST(CommandLine, ARefusedNumberIsOneSentenceNamingTheOption) {
  // 0 and 17 lie just outside the range on either side, and x is no number at all. Even for x the
  // validator's sentence is expected, not the library's own conversion error.
  for (const char* value : {"0", "17", "x"}) {
    CLI::App app{"test", "prog"};
    int scale = 0;
    app.add_option("--scale", scale)->check(WholeNumberFrom(1, 16));
    const char* argv[] = {"prog", "--scale", value};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ParseCommandLine(app, 3, argv), kStatusBadOptions);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("prog: --scale must be a whole number from 1 to 16, not '") + value +
                  "' (see --help)\n");
  }
}

// The help as command-line tools write theirs: the usage line first, then one line an option
// with its value's name (not the option library's types, ranges or dependencies), the
// description lined up and wrapped within 79 columns, --help and --version last.
TEST(CommandLine, HelpReadsLikeACommandLineToolsHelp) {
  CLI::App app{
      "Does a thing to the screen. This sentence is long enough that it has to be "
      "wrapped onto a second line.",
      "prog"};
  app.footer("Exit status: 0 when it ran.");
  app.set_version_flag("--version", "prog 1", "print the version and exit");
  int scale = 0;
  std::string text;
  std::string place;
  bool mute = false;
  std::vector<std::string> macros;
  CLI::Option* textOption = app.add_option("--text", text, "draw TEXT")->type_name("TEXT");
  // The dependency is real, but the help must tell of it through the description's words alone;
  // the library's "Needs" note is ruled out below.
  app.add_option("--place", place, "with --text: where it goes")->needs(textOption)->type_name("M");
  app.add_option("--scale", scale,
                 "each pixel as N x N pixels, 1 to 4 (default 2), a description that runs on "
                 "past the end of one line")
      ->type_name("N")
      ->check(WholeNumberFrom(1, 4));
  app.add_flag("--mute", mute, "play no sound");
  app.add_option("MACRO", macros, "macro strings");
  const char* argv[] = {"prog", "--help"};
  ::testing::internal::CaptureStdout();
  // Asking for help is a success that still ends the program, so the status is 0 and not empty.
  EXPECT_EQ(ParseCommandLine(app, 2, argv), 0);
  const std::string help = ::testing::internal::GetCapturedStdout();

  EXPECT_TRUE(help.starts_with("Usage: prog [OPTION]... [MACRO]...\nDoes a thing")) << help;
  for (const char* internal : {"INT", "TEXT:", "Needs", "in [", "REQUIRED", "-h,--help"})
    EXPECT_EQ(help.find(internal), std::string::npos) << internal << " in\n" << help;
  size_t start = 0;
  while (start < help.size()) {
    const size_t end = help.find('\n', start);
    EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    start = end + 1;
  }
  // Descriptions start after 26 columns. An option without a short form is indented by six, the
  // width of "  -h, ", so that the long names line up.
  EXPECT_NE(help.find("\n      --text TEXT         draw TEXT\n"), std::string::npos) << help;
  EXPECT_NE(help.find("\n      --place M           with --text: where it goes\n"),
            std::string::npos)
      << help;
  // The text up to "a" takes 26 + 49 = 75 columns. Adding " description" would make 87, past 79,
  // so the line breaks there and goes on under the description column.
  EXPECT_NE(help.find("\n      --scale N           each pixel as N x N pixels, 1 to 4 (default "
                      "2), a\n                          description"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("\n      --mute              play no sound\n"), std::string::npos) << help;
  EXPECT_TRUE(
      help.ends_with("      --version           print the version and exit\n"
                     "  -h, --help              print this help and exit\n"
                     "\nExit status: 0 when it ran.\n"))
      << help;
}

}  // namespace
}  // namespace karvellon
