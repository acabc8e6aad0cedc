#include "SyntheticBuilding.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace imbgen {

namespace {

using imbwriter::Point;
using imbwriter::Ring;

// Sizes in millionths of a degree (about 0.1 m each).
constexpr int32_t kMeanUnitWidth = 100;  // mean width of a shop's cell along its row
constexpr int32_t kRowDepth = 120;       // depth of a shop's cell across its row
constexpr int32_t kCorridor = 60;        // width of the corridors between row pairs
constexpr int32_t kWall = 5;             // gap kept on each side inside a cell
constexpr int32_t kEndMargin = 80;       // floor space beyond the row ends
constexpr int32_t kFloorCorner = 60;     // radius of the floor region's rounded corners
constexpr int32_t kAtriumBand = 600;     // depth of the band north of the rows with the atrium
constexpr int kCornerPoints = 60;        // points per rounded corner of the floor region
constexpr int kAtriumFrom = 50;          // floors of this many shops and more have an atrium

struct Category {
  const char* number;
  const char* typeCode;
  int weight;
};

const Category kCategories[] = {{"101", "RETAIL", 14}, {"102", "RETAIL", 6},  {"103", "RETAIL", 4},
                                {"104", "RETAIL", 6},  {"105", "RETAIL", 4},  {"106", "RETAIL", 4},
                                {"107", "RETAIL", 3},  {"108", "RETAIL", 3},  {"109", "RETAIL", 2},
                                {"110", "GROCERY", 1}, {"201", "DINING", 8},  {"202", "DINING", 6},
                                {"203", "DINING", 4},  {"301", "LEISURE", 1}, {"302", "LEISURE", 1},
                                {"401", "SERVICE", 3}, {"501", "ANCHOR", 1}};

const char* const kFirstWords[] = {"Golden", "Urban",  "Blue",  "Little", "Royal",  "Happy",
                                   "Green",  "Silver", "North", "Lucky",  "Modern", "Sunny"};
const char* const kSecondWords[] = {"Garden",  "Studio", "House", "Corner", "Market", "Kitchen",
                                    "Gallery", "Lab",    "Bay",   "Works",  "Tea",    "Style"};
const char* const kHanzi[] = {"金", "城", "蓝", "小", "王", "乐",
                              "绿", "银", "北", "福", "新", "阳"};

// Draws from the generator's raw output only, so that the building depends on
// the seed alone and not on how the standard library shapes distributions.
class Draw {
 public:
  explicit Draw(uint32_t seed) : mRng(seed) {}
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(mRng() % n); }
  double unit() { return static_cast<double>(mRng()) / 4294967296.0; }
  double between(double a, double b) { return a + (b - a) * unit(); }

 private:
  std::mt19937 mRng;
};

Ring rectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Clockwise with north up: up the west side, east along the north side.
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
}

// A clockwise closed ring around (cx, cy) with radii rx, ry: n points of an
// ellipse whose radius wobbles by up to `wobble` of itself.
Ring ellipse(Draw& draw, int32_t cx, int32_t cy, int32_t rx, int32_t ry, int n, double wobble) {
  Ring r;
  for (int i = 0; i < n; ++i) {
    double a = -2 * M_PI * i / n;
    double k = 1 - wobble * draw.unit();
    r.push_back({cx + static_cast<int32_t>(std::lround(k * rx * std::cos(a))),
                 cy + static_cast<int32_t>(std::lround(k * ry * std::sin(a)))});
  }
  // Rounding to whole units can repeat a point; the ring must not.
  r.erase(std::unique(r.begin(), r.end(),
                      [](const Point& p, const Point& q) { return p.dx == q.dx && p.dy == q.dy; }),
          r.end());
  while (r.size() > 1 && r.back().dx == r.front().dx && r.back().dy == r.front().dy) r.pop_back();
  r.push_back(r.front());
  return r;
}

// A rectangle whose corners are quarter circles of `radius`, each drawn with
// `perCorner` points: clockwise, closed, 4 * perCorner distinct points.
Ring roundedRectangle(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t radius,
                      int perCorner) {
  struct Corner {
    int32_t cx, cy;
    double from;
  } corners[4] = {{x0 + radius, y0 + radius, -M_PI / 2},
                  {x0 + radius, y1 - radius, M_PI},
                  {x1 - radius, y1 - radius, M_PI / 2},
                  {x1 - radius, y0 + radius, 0}};
  Ring r;
  for (const Corner& c : corners) {
    for (int i = 0; i < perCorner; ++i) {
      // Clockwise: the angle falls through each quarter.
      double a = c.from - (M_PI / 2) * i / std::max(1, perCorner - 1);
      Point p = {c.cx + static_cast<int32_t>(std::lround(radius * std::cos(a))),
                 c.cy + static_cast<int32_t>(std::lround(radius * std::sin(a)))};
      if (r.empty() || p.dx != r.back().dx || p.dy != r.back().dy) r.push_back(p);
    }
  }
  if (r.front().dx == r.back().dx && r.front().dy == r.back().dy) r.pop_back();
  r.push_back(r.front());
  return r;
}

// A rectangle with its north-east corner (nx by ny) taken out, mirrored so
// that the missing corner is on the requested sides. A single mirror turns
// the ring round, so it is then reversed to stay clockwise.
Ring lShape(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t nx, int32_t ny, bool west,
            bool south) {
  Ring r = {{x0, y0},      {x0, y1}, {x1 - nx, y1}, {x1 - nx, y1 - ny},
            {x1, y1 - ny}, {x1, y0}, {x0, y0}};
  for (Point& p : r) {
    if (west) p.dx = x0 + x1 - p.dx;
    if (south) p.dy = y0 + y1 - p.dy;
  }
  if (west != south) std::reverse(r.begin(), r.end());
  return r;
}

// Cell boundaries of one row: n cells of random width, summing to n times
// the mean width, so every row of a floor has the same length.
std::vector<int32_t> cellEdges(Draw& draw, int n) {
  std::vector<double> weights(n);
  double total = 0;
  for (double& w : weights) total += (w = draw.between(0.6, 1.4));
  std::vector<int32_t> edges(n + 1, 0);
  double run = 0;
  for (int i = 0; i < n; ++i) {
    run += weights[i];
    edges[i + 1] = static_cast<int32_t>(std::lround(run / total * n * kMeanUnitWidth));
  }
  return edges;
}

const Category& drawCategory(Draw& draw) {
  int total = 0;
  for (const Category& c : kCategories) total += c.weight;
  int pick = static_cast<int>(draw.below(static_cast<uint32_t>(total)));
  for (const Category& c : kCategories) {
    if ((pick -= c.weight) < 0) return c;
  }
  return kCategories[0];
}

std::string drawName(Draw& draw) {
  return std::string(kFirstWords[draw.below(12)]) + " " + kSecondWords[draw.below(12)] + " " +
         kHanzi[draw.below(12)] + kHanzi[draw.below(12)];
}

// The floor plan shared by every floor: rows, their length and the offset
// that puts the centre of the floor on the building origin.
struct Plan {
  int columns = 1;
  int rows = 1;
  int32_t width = 0;
  int32_t height = 0;
  int32_t rowsHeight = 0;  // the rows and their corridors; the atrium band lies north of them
  Point shift;

  explicit Plan(int shops) {
    columns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(shops)))));
    rows = (shops + columns - 1) / columns;
    int pairs = (rows + 1) / 2;
    width = columns * kMeanUnitWidth + 2 * kEndMargin;
    rowsHeight = pairs * (2 * kRowDepth + kCorridor) + kCorridor;
    height = rowsHeight + kAtriumBand;
    shift = {-width / 2, -height / 2};
  }

  // South edge of row r: rows come in back-to-back pairs between corridors.
  int32_t rowBottom(int r) const {
    return kCorridor + (r / 2) * (2 * kRowDepth + kCorridor) + (r % 2) * kRowDepth;
  }
  int32_t corridorBottom(int k) const { return k * (2 * kRowDepth + kCorridor); }
  int corridors() const { return (rows + 1) / 2 + 1; }
};

void move(Ring& ring, Point shift) {
  for (Point& p : ring) p.dx += shift.dx, p.dy += shift.dy;
}

imbwriter::ShopRecord makeShop(Draw& draw, const Plan& plan, int row, int32_t x0, int32_t x1,
                               const std::string& id, int cms) {
  imbwriter::ShopRecord shop;
  const Category& category = drawCategory(draw);
  shop.name = drawName(draw);
  shop.sourceId = id;
  const std::string digits = std::to_string(cms);
  shop.cmsId = "C" + std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
  shop.category = category.number;
  shop.typeCode = category.typeCode;
  if (draw.below(6) != 0) shop.brandId = std::to_string(20001 + draw.below(500));
  int32_t y0 = plan.rowBottom(row), y1 = y0 + kRowDepth;
  int32_t left = kEndMargin + x0 + kWall, right = kEndMargin + x1 - kWall;
  int32_t bottom = y0 + kWall, top = y1 - kWall;
  int shape = static_cast<int>(draw.below(20));
  if (shape < 5) {
    // Rounded corners of 2 to 10 points each: 8 to 40 points in all.
    int perCorner = 2 + static_cast<int>(draw.below(9));
    int32_t radius = std::min(right - left, top - bottom) / 4;
    shop.outline =
        roundedRectangle(left, bottom, right, top, std::max<int32_t>(radius, 2), perCorner);
  } else if (shape < 9) {
    // The corner comes out on the corridor side: south for the lower row.
    int32_t nx = static_cast<int32_t>((right - left) * draw.between(0.3, 0.5));
    int32_t ny = static_cast<int32_t>((top - bottom) * draw.between(0.3, 0.5));
    shop.outline = lShape(left, bottom, right, top, nx, ny, draw.below(2) == 0, row % 2 == 0);
  } else {
    shop.outline = rectangle(left, bottom, right, top);
  }
  move(shop.outline, plan.shift);
  return shop;
}

imbwriter::PubConRecord facility(const std::string& id, const char* name, const char* category,
                                 const char* typeCode, Point at) {
  imbwriter::PubConRecord p;
  p.sourceId = id;
  p.name = name;
  p.category = category;
  p.typeCode = typeCode;
  p.location = at;
  return p;
}

// North of the rows: a walkway ring (a flat hall of about a thousand points)
// around an atrium, a hollow ellipse of 2,000 to 5,000 points whose radius
// wobbles slightly. Both are floor features that are not shops for rent.
void addAtrium(Draw& draw, const Plan& plan, const std::string& prefix, int floorNumber,
               imbwriter::FloorRecord& floor) {
  int32_t bandBottom = plan.rowsHeight;
  int32_t cx = plan.width / 2, cy = bandBottom + kAtriumBand / 2;
  int32_t rx = std::max<int32_t>(plan.width / 3, 200), ry = kAtriumBand / 2 - 80;
  imbwriter::ShopRecord walkway;
  walkway.name = "Atrium Walk";
  walkway.sourceId = prefix + "W";
  walkway.category = kWalkwayCategory;
  walkway.typeCode = "WALKWAY";
  walkway.outline =
      roundedRectangle(cx - rx - 40, cy - ry - 40, cx + rx + 40, cy + ry + 40, ry + 40, 250);
  move(walkway.outline, plan.shift);
  floor.shops.push_back(walkway);

  imbwriter::ShopRecord atrium;
  atrium.name = "Atrium";
  atrium.sourceId = prefix + "A";
  atrium.category = kAtriumCategory;
  atrium.typeCode = "ATRIUM";
  int points = 2000 + 1000 * ((floorNumber - 1) % 4);
  atrium.outline = ellipse(draw, cx, cy, rx, ry, points, 0.002);
  move(atrium.outline, plan.shift);
  floor.shops.push_back(atrium);
}

// Toilets at the west end of every corridor, a lift at the east end, an
// escalator in the middle, and one service desk per floor.
void addFacilities(const Plan& plan, const std::string& prefix, imbwriter::FloorRecord& floor) {
  int n = 0;
  auto id = [&]() { return prefix + "P" + std::to_string(++n); };
  for (int k = 0; k < plan.corridors(); ++k) {
    int32_t y = plan.corridorBottom(k) + kCorridor / 2 + plan.shift.dy;
    int32_t west = kEndMargin / 2 + plan.shift.dx,
            east = plan.width - kEndMargin / 2 + plan.shift.dx;
    floor.pubs.push_back(facility(id(), "Toilet", "601", "TOILET", {west, y}));
    floor.cons.push_back(facility(id(), "Lift", "701", "LIFT", {east, y}));
    floor.cons.push_back(
        facility(id(), "Escalator", "702", "ESCALATR", {plan.shift.dx + plan.width / 2, y}));
  }
  floor.pubs.push_back(facility(id(), "Service desk", "604", "INFO",
                                {plan.shift.dx + plan.width / 4, plan.shift.dy + kCorridor / 2}));
}

}  // namespace

bool checkOptions(const SyntheticOptions& options, std::string* error) {
  if (options.floors < 1 || options.floors > kMaxFloors) {
    *error = "floors must be 1 to " + std::to_string(kMaxFloors);
    return false;
  }
  if (options.shopsPerFloor < 1 || options.shopsPerFloor > kMaxShopsPerFloor) {
    *error = "shops per floor must be 1 to " + std::to_string(kMaxShopsPerFloor);
    return false;
  }
  return true;
}

imbwriter::BuildingRecord generateBuilding(const SyntheticOptions& options) {
  Draw draw(options.seed);
  Plan plan(options.shopsPerFloor);
  const std::string tag = "G" + std::to_string(options.seed);
  imbwriter::BuildingRecord b;
  b.buildingId = tag;
  b.sourceId = tag;
  b.name = "Synthetic Mall " + std::to_string(options.seed);
  b.altName = "合成商场";
  b.defaultFloor = 1;
  b.originLatitude = 22.54;
  b.originLongitude = 113.95;
  b.outline = rectangle(0, 0, plan.width, plan.height);
  move(b.outline, plan.shift);
  // The floor region follows the outline with rounded corners: a ring of
  // hundreds of points.
  Ring region = roundedRectangle(0, 0, plan.width, plan.height, kFloorCorner, kCornerPoints);
  move(region, plan.shift);
  int cms = 0;
  for (int f = 1; f <= options.floors; ++f) {
    imbwriter::FloorRecord floor;
    floor.number = static_cast<int8_t>(f);
    floor.floorId = tag + "-" + std::to_string(f) + "F";
    floor.name = std::to_string(f) + "F";
    floor.shortName = floor.name;
    floor.regions = {region};
    const std::string prefix = tag + "-" + std::to_string(f) + "-";
    // The walkway and the atrium count among the floor's shops.
    const bool atrium = options.atrium && options.shopsPerFloor >= kAtriumFrom;
    const int units = atrium ? options.shopsPerFloor - 2 : options.shopsPerFloor;
    int left = units;
    for (int r = 0; r < plan.rows && left > 0; ++r) {
      int n = std::min(left, plan.columns);
      std::vector<int32_t> edges = cellEdges(draw, n);
      for (int i = 0; i < n; ++i) {
        int number = units - left + i + 1;
        floor.shops.push_back(makeShop(draw, plan, r, edges[i], edges[i + 1],
                                       prefix + "S" + std::to_string(number), ++cms));
      }
      left -= n;
    }
    if (atrium) addAtrium(draw, plan, prefix, f, floor);
    addFacilities(plan, prefix, floor);
    b.floors.push_back(std::move(floor));
  }
  return b;
}

}  // namespace imbgen
