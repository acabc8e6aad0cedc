/*
 * Tests a feature tree node, the list that points at such nodes and the shape style record. The
 * tests check what a fresh object holds, build and replace nested child arrays through
 * setFeaturesCount, look properties up by key text and read debug output back through a log
 * capture. Logging is a static switch, so the debug test turns it on through a guard object that
 * puts the earlier setting back.
 */
#include "IMFeature.h"

#include <gtest/gtest.h>

#include <string>

#include "IndoorLog.h"
#include "LogCapture.h"
#include "customShapeProp.h"
#include "customVector.h"

using IndoorMap::customShapeProp;
using IndoorMap::customVector;
using IndoorMap::IMFeature;

namespace {

// Switches engine logging on for the lifetime of a test and restores it.
class LogOn {
 public:
  // The initialiser runs before the body, so the earlier setting is saved before it is
  // overwritten.
  LogOn() : mWas(IndoorLog::getDebug()) { IndoorLog::setDebug(true); }
  ~LogOn() { IndoorLog::setDebug(mWas); }

 private:
  bool mWas;
};

}  // namespace

TEST(IMFeature, DefaultsOfANewFeature) {
  IMFeature f;
  EXPECT_EQ(f.mType, 0);
  EXPECT_TRUE(f.mId.empty());
  EXPECT_TRUE(f.mName.empty());
  EXPECT_TRUE(f.mCmsId.empty());
  EXPECT_EQ(f.mIndex, 0);
  EXPECT_EQ(f.mCategory, 0);
  EXPECT_EQ(f.mFloor, 0);
  EXPECT_EQ(f.mBrand, 0);
  EXPECT_EQ(f.mFeaturesCount, 0);
  EXPECT_EQ(f.mFeatures, nullptr);
  EXPECT_EQ(f.mGeometry.mPointsCount, 0);
  EXPECT_EQ(f.mEnvelope.left, 0.0);
  EXPECT_EQ(f.mEnvelope.bottom, 0.0);
  EXPECT_EQ(f.mProperties.size(), 0u);
  EXPECT_EQ(f.mProperties.bucket_count(), 16u);
  EXPECT_EQ(f.mImageInfo, nullptr);
  EXPECT_EQ(f.mExtensionInfo.floorIndexes.size(), 0u);
  EXPECT_EQ(f.mStyle.mHeight, 0.0f);
}

TEST(IMFeature, TreeOwnsChildrenAndImageRecords) {
  // Run under the sanitizer build, a leak or double free here fails the run.
  IMFeature* root = new IMFeature;
  root->setFeaturesCount(3);
  ASSERT_EQ(root->mFeaturesCount, 3);
  root->mFeatures[0].setFeaturesCount(4);
  root->mFeatures[0].mFeatures[2].mGeometry.setPointsCount(10);
  root->mFeatures[0].mFeatures[2].mProperties["cmsid"] = "C-1";
  // There is no matching delete in this test: the feature owns the record from here on, and
  // deleting root has to release it.
  root->mFeatures[1].mImageInfo = new customShapeProp;
  root->mFeatures[1].mImageInfo->imageName = "pin";
  root->mFeatures[2].mExtensionInfo.floorIndexes.push_back(2);
  root->mFeatures[2].mExtensionInfo.text = "note";
  // Replacing the children destroys the old ones first.
  root->mFeatures[0].setFeaturesCount(2);
  EXPECT_EQ(root->mFeatures[0].mFeaturesCount, 2);
  EXPECT_EQ(root->mFeatures[0].mFeatures[1].mGeometry.mPointsCount, 0);
  // A count of zero leaves a null array, not an allocated one of length zero.
  root->mFeatures[0].setFeaturesCount(0);
  EXPECT_EQ(root->mFeatures[0].mFeatures, nullptr);
  EXPECT_EQ(root->mFeatures[0].mFeaturesCount, 0);
  delete root;
}

TEST(IMFeature, PropertiesByKeyText) {
  IMFeature f;
  f.mProperties["cmsid"] = "A";
  char key[] = "cmsid";  // another pointer with the same text finds the entry
  // _find gives a bucket index, negative when the key is absent, so it must be checked before
  // value_at uses it.
  long bucket = f.mProperties._find(key);
  ASSERT_GE(bucket, 0);
  EXPECT_STREQ(f.mProperties.value_at(bucket).text(), "A");
  f.mProperties["cmsid"] = "B";
  EXPECT_EQ(f.mProperties.size(), 1u);
}

TEST(IMFeature, DebugLogsParentsBeforeChildren) {
  // Declared first and so destroyed last: logging stays on until root and the capture are gone.
  LogOn on;
  imtest::LogCapture log;
  IMFeature root;
  root.mType = 1;
  root.mId = "B1";
  root.mCategory = 100000001;
  root.setFeaturesCount(2);
  root.mFeatures[0].mId = "R0";
  root.mFeatures[0].mType = 2;
  root.mFeatures[0].setFeaturesCount(1);
  root.mFeatures[0].mFeatures[0].mId = "S0";
  root.mFeatures[0].mFeatures[0].mName = "Cafe";
  root.mFeatures[1].mId = "R1";

  root.debug(false);
  ASSERT_EQ(log.lines().size(), 3u);
  // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
  // source line number open.
  EXPECT_EQ(log.lines()[0].message.rfind("mId=B1 (IMFeature.cpp:", 0), 0u);
  EXPECT_EQ(log.lines()[1].message.rfind("mName= (", 0), 0u);
  EXPECT_EQ(log.lines()[2].message.rfind("mType=1,mCategory=100000001,mFeaturesCount=2 (", 0), 0u);
  EXPECT_EQ(log.lines()[0].priority, 3);
  EXPECT_EQ(log.lines()[0].tag, "IndoorLog");

  log.clear();
  root.debug(true);
  ASSERT_EQ(log.lines().size(), 12u);  // three lines for each of four features
  const char* order[] = {"mId=B1 ", "mId=R0 ", "mId=S0 ", "mId=R1 "};
  // Each feature logs its id first, so ids sit at 0, 3, 6 and 9. The walk is depth first: S0 comes
  // before its parent's sibling R1.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(log.lines()[i * 3].message.rfind(order[i], 0), 0u) << i;
  }
  // S0 is the third feature visited and the name is its second line: 2 * 3 + 1 = 7.
  EXPECT_EQ(log.lines()[7].message.rfind("mName=Cafe ", 0), 0u);
}

TEST(customVector, StartsEmptyUnchangedAndDrawable) {
  customVector list;
  EXPECT_EQ(list.mFeatures.size(), 0u);
  EXPECT_EQ(list.changed, 0);
  EXPECT_EQ(list.drawEnabled, 1);
  // The list never owns its features: they outlive it.
  IMFeature f;
  {
    customVector other;
    other.mLock.lock();
    other.mFeatures.push_back(&f);
    other.mLock.unlock();
  }
  // The list was destroyed while still pointing at f, which lives on the stack and must still be
  // usable here.
  EXPECT_EQ(f.mType, 0);
}

TEST(customShapeProp, DefaultColoursAndEmptyImage) {
  customShapeProp p;
  EXPECT_FLOAT_EQ(p.fillColour[0], 173.0f / 255.0f);
  EXPECT_FLOAT_EQ(p.lineColour[2], 135.0f / 255.0f);
  EXPECT_FLOAT_EQ(p.fillColour[3], 1.0f);
  EXPECT_EQ(p.imagePixels, nullptr);
  EXPECT_EQ(p.texture, 0u);
}
