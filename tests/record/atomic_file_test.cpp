/*
 * Exercises AtomicFile and its helpers against real files: output is opened, written, optionally
 * closed and then committed, and the old content has to stay readable until that last step. Each
 * test of the fixture gets an emptied scratch folder, and listing it afterwards reveals temporary
 * files left behind. Tests that need signals or a file size limit run their body in a forked
 * child, because those settings belong to a whole process and may end it. The parent then judges
 * by the wait status and by what is on disk.
 */
#include "record/atomic_file.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace karvellon {
namespace {

namespace fs = std::filesystem;

// The folder name holds the process id, so test processes running side by side do not share it.
// Tests within one process do reuse the same path, one after another, which is why both SetUp and
// TearDown clear it.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("atomic_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  // A file that cannot be opened reads as an empty string, just like an empty file, so checks that
  // a file exists need Names or fs::exists.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void Put(const std::string& path, const std::string& text) {
    // The stream is a temporary, destroyed at the end of the statement, so the text has reached
    // the file before the next line runs. An existing file is truncated in place and keeps its
    // mode.
    std::ofstream(path, std::ios::binary) << text;
  }
  // Every name in the folder: a temporary file left behind shows up here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // The iterator does not descend into subfolders, so a leftover file in one of them would not
    // be listed here.
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare against fixed alphabetical
    // lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(AtomicFileTest, TheOldFileStaysUntilTheNewOneIsCompleteAndNothingIsLeftOver) {
  const std::string path = At("out.txt");
  Put(path, "old");
  AtomicFile file;
  ASSERT_EQ(file.Open(path), "");
  const std::string temporary = file.TemporaryPath();
  // The temporary file sits beside its target because a rename replaces a name atomically only
  // within one file system.
  EXPECT_EQ(fs::path(temporary).parent_path(), dir_);
  // Small writes and one larger than the buffer, in order.
  std::string expected;
  // These lines come to 70 + 720 + 8100 = 8890 bytes, so the first write below takes 7000 of them
  // and the second the other 1890 plus the 200000 x's.
  for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\n";
  expected += std::string(200000, 'x');
  file.Write(std::string_view(expected).substr(0, 7000));
  file.Write(std::string_view(expected).substr(7000));
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(file.Close(), "");
  // Close finishes the temporary file without publishing it: the old text is still under the real
  // name, and the new file still exists under its own.
  EXPECT_EQ(Read(path), "old");
  EXPECT_TRUE(fs::exists(temporary));
  EXPECT_EQ(file.Commit(), "");
  EXPECT_EQ(Read(path), expected);
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

TEST_F(AtomicFileTest, AFileDroppedBeforeItsCommitLeavesTheOldOneAlone) {
  const std::string path = At("out.txt");
  Put(path, "old");
  {
    AtomicFile file;
    ASSERT_EQ(file.Open(path), "");
    file.Write("new");
    AtomicFile moved = std::move(file);  // moving keeps one owner of the temporary file
    // A successful Close is not enough to keep the data. Without a Commit, the end of this block
    // discards the finished temporary file.
    EXPECT_EQ(moved.Close(), "");
  }
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"});
}

TEST_F(AtomicFileTest, PermissionsAreThoseOfAPlainCreate) {
  // The umask is process-wide. It is put back before the first ASSERT, since a failing ASSERT
  // returns at once and would leave the mask set for later tests.
  const mode_t saved = ::umask(027);
  AtomicFile fresh;
  const std::string opened = fresh.Open(At("new"));
  ::umask(saved);
  ASSERT_EQ(opened, "");
  ASSERT_EQ(fresh.Commit(), "");
  // A plain create asks for 0666, and 0666 with the bits of 027 cleared is 0640.
  EXPECT_EQ(fs::status(At("new")).permissions(), fs::perms(0640));

  // Writing over a file keeps its permissions.
  Put(At("kept"), "old");
  // 0604 is a mode that common umasks such as 022 or 027 would not produce, so finding it
  // afterwards means it was taken from the old file.
  fs::permissions(At("kept"), fs::perms(0604));
  AtomicFile replacing;
  ASSERT_EQ(replacing.Open(At("kept")), "");
  ASSERT_EQ(replacing.Commit(), "");
  EXPECT_EQ(fs::status(At("kept")).permissions(), fs::perms(0604));
}

// Root replacing another user's file gives it back to that user: its owner could otherwise no
// longer read it. The mode stays as well.
TEST_F(AtomicFileTest, ReplacingAnotherUsersFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  const std::string path = At("theirs");
  Put(path, "old");
  if (::chown(path.c_str(), kNobody, kNoGroup) != 0) GTEST_SKIP() << "no user 65534 here";
  fs::permissions(path, fs::perms(0640));
  AtomicFile file;
  ASSERT_EQ(file.Open(path), "");
  file.Write("new");
  ASSERT_EQ(file.Commit(), "");
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kNobody);
  EXPECT_EQ(info.st_gid, kNoGroup);
  // st_mode also carries the file type; the mask leaves the permission, set-id and sticky bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Read(path), "new");
}

TEST_F(AtomicFileTest, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Put(At("locked"), "old");
  fs::permissions(At("locked"), fs::perms(0444));
  AtomicFile file;
  // A rename needs write permission on the folder, not on the file it replaces, so the refusal has
  // to come from looking at the target itself.
  EXPECT_EQ(file.Open(At("locked")), At("locked") + ": Permission denied");
  EXPECT_EQ(CheckOutputPath(At("locked")), At("locked") + ": Permission denied");
  EXPECT_EQ(Read(At("locked")), "old");
}

TEST_F(AtomicFileTest, ASymbolicLinkIsWrittenThroughAndStaysALink) {
  Put(At("real"), "old");
  fs::create_symlink(At("real"), At("link"));
  AtomicFile file;
  ASSERT_EQ(file.Open(At("link")), "");
  file.Write("new");
  ASSERT_EQ(file.Commit(), "");
  // Renaming onto the link's own name would replace the link with a regular file, so the link has
  // to be resolved before the temporary file is placed.
  EXPECT_TRUE(fs::is_symlink(At("link")));
  EXPECT_EQ(Read(At("real")), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(AtomicFileTest, ADanglingLinkMakesTheFileItNamesAndStaysALink) {
  fs::create_directory(At("d"));
  // Relative links are read from their own folder, through a chain.
  fs::create_symlink("d/first", At("dangling"));
  // Read from d, this target means d/second. Read from the top folder it would wrongly mean a file
  // beside the first link.
  fs::create_symlink("second", At("d/first"));
  AtomicFile file;
  ASSERT_EQ(file.Open(At("dangling")), "");
  EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), dir_ / "d");
  file.Write("new");
  ASSERT_EQ(file.Commit(), "");
  EXPECT_EQ(Read(At("d/second")), "new");
  EXPECT_EQ(fs::read_symlink(At("dangling")), "d/first");
  EXPECT_EQ(fs::read_symlink(At("d/first")), "second");
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "dangling"}));
}

TEST_F(AtomicFileTest, ALoopOfLinksIsRefusedAndLeftAlone) {
  fs::create_symlink("b", At("a"));
  fs::create_symlink("a", At("b"));
  fs::create_symlink("self", At("self"));
  for (const std::string name : {"a", "b", "self"}) {
    const std::string error = At(name) + ": Too many levels of symbolic links";
    EXPECT_EQ(CheckOutputPath(At(name)), error);
    AtomicFile file;
    EXPECT_EQ(file.Open(At(name)), error);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(fs::read_symlink(At("a")), "b");
  EXPECT_EQ(fs::read_symlink(At("b")), "a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "self"}));
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndGiveTheSystemsReason) {
  fs::create_directory(At("folder"));
  // Each name is 100 bytes, below the usual limit of 255, so the error is the missing folder and
  // not an overlong name. Three of them with slashes make 302 bytes, enough to pass the 200 at
  // which the message is cut.
  const std::string folder(100, 'n');
  const std::string deep = folder + "/" + folder + "/" + folder;
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {At("missing/x.png"), At("missing/x.png") + ": No such file or directory"},
      {At("folder"), At("folder") + ": Is a directory"},
      {At("folder/"), At("folder/") + ": Is a directory"},
      // The name as a message can show it: no control bytes, and not without end.
      {At("no\x1b[2J/x.png"), At("no\\x1b[2J/x.png") + ": No such file or directory"},
      {At(deep + "/x.png"), At(deep).substr(0, 200) + "...: No such file or directory"},
  };
  for (const auto& c : cases) {
    AtomicFile file;
    EXPECT_EQ(file.Open(c.path), c.error);
    EXPECT_EQ(CheckOutputPath(c.path), c.error);
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(CheckOutputPath(At("fine.png")), "");
  EXPECT_EQ(CheckOutputPath("relative-in-the-current-folder.png"), "");
  Put(At("plain"), "");
  EXPECT_EQ(CheckOutputPath(At("plain/x.png")), At("plain/x.png") + ": Not a directory");
  // Neither the refused opens nor the checks leave anything here; fine.png was checked but not
  // created.
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(AtomicFileTest, DevicesAreWrittenDirectlyAndTheirErrorsReported) {
  AtomicFile null;
  ASSERT_EQ(null.Open("/dev/null"), "");
  // A device gets no temporary file: renaming one over /dev/null would turn the device node into a
  // regular file.
  EXPECT_EQ(null.TemporaryPath(), "");
  null.Write("nothing");
  EXPECT_EQ(null.Commit(), "");
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  AtomicFile full;
  ASSERT_EQ(full.Open("/dev/full"), "");
  // /dev/full fails writes with ENOSPC. The error is not picked up here but comes out of Commit.
  full.Write("more than nothing");
  EXPECT_EQ(full.Commit(), "/dev/full: No space left on device");
}

// Runs `child` in a child process and returns its wait status.
template <typename Child>
int InChild(Child child) {
  const pid_t pid = ::fork();
  // The child works on copies of the test's variables, so a failed expectation there would not
  // reach the parent; children report through exit codes instead. Leaving by _exit skips
  // destructors and exit handlers and does not flush stdio buffers inherited from the test runner.
  if (pid == 0) {
    child();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(AtomicFileTest, AFileThatCannotGrowIsReportedAndRemoved) {
  const std::string path = At("big");
  Put(path, "old");
  // Writes past the size limit fail with EFBIG instead of killing the process, whether the
  // caller ignores the limit's signal or the signal setup does.
  for (void (*ignore)() : {+[] { ::signal(SIGXFSZ, SIG_IGN); }, &RemoveTemporaryFilesOnSignals}) {
    const int status = InChild([&] {
      ignore();
      // Both the soft and the hard limit are 1000 bytes, far below the 100000 written. An
      // unprivileged process cannot raise a hard limit again, so it is set in the child.
      const rlimit limit{1000, 1000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      AtomicFile file;
      if (!file.Open(path).empty()) ::_exit(2);
      file.Write(std::string(100000, 'x'));
      const std::string error = file.Commit();
      ::_exit(error == path + ": File too large" ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(path), "old");
    // The child left by _exit, which runs no destructor, so the temporary file was already removed
    // by the time Commit returned.
    EXPECT_EQ(Names(), std::vector<std::string>{"big"});
  }
}

TEST_F(AtomicFileTest, ASignalRemovesTheTemporaryFilesAndEndsTheProcessAsItWould) {
  Put(At("a"), "old a");
  for (const int signal : {SIGINT, SIGTERM}) {
    const int status = InChild([&] {
      RemoveTemporaryFilesOnSignals();
      AtomicFile a, b, c;
      a.Open(At("a"));
      b.Open(At("b"));
      c.Open(At("c"));
      a.Write("new a");
      b.Write("new b");
      a.Close();   // closed, not yet committed: still removed
      c.Commit();  // committed before the signal: stays
      ::raise(signal);
      ::_exit(9);  // not reached
    });
    // The process must die of the signal itself, not exit with a code, so that a parent such as a
    // shell sees an interrupted program.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Read(At("a")), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
    // Removing c gives the next signal the same starting folder; a still holds its old text.
    fs::remove(At("c"));
  }
}

TEST_F(AtomicFileTest, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    const int status = InChild([&] {
      ::signal(signal, SIG_IGN);  // as nohup or a shell's trap '' leave it
      // The setup comes after the signal is ignored, so it has to respect the disposition it
      // finds. Installing a handler regardless would end the child at the raise below.
      RemoveTemporaryFilesOnSignals();
      AtomicFile file;
      file.Open(At("out"));
      file.Write("new");
      ::raise(signal);
      ::_exit(file.Commit().empty() ? 0 : 1);
    });
    ASSERT_TRUE(WIFEXITED(status)) << signal << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(At("out")), "new");
    fs::remove(At("out"));
  }
}

TEST_F(AtomicFileTest, OnceTheRenamesBeginASignalWaitsAndTheProcessEndsAsItWould) {
  Put(At("a"), "old a");
  Put(At("b"), "old b");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const int status = InChild([&] {
      RemoveTemporaryFilesOnSignals();
      AtomicFile a, b;
      a.Open(At("a"));
      b.Open(At("b"));
      a.Write("new a");
      b.Write("new b");
      HoldSignalsUntilExit();
      const bool first = a.Commit().empty();
      ::raise(signal);  // between two renames
      ::_exit(first && b.Commit().empty() ? 0 : 1);
    });
    // A normal exit shows that the raised signal neither stopped the second rename nor ended the
    // process later.
    ASSERT_TRUE(WIFEXITED(status)) << signal << ": " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read(At("a")), "new a");
    EXPECT_EQ(Read(At("b")), "new b");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  }
}

TEST_F(AtomicFileTest, ASignalOnAnotherThreadDoesNotSplitTheRenamesEither) {
  Put(At("a"), "old a");
  const int status = InChild([&] {
    RemoveTemporaryFilesOnSignals();
    // A library's thread, started before the hold, so with the signals open.
    int wake[2], done[2];
    // Nothing is ever written to wake, so the worker's read blocks until a signal interrupts it;
    // done carries its answer back.
    if (::pipe(wake) != 0 || ::pipe(done) != 0) ::_exit(2);
    std::thread worker([&] {
      char byte = 0;
      // Interrupted by the signal (its handler returns), then says so.
      const bool interrupted = ::read(wake[0], &byte, 1) < 0 && errno == EINTR;
      byte = interrupted ? 'i' : 'r';
      if (::write(done[1], &byte, 1) != 1) ::_exit(3);
    });
    AtomicFile a, b;
    a.Open(At("a"));
    b.Open(At("b"));
    a.Write("new a");
    // Signal masks belong to single threads, so blocking signals in this thread alone would not
    // cover the worker already running.
    HoldSignalsUntilExit();
    a.Commit();
    // The worker may not have reached its read yet when a signal comes, and then it would wait
    // for good: signal it again until it answers (each signal finds the hold and does nothing).
    ::pthread_kill(worker.native_handle(), SIGTERM);
    pollfd answer{done[0], POLLIN, 0};
    while (::poll(&answer, 1, 100) == 0) ::pthread_kill(worker.native_handle(), SIGTERM);
    char byte = 0;
    // Waiting for the answer ensures that the signal was handled on the worker while b was still
    // uncommitted, which is the moment under test.
    if (::read(done[0], &byte, 1) != 1 || byte != 'i') ::_exit(4);
    worker.join();
    ::_exit(b.Commit().empty() ? 0 : 1);
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(At("a")), "new a");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(AtomicFileTest, CommitAllPutsEveryFileInPlaceAndTellsEachFailure) {
  fs::create_directory(At("d"));
  Put(At("d/kept"), "old");
  AtomicFile one, two, failed, unused;
  ASSERT_EQ(one.Open(At("one")), "");
  ASSERT_EQ(two.Open(At("d/two")), "");
  ASSERT_EQ(failed.Open(At("d/kept")), "");
  one.Write("1");
  two.Write("2");
  EXPECT_EQ(one.Close(), "");  // closed already, or still open: both go in place
  // Marks the file as failed with a chosen errno, giving the message of a full disk without
  // needing one.
  failed.Fail(ENOSPC);
  // The file that was never opened must add neither an output nor an error. The failed one stands
  // before the last, so that d/two appearing shows that a failure does not stop the rest.
  const std::vector<AtomicFile*> files{&one, &unused, &failed, &two};
  EXPECT_EQ(AtomicFile::CommitAll(files),
            std::vector<std::string>{At("d/kept") + ": No space left on device"});
  EXPECT_EQ(Read(At("one")), "1");
  EXPECT_EQ(Read(At("d/two")), "2");
  EXPECT_EQ(Read(At("d/kept")), "old");
  EXPECT_EQ(Names(), (std::vector<std::string>{"d", "one"}));
  std::vector<std::string> inFolder;
  for (const auto& entry : fs::directory_iterator(At("d")))
    inFolder.push_back(entry.path().filename().string());
  std::sort(inFolder.begin(), inFolder.end());
  EXPECT_EQ(inFolder, (std::vector<std::string>{"kept", "two"}));
}

TEST_F(AtomicFileTest, OutputsNamingTheSameFileAreFound) {
  fs::create_directory(At("d"));
  fs::create_directory_symlink(At("d"), At("dlink"));
  Put(At("d/exists"), "");
  fs::create_symlink(At("d/exists"), At("elink"));
  fs::create_hard_link(At("d/exists"), At("hard"));
  fs::create_symlink("d/later", At("dangling"));
  fs::create_symlink("dangling", At("chain"));
  const std::string cwd = fs::current_path().string();
  // The relative names in the cases need this folder as the current one. The loop uses EXPECT, not
  // ASSERT, so a mismatch still reaches the line that restores the old folder before TearDown
  // deletes this one.
  fs::current_path(dir_);
  // Comparing names is not enough: d/exists and hard are two names of one file. Nor is comparing
  // existing files: d/new and dlink/new do not exist yet but would land in the same folder. Links
  // are followed to the end, so chain leads through dangling to d/later, which dlink/later also
  // names.
  const struct {
    std::string first, second;
    bool same;
  } cases[] = {
      {"o", "o", true},
      {"o", "./o", true},
      {"o", "d/../o", true},
      {"o", At("o"), true},
      {"d/new", "dlink/new", true},
      {"d/exists", "elink", true},
      {"d/exists", "hard", true},
      {"d/later", "dangling", true},
      {"dlink/later", "chain", true},
      {"dangling", "chain", true},
      {"o", "p", false},
      {"d/o", "o", false},
      {"missing/o", "missing/p", false},
  };
  for (const auto& c : cases) {
    const std::vector<NamedOutput> outputs{{"--gif ", c.first}, {"--trace ", c.second}};
    // The message puts the later output first and joins label and path directly, which is why the
    // labels end in a space.
    const std::string error = SameFileError(outputs);
    if (c.same)
      EXPECT_EQ(error, "--trace " + c.second + " names the same file as --gif " + c.first);
    else
      EXPECT_EQ(error, "") << c.first << " " << c.second;
  }
  fs::current_path(cwd);
}

}  // namespace
}  // namespace karvellon
