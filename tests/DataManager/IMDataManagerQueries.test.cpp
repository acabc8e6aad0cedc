// Building and floor information queries, and the door list text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "IMDoorCoords.h"
#include "IMProjection.h"
#include "LogCapture.h"

using IMData::IMDataManager;
using imtest::adopt;
using imtest::mallBuilding;
using IndoorMap::IMFeature;

namespace {

// Copies the characters into a std::string, so that EXPECT_EQ compares contents rather than
// pointers and prints both texts on failure.
std::string text(const tessaryn_indoor::string& s) { return s.text(); }

}  // namespace

// Floor 3 is loaded first because it is not the default floor. Had the query loaded the building
// again, mCurrentFloor would be back at 1 and the tree pointer would differ, so the last two
// checks would catch it.
TEST(IMDataManagerQueries, CurrentBuildingInfoLeavesTheFloorAlone) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  dm.loadFloor(3);
  IMFeature* tree = dm.mCurrentRenderFeature;
  IMData::IMBuildingInfo info = dm.getBuildingInfo("B001");
  EXPECT_EQ(info.floorCount, 3);
  EXPECT_EQ(info.defaultFloor, 1);
  EXPECT_EQ(text(info.name), "Mall");
  EXPECT_EQ(text(info.altName), "Mall West");
  EXPECT_EQ(text(info.buildingId), "B001");
  EXPECT_EQ(dm.mCurrentFloor, 3);
  EXPECT_EQ(dm.mCurrentRenderFeature, tree);
}

// Read as an unsigned byte, 0xFF would come out as 255, which is no floor of the building. The
// value is checked twice: as the query reports it, and as the floor the building opens on when it
// is adopted.
TEST(IMDataManagerQueries, DefaultFloorByteIsSigned) {
  imbwriter::BuildingRecord b = mallBuilding();
  b.defaultFloor = -1;  // stored as 0xFF
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  EXPECT_EQ(dm.getBuildingInfo("B001").defaultFloor, -1);
  EXPECT_EQ(dm.mCurrentFloor, -1);
}

// The data path is a fresh directory, so the identifier can be found neither in memory nor in the
// cache. The answer then has zero counts and empty names, but still carries the identifier that
// was asked for.
TEST(IMDataManagerQueries, UnknownBuildingEchoesTheIdentifier) {
  imtest::LogOn on;
  imtest::TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  // Capturing starts after the building is adopted, so the message checked below comes from the
  // query and not from loading.
  imtest::LogCapture log;
  IMData::IMBuildingInfo info = dm.getBuildingInfo("NOPE");
  EXPECT_EQ(info.floorCount, 0);
  EXPECT_EQ(info.defaultFloor, 0);
  EXPECT_TRUE(info.name.empty());
  EXPECT_TRUE(info.altName.empty());
  EXPECT_EQ(text(info.buildingId), "NOPE");
  EXPECT_TRUE(log.contains("building==NULL"));
  // The query does not drop the current building.
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  // For a building that can be found, this call switches to it, as CachedBuildingsAreReadFromDisk
  // shows. When nothing is found, the switch must not leave the manager without its building.
  EXPECT_EQ(dm.getBuildingFloors("NOPE").size(), 0u);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
}

// The order is that of the building record, 1, -1, 3, and not sorted by number. Both queries must
// agree on it, since a caller may match their entries by position.
TEST(IMDataManagerQueries, FloorsInBuildingOrder) {
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, mallBuilding()));
  tessaryn_indoor::vector<IMData::IMFloorInfo> floors = dm.getBuildingFloors("B001");
  ASSERT_EQ(floors.size(), 3u);
  EXPECT_EQ(floors[0].floorNumber, 1);
  EXPECT_EQ(text(floors[0].shortName), "F1");
  EXPECT_EQ(text(floors[0].longName), "First");
  EXPECT_EQ(floors[1].floorNumber, -1);
  EXPECT_EQ(text(floors[1].shortName), "B1");
  EXPECT_EQ(text(floors[2].longName), "Third");
  tessaryn_indoor::vector<int> numbers = dm.getBuildingFloorIndexes("B001");
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0], 1);
  EXPECT_EQ(numbers[1], -1);
  EXPECT_EQ(numbers[2], 3);
}

TEST(IMDataManagerQueries, CachedBuildingsAreReadFromDisk) {
  imtest::TempDir dir;
  IMDataManager dm;
  dm.setAppDataPath(dir.path().c_str());
  imbwriter::BuildingRecord other = mallBuilding("B002");
  other.defaultFloor = -1;
  std::vector<uint8_t> r = imtest::responseOf(other);
  ASSERT_EQ(dm.parseResponseData(r.data(), static_cast<int>(r.size()), false), 0);  // cached only
  ASSERT_TRUE(adopt(dm, mallBuilding("B001")));

  // Overlays placed in B001.
  IMFeature* shape = new IMFeature;
  shape->mFloor = 1;
  // The test does not delete the two features after pushing them; the manager holds them from here
  // on.
  dm.mCustomFeatures.push_back(shape);
  IMFeature* ext = new IMFeature;
  // An extension feature names its floors in a list instead of mFloor. Floor -1 is the one B002
  // opens on, so an extension wrongly kept across the switch would have a floor to show up on, and
  // the check of mCurrentExtensionFeatures means something.
  ext->mExtensionInfo.floorIndexes.push_back(-1);
  dm.mExtensionFeatures.push_back(ext);

  // Floor numbers of another building are copied without switching to it.
  tessaryn_indoor::vector<int> numbers = dm.getBuildingFloorIndexes("B002");
  EXPECT_EQ(numbers.size(), 3u);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  EXPECT_EQ(dm.mCustomFeatures.size(), 1u);

  // The floor list of another building makes it current at its default floor.
  EXPECT_EQ(dm.getBuildingFloors("B002").size(), 3u);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B002");
  EXPECT_EQ(dm.mCurrentFloor, -1);
  ASSERT_NE(dm.mCurrentRenderFeature, nullptr);
  // The first child of the tree is the floor's own region. Its identifier shows that the tree was
  // built for floor -1, and not merely that the number was set.
  EXPECT_EQ(text(dm.mCurrentRenderFeature->mFeatures[0].mId), "FLOOR-B1");
  // B001's overlays do not follow into B002.
  EXPECT_EQ(dm.mCustomFeatures.size(), 0u);
  EXPECT_EQ(dm.mExtensionFeatures.size(), 0u);
  EXPECT_EQ(dm.mCurrentExtensionFeatures.mFeatures.size(), 0u);

  // And so does the building information.
  EXPECT_EQ(dm.getBuildingInfo("B001").floorCount, 3);
  EXPECT_EQ(text(dm.getCurrentBuildingId()), "B001");
  // B001 opens on its own default floor again; the -1 of B002 is not carried over.
  EXPECT_EQ(dm.mCurrentFloor, 1);
}

TEST(IMDataManagerQueries, OutlineTextOfTheCurrentFloor) {
  IMDataManager dm;
  // A hand-made tree: region 0 on floor 2 with two points, region 1 without
  // the floor number (only the first region carries it), which is a second
  // part of the same floor: each part is written closed.
  IMFeature* root = new IMFeature;
  root->mType = 1;
  // The children must exist before references to them are taken and their points are set.
  root->setFeaturesCount(2);
  IMFeature& r0 = root->mFeatures[0];
  r0.mFloor = 2;
  r0.mGeometry.setPointsCount(2);
  r0.mGeometry.mPoints[0] = IndoorMap::IMVector3X<double>(0, 0, 0);
  r0.mGeometry.mPoints[1] = IndoorMap::IMVector3X<double>(1, 0, 0);
  root->mFeatures[1].mGeometry.setPointsCount(1);
  root->mFeatures[1].mGeometry.mPoints[0] = IndoorMap::IMVector3X<double>(5, 5, 0);
  dm.mCurrentRenderFeature = root;  // the destructor retires and frees it
  dm.mCurrentFloor = 2;
  dm.mOffset = IndoorMap::IMVector2X<double>(100, 200);
  // mOffset is added to each point. Region 0 gives (100,200) and (101,200), then its first point
  // again to close it. Region 1 has the single point (5,5), which becomes (105,205) and is written
  // once, without a repeat.
  EXPECT_EQ(text(dm.getCurrentFloorOutline()),
            "100.000000;200.000000;101.000000;200.000000;100.000000;200.000000;"
            "105.000000;205.000000;");
  // No region carries floor 4, so the text is empty, although the tree is still in place.
  dm.mCurrentFloor = 4;
  EXPECT_EQ(text(dm.getCurrentFloorOutline()), "");
}

TEST(IMDataManagerQueries, OutlineOfADecodedFloorIsAbsoluteMercator) {
  IMDataManager dm;
  imbwriter::BuildingRecord b = mallBuilding();
  ASSERT_TRUE(adopt(dm, b));
  std::string outline = text(dm.getCurrentFloorOutline());
  // Region 0 of floor 1 has four points: eight numbers, each followed by ";".
  EXPECT_EQ(std::count(outline.begin(), outline.end(), ';'), 8);
  // The first outline point of the fixture lies on the building's origin, so projecting the origin
  // gives the expected start of the text. It is printed with %f to match the six decimals of the
  // outline.
  double x = 0, y = 0;
  IMData::IMProjection::longLatToMeters(b.originLongitude, b.originLatitude, x, y);
  char first[64];
  snprintf(first, sizeof(first), "%f;%f;", x, y);
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(outline.rfind(first, 0), 0u) << outline;
}

TEST(IMDataManagerQueries, AllFeaturesOfTheCurrentFloor) {
  imbwriter::BuildingRecord b = mallBuilding();
  b.floors[0].cons.resize(1);  // 10 shops and 2 + 1 facilities
  IMDataManager dm;
  ASSERT_TRUE(adopt(dm, b));
  // Shops come first, then the two kinds of facilities: positions 0 to 9 are shops, 10 and 11 the
  // first kind, 12 the second.
  tessaryn_indoor::vector<IMFeature*> all = dm.getAllFeaturesOnCurrentFloor();
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(text(all[0]->mId), "S0");
  EXPECT_EQ(text(all[10]->mId), "P0");
  EXPECT_EQ(text(all[12]->mId), "C0");
  dm.loadFloor(-1);
  // The list is asked for again because the earlier pointers belong to the tree of the floor just
  // left.
  all = dm.getAllFeaturesOnCurrentFloor();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(text(all[0]->mName), "Parking");
}

struct DoorCase {
  const char* input;
  const char* output;
};

// Words 1, 7 and 8 of each line are written, and a line lacking either coordinate adds nothing.
// Empty words still count as positions: in "z,,,,,,3,4" the 3 is word seven. Numbers are copied as
// text, so 10.5 stays 10.5, and a carriage return does not reach the output.
TEST(IMDoorCoords, LinesWithBothCoordinates) {
  const DoorCase cases[] = {
      {"a,b,c,d,e,f,10.5,20.5", "a;10.5;20.5;"},
      {"a,b,c,d,e,f,10.5", ""},   // seven words
      {"a,b,c,d,e,f,,20.5", ""},  // empty x
      {"a,b,c,d,e,f,1,2\nz,,,,,,3,4\r\n", "a;1;2;z;3;4;"},
      {"a,b,c,d,e,f,1,2,extra", "a;1;2;"},  // words after the eighth are ignored
      {"\n\nd1,x,x,x,x,x,7,8\n\n", "d1;7;8;"},
      {"", ""},
  };
  for (const DoorCase& c : cases) {
    EXPECT_EQ(text(IndoorMap::parseDoorCoords(c.input)), c.output) << c.input;
  }
  // The manager has no building here: parsing door data needs none and gives the same text as
  // parseDoorCoords.
  IMDataManager dm;
  EXPECT_EQ(text(dm.parseDoorData("a,b,c,d,e,f,10.5,20.5")), "a;10.5;20.5;");
}
