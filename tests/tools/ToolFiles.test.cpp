// The file helpers every tool shares: read errors are reported rather than
// taken for the end of the input, standard input reads like a file, and a
// failed write leaves no temporary behind.
#include "ToolFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using imtool::ToolFiles;

// Collects what the helpers print on std::cerr while it lives.
class ErrorCapture {
 public:
  ErrorCapture() : mSaved(std::cerr.rdbuf(mText.rdbuf())) {}
  ~ErrorCapture() { std::cerr.rdbuf(mSaved); }
  std::string text() const { return mText.str(); }

 private:
  std::ostringstream mText;
  std::streambuf* mSaved;
};

// Puts the file or folder at path on file descriptor 0 while it lives.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& path)
      : mSaved(dup(0)), mFile(open(path.c_str(), O_RDONLY)) {
    dup2(mFile, 0);
    std::clearerr(stdin);
  }
  ~StdinFrom() {
    dup2(mSaved, 0);
    close(mSaved);
    close(mFile);
    std::clearerr(stdin);
  }

 private:
  int mSaved;
  int mFile;
};

class ToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tool-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(mDir); }

  std::string file(const std::string& name) const { return mDir + "/" + name; }

  // Bytes with NULs and high bytes, longer than one read chunk, so a reader
  // that stops at a NUL or drops a partial chunk shows.
  static std::string awkwardBytes() {
    std::string bytes;
    for (size_t i = 0; i < (1 << 17) + 3; ++i) bytes.push_back(static_cast<char>(i * 7));
    return bytes;
  }

  void writeFile(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string mDir;
  const ToolFiles mFiles{"tool"};
};

TEST_F(ToolFilesTest, ReadsFileAndStandardInputWhole) {
  const std::string bytes = awkwardBytes();
  writeFile(file("in.bin"), bytes);
  for (const std::string& path : {file("in.bin"), std::string("-")}) {
    StdinFrom stdinFrom(file("in.bin"));
    std::vector<uint8_t> blob{1, 2, 3};  // stale contents must go
    ErrorCapture errors;
    ASSERT_TRUE(mFiles.read(path, blob)) << path;
    EXPECT_EQ(std::string(blob.begin(), blob.end()), bytes) << path;
    EXPECT_EQ(errors.text(), "") << path;
  }
  std::string text;
  ASSERT_TRUE(mFiles.read(file("in.bin"), text));
  EXPECT_EQ(text, bytes);
}

// A folder opens like a file and fails only when read: the tool must stop
// with an I/O error instead of going on with an empty input.
TEST_F(ToolFilesTest, ReportsEveryReadFailure) {
  struct Case {
    std::string path;
    std::string stdinPath;  // what "-" reads, if anything
    std::string message;
  };
  const Case cases[] = {
      {file("missing.json"), "",
       "tool: cannot read " + file("missing.json") + ": No such file or directory\n"},
      {mDir, "", "tool: error while reading " + mDir + "\n"},
      {"-", mDir, "tool: error while reading <stdin>\n"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<StdinFrom> stdinFrom;
    if (!c.stdinPath.empty()) stdinFrom = std::make_unique<StdinFrom>(c.stdinPath);
    ErrorCapture errors;
    std::string text;
    EXPECT_FALSE(mFiles.read(c.path, text)) << c.path;
    EXPECT_EQ(errors.text(), c.message) << c.path;
  }
}

TEST_F(ToolFilesTest, WritesAndReplacesFile) {
  writeFile(file("out.bin"), "old contents, longer than the new");
  const std::string bytes = awkwardBytes();
  ASSERT_TRUE(mFiles.write(file("out.bin"), std::vector<uint8_t>(bytes.begin(), bytes.end())));
  std::string back;
  ASSERT_TRUE(mFiles.read(file("out.bin"), back));
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 1)
      << "only the destination is left";
}

// The rename over a folder fails after the temporary was written: the
// message names the destination and the temporary is gone.
TEST_F(ToolFilesTest, FailedWriteLeavesNoTemporary) {
  std::filesystem::create_directory(file("taken"));
  ErrorCapture errors;
  EXPECT_FALSE(mFiles.write(file("taken"), std::string("bytes")));
  EXPECT_EQ(errors.text(), "tool: cannot write " + file("taken") + ": Is a directory\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 1)
      << "only the folder is left";
}

// Anyone who can write the output's folder could plant a link at the name
// the temporary used to have (the destination plus ".tmp" and the process
// id): the tool then overwrote the link's target and renamed the link over
// the destination. Neither may happen, and the output keeps the permissions
// of a plain new file.
TEST_F(ToolFilesTest, PlantedLinkBesideTheOutputIsNotFollowed) {
  writeFile(file("victim"), "precious");
  const std::string out = file("out.bin");
  const std::string planted = out + ".tmp" + std::to_string(getpid());
  ASSERT_EQ(symlink(file("victim").c_str(), planted.c_str()), 0);
  const mode_t mask = umask(022);
  ASSERT_TRUE(mFiles.write(out, std::string("new bytes")));
  umask(mask);

  std::string victim;
  ASSERT_TRUE(mFiles.read(file("victim"), victim));
  EXPECT_EQ(victim, "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  std::string back;
  ASSERT_TRUE(mFiles.read(out, back));
  EXPECT_EQ(back, "new bytes");
  EXPECT_EQ(std::filesystem::status(out).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0644));
  EXPECT_TRUE(std::filesystem::is_symlink(planted)) << "the planted link is left alone";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), {}), 3)
      << "no temporary is left beside victim, link and output";
}

}  // namespace
