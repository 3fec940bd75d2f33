/*
 * Checks how the program finds its video module and tells whether a file belongs to this build.
 * The fixture reads the built module into memory for each test, and the tests write cut or altered
 * copies into a folder of their own. CheckVideoModule answers with an empty string for a good
 * module and otherwise with one line that names the path and the reason. The module has to be
 * built before these tests run.
 */
#include "record/video_module.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "record/module_file.hpp"

namespace karvellon {
namespace {

namespace fs = std::filesystem;

const std::string kBuiltModule =
    std::string(KARVELLON_BIN_DIR) + "/../lib/karvellon/modules/karvellon-video.so";

class VideoModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    dir_ = fs::path(::testing::TempDir()) / ("video_module_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ifstream in(kBuiltModule, std::ios::binary);
    module_.assign(std::istreambuf_iterator<char>(in), {});
    // A missing module reads as an empty string; stopping here names the path before a test edits
    // bytes by index.
    ASSERT_GT(module_.size(), 4096u) << kBuiltModule;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A copy of the built module as `bytes`, at a path of its own.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before the path is handed on.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Where the module's own build note keeps `text` (its owner or its description).
  size_t Find(const std::string& text) const {
    const size_t at = module_.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    return at;
  }

  fs::path dir_;
  std::string module_;
};

TEST_F(VideoModuleTest, LiesBesideTheProgramOrInTheInstalledFolderNeverByTheCurrentOne) {
  EXPECT_EQ(VideoModulePath("/opt/k/bin/karvellon-capture"),
            "/opt/k/lib/karvellon/modules/karvellon-video.so");
  EXPECT_EQ(VideoModulePath("/karvellon-capture"), "/lib/karvellon/modules/karvellon-video.so");
  // Unknown (no /proc) or relative: the installed folder, an absolute path, wherever the
  // program runs from.
  const fs::path was = fs::current_path();
  // Taken before the current folder changes, so equal answers below show that the folder plays no
  // part.
  const std::string unknown = VideoModulePath("");
  fs::current_path(dir_);
  for (const std::string_view self : {"", "karvellon-capture", "./bin/karvellon-capture"}) {
    const std::string path = VideoModulePath(self);
    EXPECT_EQ(path, unknown) << self;
    EXPECT_TRUE(path.starts_with('/')) << path;
    EXPECT_TRUE(path.ends_with("/lib/karvellon/modules/karvellon-video.so")) << path;
  }
  // The current folder belongs to the whole process, and TearDown is about to remove dir_.
  fs::current_path(was);
}

TEST_F(VideoModuleTest, TheBuiltModuleIsOfThisBuild) {
  EXPECT_EQ(CheckVideoModule(kBuiltModule), "");
  const ModuleFile file = ReadModuleFile(kBuiltModule, kVideoModuleNoteOwner, kVideoModuleNoteType);
  EXPECT_TRUE(file.hasNote);
  EXPECT_TRUE(file.note.starts_with(KARVELLON_VERSION "+")) << file.note;
}

// Cut anywhere, the file is refused in one line, read and never mapped: no fault.
TEST_F(VideoModuleTest, AModuleCutShortIsRefusedAsDamaged) {
  const size_t size = module_.size();
  // The last length drops a single byte, and even that has to be noticed.
  for (const size_t length : {size_t{10}, size_t{63}, size_t{64}, size_t{300}, size_t{1000},
                              size_t{30'000}, size_t{60'000}, size / 2, size - 1}) {
    const std::string path = Write("cut.so", module_.substr(0, length));
    const std::string error = CheckVideoModule(path);
    // With a start position of 0, rfind can match only at the beginning, so this asks for a
    // prefix.
    EXPECT_EQ(error.rfind("the video module cannot be loaded: " + path + ": damaged: ", 0), 0u)
        << length << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(VideoModuleTest, ARefusedFileSaysWhatItIs) {
  const std::string prefix = "the video module cannot be loaded: ";
  struct Case {
    const char* name;
    std::string bytes;
    std::string reason;
  };
  std::string otherBuild = module_;
  // One character of the id changed: the version stays, the interface hash differs.
  const size_t id = Find(KARVELLON_VERSION "+") + sizeof(KARVELLON_VERSION "+") - 1;
  otherBuild[id] = otherBuild[id] == 'f' ? '0' : 'f';
  std::string noNote = module_;
  // Same length, other owner: the layout of the file stays whole and only the search for the note
  // fails.
  noNote[Find("KARVELLON")] = 'k';
  std::string otherClass = module_;
  // 1 means 32-bit and 2 means 64-bit, so the swap gives the wrong class whichever one was built.
  otherClass[4] = otherClass[4] == 2 ? 1 : 2;  // EI_CLASS
  std::string noLibrary = module_;
  noLibrary[16] = 2;  // e_type ET_EXEC
  const Case cases[] = {
      {"empty", "", "not a shared object"},
      {"text", "#!/bin/sh\necho planted\n", "not a shared object"},
      {"no note", noNote, "not a video module of this program"},
      {"another class", otherClass, "a shared object for another kind of machine"},
      {"a program", noLibrary, "not a shared object"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("case.so", c.bytes);
    EXPECT_EQ(CheckVideoModule(path), prefix + path + ": " + c.reason) << c.name;
  }
  const std::string path = Write("other.so", otherBuild);
  const ModuleFile file = ReadModuleFile(path, kVideoModuleNoteOwner, kVideoModuleNoteType);
  // The altered copy still has its note, so it is refused for what the note says and not for
  // lacking one.
  ASSERT_TRUE(file.hasNote);
  EXPECT_EQ(
      CheckVideoModule(path),
      prefix + path + ": a video module of another build (" + file.note + "), not of this one (" +
          ReadModuleFile(kBuiltModule, kVideoModuleNoteOwner, kVideoModuleNoteType).note + ")");
  EXPECT_EQ(CheckVideoModule((dir_ / "missing.so").string()),
            prefix + (dir_ / "missing.so").string() + ": No such file or directory");
  EXPECT_EQ(CheckVideoModule(dir_.string()), prefix + dir_.string() + ": not a plain file");
}

}  // namespace
}  // namespace karvellon
