/*
 * Checks writing, reading and comparing PNG images. A frame drawn through HeadlessGL must survive
 * a round trip through a file, unusable files and images must be refused with an error text, and
 * compareImages() is tried on small hand-made images. Only the round trip needs a GL context.
 */
#include "PngImage.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "HeadlessGL.h"

namespace {

using imgl::HeadlessGL;
using imgl::Image;

std::string tempPath(const char* name) {
  return std::string(::testing::TempDir()) + "impng_" + std::to_string(getpid()) + "_" + name;
}

void clearRect(int x, int y, int w, int h, float r, float g, float b) {
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  glClearColor(r, g, b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
}

TEST(PngImage, WrittenFramebufferReadsBackTheSame) {
  HeadlessGL gl;
  ASSERT_TRUE(gl.create(9, 5)) << gl.error();
  // The channels become 51, 102 and 153, so a reader that swapped them would show. The rectangle
  // below lies off centre, so a flipped picture would show too.
  clearRect(0, 0, 9, 5, 0.2f, 0.4f, 0.6f);
  clearRect(2, 1, 3, 2, 1, 1, 0);
  const std::string path = tempPath("roundtrip.png");
  ASSERT_TRUE(gl.writePng(path)) << gl.error();
  Image written = gl.readPixels();
  Image read;
  std::string error;
  ASSERT_TRUE(imgl::readPng(path, &read, &error)) << error;
  EXPECT_EQ(read.width, 9);
  EXPECT_EQ(read.height, 5);
  EXPECT_EQ(read.pixels, written.pixels);
  remove(path.c_str());
}

TEST(PngImage, ReportsFilesItCannotUse) {
  std::string error;
  Image image;
  EXPECT_FALSE(imgl::readPng(tempPath("missing.png"), &image, &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);

  const std::string garbage = tempPath("garbage.png");
  FILE* file = fopen(garbage.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("this is not a PNG file", file);
  fclose(file);
  // Cleared so that the message from the missing file cannot satisfy the next check.
  error.clear();
  EXPECT_FALSE(imgl::readPng(garbage, &image, &error));
  EXPECT_FALSE(error.empty());
  remove(garbage.c_str());

  Image inconsistent;
  inconsistent.width = 2;
  inconsistent.height = 2;
  // Three bytes, where 2 by 2 pixels need 16.
  inconsistent.pixels.resize(3);
  EXPECT_FALSE(imgl::writePng(tempPath("bad.png"), inconsistent, &error));
  Image fine;
  fine.width = fine.height = 1;
  // A complete image, so only the path can make this write fail.
  fine.pixels = {1, 2, 3, 4};
  EXPECT_FALSE(imgl::writePng("/nonexistent-dir/x.png", fine, &error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos);
}

TEST(PngImage, CompareCountsPixelsBeyondTheThreshold) {
  Image expected;
  expected.width = 2;
  expected.height = 2;
  expected.pixels.assign(16, 100);
  Image actual = expected;
  actual.pixels[0] = 103;  // pixel 0: delta 3
  actual.pixels[7] = 90;   // pixel 1: delta 10 in alpha
  Image diff;
  // A pixel counts only when a channel differs by more than 3, so pixel 0 passes and pixel 1 makes
  // 1 of 4, or 0.25.
  imgl::ImageDiff result = imgl::compareImages(actual, expected, 3, &diff);
  EXPECT_TRUE(result.sameSize);
  EXPECT_EQ(result.differing, 1);
  EXPECT_DOUBLE_EQ(result.fraction, 0.25);
  EXPECT_EQ(result.maxChannelDelta, 10);
  ASSERT_EQ(diff.pixels.size(), 16u);
  EXPECT_EQ(diff.at(1, 0)[0], 255);
  EXPECT_EQ(diff.at(1, 0)[1], 0);
  EXPECT_NE(diff.at(0, 0)[1], 0);

  Image other;
  other.width = 1;
  other.height = 4;
  // Same bytes as expected and the widest threshold, so only the shape, 1 by 4 against 2 by 2, can
  // make the comparison fail.
  other.pixels.assign(16, 100);
  result = imgl::compareImages(other, expected, 255, nullptr);
  EXPECT_FALSE(result.sameSize);
  EXPECT_DOUBLE_EQ(result.fraction, 1.0);
}

}  // namespace
