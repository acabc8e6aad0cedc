// Route-planning JSON into route trees: the tree of a good document, the
// readings of missing and differently written members, and a table of
// documents that must yield no route at all.
#include "IMRoutePlanning.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "../DataManager/DataManagerTestSupport.h"
#include "IMDataManager.h"
#include "LogCapture.h"
#include "TestPaths.h"

using IndoorMap::IMFeature;
using IndoorMap::IMRoutePlanning;

namespace {

// A file that cannot be opened gives an empty string, not an error, so the caller has to check for
// that.
std::string readSampleRoute() {
  std::ifstream in(imtest::sourcePath("data/sample/route.json"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const tessaryn_indoor::string& s) { return s.text(); }

// The marker keeps a missing key apart from a key with an empty value. A route without a status,
// for example, still has the property and reads as "".
std::string property(IMFeature& f, const char* key) {
  tessaryn_indoor::string* v = f.mProperties.find_value(key);
  return v == nullptr ? "<absent>" : v->text();
}

// Takes ownership of the raw pointer that the parser returns, so the tree is released when the
// test ends. References into the tree are valid only while this pointer lives.
std::unique_ptr<IMFeature> parse(const std::string& json,
                                 IMData::IMDataManager* manager = nullptr) {
  return std::unique_ptr<IMFeature>(IMRoutePlanning::parseRoutePlanning(manager, json.c_str()));
}

// A route with a path of the given members: start, end and steps are JSON
// fragments inserted as they are.
std::string document(const std::string& pathMembers,
                     const std::string& routeMembers = R"("status":"0","buildingId":"B001")") {
  // The closing text ends the path, the route, the array and the document in that order. With an
  // empty pathMembers the result is still valid JSON with an empty path object, so a test can vary
  // one part and keep the rest good.
  return R"({"route":[{)" + routeMembers + R"(,"path":{)" + pathMembers + "}}]}";
}

// The second route carries a different building id, which would show up in the root if the parser
// looked beyond the first one.
const char* const kGood = R"({
  "route": [{
    "status": "0", "buildingId": "B001", "building": "Mall", "distance": 42.5,
    "path": {
      "start": {"id": "S1", "dsp": "Gate", "id_ty": 7, "time": "12:00", "x": 116.3, "y": 39.9},
      "end": {"id": "E1", "dsp": "Shop", "id_ty": 1, "time": "12:05", "x": 116.31, "y": 39.91},
      "naviInfoList": [
        {"buildingId": "B001", "floor": "-1", "fn": "B1", "action": "walk", "segDistance": 10.25,
         "geometry": [{"x": 116.3, "y": 39.9}, {"x": 116.301, "y": 39.9}]},
        {"buildingId": "B001", "floor": "2", "fn": "2F", "action": "lift",
         "geometry": [{"x": 116.302, "y": 39.901}]}
      ]
    }
  }, {"status": "0", "buildingId": "IGNORED"}]
})";

}  // namespace

TEST(IMRoutePlanning, GoodDocumentBuildsTheRouteTree) {
  std::unique_ptr<IMFeature> root = parse(kGood);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->mType, 6);
  EXPECT_EQ(text(root->mId), "B001");  // only the first route counts
  EXPECT_EQ(text(root->mName), "Mall");
  // The root keeps the complete source text as a property, byte for byte, including the route that
  // was not used.
  EXPECT_EQ(property(*root, "json"), kGood);
  EXPECT_EQ(property(*root, "status"), "0");
  // Numbers are stored as text with six decimals, so 42.5 becomes 42.500000.
  EXPECT_EQ(property(*root, "distance"), "42.500000");
  // The children have fixed places: start at 0, end at 1 and the path at 2. The steps are children
  // of the path, not of the root.
  ASSERT_EQ(root->mFeaturesCount, 3);

  IMFeature& start = root->mFeatures[0];
  EXPECT_EQ(start.mType, 6);
  EXPECT_EQ(text(start.mId), "S1");
  EXPECT_EQ(text(start.mName), "Gate");
  EXPECT_EQ(property(start, "id_ty"), "7");
  EXPECT_EQ(property(start, "time"), "12:00");
  ASSERT_EQ(start.mGeometry.mPointsCount, 1);
  // Without a data manager the degrees stay as they are, just above the floor.
  EXPECT_EQ(start.mGeometry.mCoordinateSystem, 1);
  EXPECT_DOUBLE_EQ(start.mGeometry.mPoints[0].x, 116.3);
  EXPECT_DOUBLE_EQ(start.mGeometry.mPoints[0].y, 39.9);
  EXPECT_DOUBLE_EQ(start.mGeometry.mPoints[0].z, 0.2);
  EXPECT_EQ(text(root->mFeatures[1].mId), "E1");
  EXPECT_DOUBLE_EQ(root->mFeatures[1].mGeometry.mPoints[0].x, 116.31);

  IMFeature& path = root->mFeatures[2];
  EXPECT_EQ(path.mType, 6);
  EXPECT_EQ(text(path.mName), "Path");
  ASSERT_EQ(path.mFeaturesCount, 2);
  IMFeature& step = path.mFeatures[0];
  EXPECT_EQ(step.mType, 6);
  EXPECT_EQ(text(step.mId), "B001");
  // The floor arrives as text and is stored as a signed number, so "-1" has to keep its sign.
  EXPECT_EQ(step.mFloor, -1);
  EXPECT_EQ(text(step.mName), "B1");
  EXPECT_EQ(property(step, "action"), "walk");
  EXPECT_EQ(property(step, "buildingId"), "B001");
  EXPECT_EQ(property(step, "distance"), "10.250000");
  ASSERT_EQ(step.mGeometry.mPointsCount, 2);
  EXPECT_DOUBLE_EQ(step.mGeometry.mPoints[1].x, 116.301);
  EXPECT_DOUBLE_EQ(step.mGeometry.mPoints[1].z, 0.2);
  EXPECT_EQ(path.mFeatures[1].mFloor, 2);
  EXPECT_EQ(property(path.mFeatures[1], "distance"), "0.000000");  // missing number
  EXPECT_EQ(path.mFeatures[1].mGeometry.mPointsCount, 1);
}

TEST(IMRoutePlanning, WithADataManagerPointsAreMetresOfTheBuilding) {
  IMData::IMDataManager dm;
  // The manager needs a building before the parse, since the conversion to metres depends on that
  // building's origin.
  ASSERT_TRUE(imtest::adopt(dm, imtest::mallBuilding()));
  std::unique_ptr<IMFeature> root = parse(kGood, &dm);
  ASSERT_NE(root, nullptr);
  const IndoorMap::IMGeometry& start = root->mFeatures[0].mGeometry;
  // The expected point comes from the same manager, so the test checks that the parser uses this
  // conversion, not the formula itself.
  IndoorMap::IMVector3X<double> expected = dm.longLatToMeters(116.3, 39.9, 0);
  EXPECT_EQ(start.mCoordinateSystem, 3);
  EXPECT_DOUBLE_EQ(start.mPoints[0].x, expected.x);
  EXPECT_DOUBLE_EQ(start.mPoints[0].y, expected.y);
  // With a manager the height is 0, unlike the 0.2 given to points that stay in degrees.
  EXPECT_DOUBLE_EQ(start.mPoints[0].z, 0);
  // The mall's origin is at (116.4, 39.9): a tenth of a degree west is
  // several kilometres of local metres, not degrees.
  EXPECT_LT(start.mPoints[0].x, -5000);
  const IndoorMap::IMGeometry& step = root->mFeatures[2].mFeatures[0].mGeometry;
  EXPECT_EQ(step.mCoordinateSystem, 3);
  // The two points differ by 0.001 degree of longitude. A length of 111.3 metres is the equator's
  // value, so longitude is not shortened by the latitude; at 39.9 degrees that would give about 85
  // metres.
  EXPECT_NEAR(step.mPoints[1].x - step.mPoints[0].x, 111.3, 0.2);  // 0.001 degree of longitude
}

TEST(IMRoutePlanning, KeysMatchWithoutRegardToCase) {
  std::unique_ptr<IMFeature> root = parse(R"({"ROUTE":[{"STATUS":"0","BuildingID":"B7",
      "PATH":{"Start":{"ID":"s","X":1.5,"Y":2.5},
              "NAVIINFOLIST":[{"FLOOR":"3","GEOMETRY":[{"X":1,"Y":2}]}]}}]})");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(text(root->mId), "B7");
  EXPECT_EQ(text(root->mFeatures[0].mId), "s");
  EXPECT_DOUBLE_EQ(root->mFeatures[0].mGeometry.mPoints[0].y, 2.5);
  // The path is still at index 2 although the document has no end, because a missing end keeps its
  // place in the tree.
  ASSERT_EQ(root->mFeatures[2].mFeaturesCount, 1);
  EXPECT_EQ(root->mFeatures[2].mFeatures[0].mFloor, 3);
  EXPECT_EQ(root->mFeatures[2].mFeatures[0].mGeometry.mPointsCount, 1);
}

TEST(IMRoutePlanning, MissingMembersTakeTheirDefaults) {
  // No start, end, steps, status, names or numbers: a route all the same.
  std::unique_ptr<IMFeature> root = parse(R"({"route":[{"path":{}}]})");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(text(root->mId), "");
  EXPECT_EQ(property(*root, "status"), "");
  EXPECT_EQ(property(*root, "distance"), "0.000000");
  // A missing start or end is still created, with one point at 0, 0 and empty texts, so code that
  // walks the tree can count on both being there.
  for (int i = 0; i < 2; ++i) {
    IMFeature& end = root->mFeatures[i];
    EXPECT_EQ(text(end.mId), "");
    EXPECT_EQ(text(end.mName), "");
    EXPECT_EQ(property(end, "id_ty"), "0");
    EXPECT_EQ(property(end, "time"), "");
    ASSERT_EQ(end.mGeometry.mPointsCount, 1);
    EXPECT_DOUBLE_EQ(end.mGeometry.mPoints[0].x, 0);
    EXPECT_DOUBLE_EQ(end.mGeometry.mPoints[0].y, 0);
  }
  EXPECT_EQ(root->mFeatures[2].mFeaturesCount, 0);
  // With no steps there is no child array at all, so the count must be checked before the pointer
  // is used.
  EXPECT_EQ(root->mFeatures[2].mFeatures, nullptr);
}

TEST(IMRoutePlanning, StepFieldsReadAsTheyCan) {
  // Each row is one step object with the values expected from it. Unusable optional values fall
  // back to 0 here and keep the route. The floor text "99999999999" gives 0 and is not clamped to
  // the largest int.
  struct Case {
    const char* step;
    int floor;
    int points;
    const char* distance;
  } cases[] = {
      {R"({"floor":"-1"})", -1, 0, "0.000000"},
      {R"({})", 0, 0, "0.000000"},              // no floor, no geometry
      {R"({"floor":"2F"})", 2, 0, "0.000000"},  // leading digits, as atoi reads
      {R"({"floor":"F2"})", 0, 0, "0.000000"},
      {R"({"floor":"99999999999"})", 0, 0, "0.000000"},  // outside int
      {R"({"floor":3})", 3, 0, "0.000000"},              // a number is taken too
      {R"({"geometry":[]})", 0, 0, "0.000000"},
      {R"({"segDistance":"12"})", 0, 0, "0.000000"},   // text is not a number
      {R"({"segDistance":1e999})", 0, 0, "0.000000"},  // neither is infinity
      {R"({"segDistance":-3.5,"geometry":[{"x":1,"y":2,"z":9}]})", 0, 1, "-3.500000"},
  };
  // An overflowing segDistance is tolerated as 0, whereas the same 1e999 in a coordinate makes the
  // whole document fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    std::unique_ptr<IMFeature> root =
        parse(document(std::string("\"naviInfoList\":[") + c.step + "]"));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->mFeatures[2].mFeaturesCount, 1);
    IMFeature& step = root->mFeatures[2].mFeatures[0];
    EXPECT_EQ(step.mFloor, c.floor);
    EXPECT_EQ(step.mGeometry.mPointsCount, c.points);
    EXPECT_EQ(property(step, "distance"), c.distance);
  }
}

// A status of zero, as text or number, and an empty or null one let the route through. Text has to
// be a number in full: "0x" is refused although it starts with a zero, which differs from the
// lenient reading of floors.
TEST(IMRoutePlanning, StatusDecidesWhetherThereIsARoute) {
  struct Case {
    const char* members;
    bool route;
  } cases[] = {
      {R"("status":"0")", true},   {R"("status":"")", true},     {R"("status":0)", true},
      {R"("status":"1")", false},  {R"("status":"-2")", false},  {R"("status":3)", false},
      {R"("status":"ok")", false}, {R"("status":"0x")", false},  {R"("status":true)", false},
      {R"("status":null)", true},  {R"("status":["0"])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    // The second argument replaces the default members, so the status under test is the only one
    // in the document.
    std::unique_ptr<IMFeature> root = parse(document("", std::string(c.members)));
    EXPECT_EQ(root != nullptr, c.route);
  }
}

TEST(IMRoutePlanning, FailedStatusIsLogged) {
  imtest::LogOn on;
  imtest::LogCapture log;
  EXPECT_EQ(parse(document("", R"("status":"1")")), nullptr);
  EXPECT_TRUE(log.contains("status=1"));
}

TEST(IMRoutePlanning, PointsAndTheirCountAreLogged) {
  imtest::LogOn on;
  imtest::LogCapture log;
  ASSERT_NE(parse(document(R"("naviInfoList":[{"geometry":[{"x":1.5,"y":2},{"x":3,"y":4}]}])")),
            nullptr);
  // The height of 0.2 shows up although the JSON has no z, because this parse runs without a data
  // manager.
  EXPECT_TRUE(log.contains("pi[x=1.500000,y=2.000000,z=0.200000]"));
  EXPECT_TRUE(log.contains("k=2,size=2,k=2"));
}

TEST(IMRoutePlanning, NullAndUnparsableTextAreLogged) {
  imtest::LogOn on;
  imtest::LogCapture log;
  // The parser is called directly because the helper takes a std::string, which cannot be built
  // from a null pointer.
  EXPECT_EQ(IMRoutePlanning::parseRoutePlanning(nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.contains("jsonStr==NULL"));
  // Clearing the log keeps messages of the first call from satisfying the checks on the second.
  log.clear();
  EXPECT_EQ(parse("{\"route\":["), nullptr);
  EXPECT_TRUE(log.contains("jsonStr={\"route\":["));
  EXPECT_TRUE(log.contains("root==NULL"));
}

// Every one of these yields no tree at all, never part of one.
TEST(IMRoutePlanning, MalformedDocumentsYieldNoRoute) {
  const std::string steps = R"("naviInfoList":[)";
  std::string manySteps = steps;
  // Counting up to and including the limit builds one element too many. An empty step is
  // acceptable by itself, so the number of steps is what gets this document refused.
  for (int i = 0; i <= IMRoutePlanning::kMaxSteps; ++i) manySteps += i ? ",{}" : "{}";
  manySteps += "]";
  std::string manyPoints = steps + R"({"geometry":[)";
  // Again one more than the limit, here with points that are valid one by one and all belong to a
  // single step.
  for (int i = 0; i <= IMRoutePlanning::kMaxPoints; ++i)
    manyPoints += i ? ",{\"x\":1,\"y\":1}" : "{\"x\":1,\"y\":1}";
  manyPoints += "]}]";

  // The json member is a std::string because some documents are put together at run time. The cut
  // at 30 bytes falls inside the key "buildingId", which leaves an open string. Several rows place
  // a good element beside the bad one, such as a valid second route or a valid first point, and
  // the good one does not rescue the document.
  struct Case {
    const char* what;
    std::string json;
  } cases[] = {
      {"empty text", ""},
      {"not JSON", "route"},
      {"cut off", document("").substr(0, 30)},
      {"text after the document", document("") + " {}"},
      {"a bare array", "[1,2]"},
      {"no route member", R"({"path":{}})"},
      {"route is an object", R"({"route":{"path":{}}})"},
      {"route is empty", R"({"route":[]})"},
      {"first route is a string", R"({"route":["x",{"path":{}}]})"},
      {"no path", R"({"route":[{"status":"0"}]})"},
      {"path is an array", R"({"route":[{"path":[]}]})"},
      {"start is a string", document(R"("start":"gate")")},
      {"end is an array", document(R"("end":[1,2])")},
      {"naviInfoList is an object", document(R"("naviInfoList":{})")},
      {"a step is a number", document(steps + "{},7]")},
      {"geometry is an object", document(steps + R"({"geometry":{"x":1,"y":2}}])")},
      {"point is a number", document(steps + R"({"geometry":[5]}])")},
      {"point without y", document(steps + R"({"geometry":[{"x":1}]}])")},
      {"point x as text", document(steps + R"({"geometry":[{"x":"1","y":2}]}])")},
      {"point x infinite", document(steps + R"({"geometry":[{"x":1,"y":2},{"x":1e999,"y":2}]}])")},
      {"start y infinite", document(R"("start":{"x":1,"y":-1e400})")},
      {"end x null", document(R"("end":{"x":null,"y":2})")},
      {"too many steps", document(manySteps)},
      {"too many points", document(manyPoints)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.json), nullptr);
  }
}

TEST(IMRoutePlanning, JsonHelpersReadOnlyTheirType) {
  cJSON* obj = cJSON_Parse(R"({"s":"t","n":2.75,"big":1e300,"b":true})");
  ASSERT_NE(obj, nullptr);
  // The key is found despite the different case. A member of another type reads as the default, as
  // does a null object.
  EXPECT_EQ(text(IMRoutePlanning::getJsonString(obj, "S")), "t");
  EXPECT_EQ(text(IMRoutePlanning::getJsonString(obj, "n")), "");
  EXPECT_EQ(text(IMRoutePlanning::getJsonString(nullptr, "s")), "");
  // The fraction is cut off, so 2.75 becomes 2. A number beyond the range, such as 1e300, ends at
  // the largest int and does not wrap.
  EXPECT_EQ(IMRoutePlanning::getJsonInt(obj, "n"), 2);
  EXPECT_EQ(IMRoutePlanning::getJsonInt(obj, "big"), 2147483647);
  EXPECT_EQ(IMRoutePlanning::getJsonInt(obj, "b"), 0);
  EXPECT_DOUBLE_EQ(IMRoutePlanning::getJsonDouble(obj, "n"), 2.75);
  EXPECT_DOUBLE_EQ(IMRoutePlanning::getJsonDouble(obj, "s"), 0);
  EXPECT_DOUBLE_EQ(IMRoutePlanning::getJsonDouble(obj, "missing"), 0);
  // The test owns the parsed document and has to release it; the helpers do not.
  cJSON_Delete(obj);
}

namespace {

// Every point of a tree that was accepted is a finite position.
void expectWholeTree(const IMFeature& root) {
  // An ASSERT macro leaves only this function, which therefore has to return void. The caller
  // carries on with its next round after a failure.
  ASSERT_EQ(root.mFeaturesCount, 3);
  for (int i = 0; i < 2; ++i) ASSERT_EQ(root.mFeatures[i].mGeometry.mPointsCount, 1);
  const IMFeature& path = root.mFeatures[2];
  // The values -2 and -1 stand for start and end, mapped to the root's children 0 and 1; from 0
  // on, i counts the steps of the path. One loop thus covers all features that carry points.
  for (int i = -2; i < path.mFeaturesCount; ++i) {
    const IMFeature& f = i < 0 ? root.mFeatures[i + 2] : path.mFeatures[i];
    for (int k = 0; k < f.mGeometry.mPointsCount; ++k) {
      ASSERT_TRUE(std::isfinite(f.mGeometry.mPoints[k].x) &&
                  std::isfinite(f.mGeometry.mPoints[k].y));
    }
  }
}

}  // namespace

// Damaged copies of the sample route (bytes replaced, cut short, digits
// turned into exponents) either give no route or a whole one of finite
// points; the sanitizer builds watch the memory.
TEST(IMRoutePlanning, DamagedSampleRoutesGiveWholeRoutesOrNone) {
  std::string sample = readSampleRoute();
  // An empty sample would make the modulo by its size below a division by zero, so the test stops
  // here.
  ASSERT_FALSE(sample.empty());
  // The fixed seed gives the same damaged copies on each run.
  std::mt19937 random(20261221);
  const char replacements[] = "{}[]\",:0e9-. \\u";
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    std::string damaged = sample;
    // One to four edits are made, and later ones work on text that is already damaged.
    int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          // The array includes the terminator of its literal. Subtracting one keeps a NUL from
          // being chosen, which would end the document early when it is passed on as a C string.
          damaged[at] = replacements[random() % (sizeof(replacements) - 1)];
          break;
        case 1:
          damaged.resize(at);
          break;
        default:
          // Placed right after the digits of 39.9 this gives 39.9e999, which overflows to infinity
          // and must not reach a point of an accepted tree.
          damaged.insert(at, "e999");
          break;
      }
      // A cut at offset 0 leaves nothing, and a further edit would then take a modulo by zero.
      if (damaged.empty()) break;
    }
    std::unique_ptr<IMFeature> root = parse(damaged);
    // Refusing a damaged document is a valid outcome. Accepted ones are counted because a parser
    // that refused everything would otherwise pass.
    if (root == nullptr) continue;
    ++accepted;
    SCOPED_TRACE(damaged);
    expectWholeTree(*root);
  }
  // Some damage lands in texts and leaves a route: both outcomes are exercised.
  EXPECT_GT(accepted, 0);
}
