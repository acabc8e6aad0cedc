#include "IMWayfinder.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>

#include "IMProjection.h"
#include "indoorparser.h"

namespace IMData {

namespace {

// sqrt of the squares: std::hypot's care for overflow cost a third of the
// graph build, and building coordinates are metres.
double hypotFast(double x, double y) { return std::sqrt(x * x + y * y); }

const double kInfinity = std::numeric_limits<double>::infinity();
// The type code of a door inside the building (category 704): imdf2imb
// writes openings away from the outside wall so.
const char kRoomDoorType[] = "DOOR";
// Outline points of a shop without doors are tried this far apart; a large
// shop gets at most kMaxEntries of them.
const double kEntrySpacing = 2.0;
const int kMaxEntries = 64;

// The fields have a fixed width, so the length is taken from fieldLength() instead of relying on a
// terminator.
std::string fieldText(const char* field, size_t width) {
  return std::string(field, indoor_parser::fieldLength(field, width));
}

// Text that does not start with a number gives 0, the value walking arcs carry as their category.
int categoryOf(const char* field, size_t width) {
  return std::atoi(fieldText(field, width).c_str());
}

double distance(IMWayPoint a, IMWayPoint b) { return hypotFast(b.x - a.x, b.y - a.y); }

// Positive when b lies left of the line from o to a, negative when right; taut() compares the
// signs.
double side(IMWayPoint o, IMWayPoint a, IMWayPoint b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool isConnector(int category) {
  return category == IMWayfinder::kLift || category == IMWayfinder::kEscalator ||
         category == IMWayfinder::kStairs;
}

// The connector a unit is: by its category, else by its type code (units
// typed as such without a category number).
int unitConnector(const indoor_parser::Shop& shop) {
  const int category = categoryOf(shop.category, sizeof shop.category);
  if (isConnector(category)) return category;
  if (category != 0) return 0;
  const std::string type = fieldText(shop.typeCode, sizeof shop.typeCode);
  if (type == "LIFT" || type == "ELEVATOR") return IMWayfinder::kLift;
  if (type == "ESCALATR") return IMWayfinder::kEscalator;
  if (type == "STAIRS") return IMWayfinder::kStairs;
  return 0;
}

double ringArea(const std::vector<IMWayPoint>& ring) {
  double area = 0;
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& a = ring[i];
    const IMWayPoint& b = ring[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  return area / 2;
}

bool insideRing(const std::vector<IMWayPoint>& ring, IMWayPoint p) {
  bool inside = false;
  for (size_t i = 0, n = ring.size(), j = n - 1; i < n; j = i++) {
    const IMWayPoint& a = ring[i];
    const IMWayPoint& b = ring[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
      inside = !inside;
    }
  }
  return inside;
}

bool segmentsCross(IMWayPoint a, IMWayPoint b, IMWayPoint c, IMWayPoint d) {
  const double d1 = side(a, b, c), d2 = side(a, b, d), d3 = side(c, d, a), d4 = side(c, d, b);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Two outlines share some area: a vertex of one lies inside the other, or
// their edges cross.
bool ringsOverlap(const std::vector<IMWayPoint>& a, const std::vector<IMWayPoint>& b) {
  for (const IMWayPoint& p : a) {
    if (insideRing(b, p)) return true;
  }
  for (const IMWayPoint& p : b) {
    if (insideRing(a, p)) return true;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < b.size(); ++j) {
      if (segmentsCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    }
  }
  return false;
}

// A point well inside a unit for its connector: the area centre when the
// unit holds it, else the centre of the largest fan triangle that it holds.
IMWayPoint pointInside(const std::vector<IMWayPoint>& ring) {
  double cx = 0, cy = 0;
  const double area = ringArea(ring);
  for (size_t i = 0, n = ring.size(); i < n; ++i) {
    const IMWayPoint& a = ring[i];
    const IMWayPoint& b = ring[(i + 1) % n];
    const double f = a.x * b.y - b.x * a.y;
    cx += (a.x + b.x) * f;
    cy += (a.y + b.y) * f;
  }
  IMWayPoint c{cx / (6 * area), cy / (6 * area)};
  if (area != 0 && insideRing(ring, c)) return c;
  IMWayPoint best = ring[0];
  double bestArea = -1;
  for (size_t i = 1; i + 1 < ring.size(); ++i) {
    const IMWayPoint t{(ring[0].x + ring[i].x + ring[i + 1].x) / 3,
                       (ring[0].y + ring[i].y + ring[i + 1].y) / 3};
    const double a = std::fabs(side(ring[0], ring[i], ring[i + 1]));
    if (a > bestArea && insideRing(ring, t)) {
      bestArea = a;
      best = t;
    }
  }
  return best;
}

// A lift's wait is charged once per ride however many floors it covers, while escalators and
// stairs cost the same for each floor. Any other category is priced as stairs, so callers must
// pass only connectors.
double rideSeconds(int category, int floors) {
  if (category == IMWayfinder::kLift) {
    return IMWayfinder::kLiftWait + IMWayfinder::kLiftPerFloor * floors;
  }
  if (category == IMWayfinder::kEscalator) return IMWayfinder::kEscalatorPerFloor * floors;
  return IMWayfinder::kStairsPerFloor * floors;
}

const char* connectorWord(int category) {
  if (category == IMWayfinder::kLift) return "the lift";
  if (category == IMWayfinder::kEscalator) return "the escalator";
  return "the stairs";
}

// Parses "LON,LAT,FLOOR" with nothing else around the three numbers.
bool parsePoint(const std::string& text, double& lon, double& lat, int& floor) {
  const char* s = text.c_str();
  char* end = nullptr;
  lon = std::strtod(s, &end);
  if (end == s || *end != ',') return false;
  s = end + 1;
  lat = std::strtod(s, &end);
  if (end == s || *end != ',') return false;
  s = end + 1;
  long f = std::strtol(s, &end, 10);
  // The floor must end the text and fit -128..127: "10.5,50.2,2" parses, "10.5,50.2,2F" does not.
  if (end == s || *end != '\0' || f < -128 || f > 127) return false;
  floor = static_cast<int>(f);
  // strtod also accepts words such as "nan" and "inf", so finiteness is checked along with the
  // ranges.
  return std::isfinite(lon) && std::isfinite(lat) && lon >= -180 && lon <= 180 && lat >= -85 &&
         lat <= 85;
}

std::string metres(double m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f m", m);
  return text;
}

// Rounds to the nearest multiple of unit: 12.34 with unit 0.1 becomes round(123.4) * 0.1 = 12.3.
double rounded(double v, double unit) { return std::round(v / unit) * unit; }

}  // namespace

// --- Conversions -------------------------------------------------------------

IMWayPoint IMWayfinder::toPlane(double lon, double lat) const {
  // Projected coordinates are taken relative to the building's origin and then shrunk to true
  // metres. At latitude 60 mScale is 0.5, so 2 projected metres become 1 metre here.
  double x = 0, y = 0;
  IMProjection::longLatToMeters(lon, lat, x, y);
  return IMWayPoint{(x - mOriginX) * mScale, (y - mOriginY) * mScale};
}

// Undoes toPlane() in reverse order. The division works because read() clips the latitude to 85
// degrees before taking the cosine, which keeps mScale above zero.
void IMWayfinder::toLonLat(IMWayPoint p, double& lon, double& lat) const {
  IMProjection::meterToLongLat(p.x / mScale + mOriginX, p.y / mScale + mOriginY, lon, lat);
}

// Translates a floor number into a position in mFloors, or -1. The two must not be mixed: arrays
// use the position, texts and ride times the number.
int IMWayfinder::floorIndex(int number) const {
  for (size_t i = 0; i < mFloors.size(); ++i) {
    if (mFloors[i].number == number) return static_cast<int>(i);
  }
  return -1;
}

// Each link is stored as two arcs, one per direction, hence the half.
size_t IMWayfinder::linkCount() const {
  size_t n = 0;
  for (const std::vector<Arc>& a : mArcs) n += a.size();
  return n / 2;
}

// --- Build -------------------------------------------------------------------

int IMWayfinder::build(const indoor_parser::Building* b, std::string* error) {
  // read() starts by resetting the object, so a failed build also drops the building held before.
  // link() is then skipped and mLinked is not set.
  if (read(b, error) != 0) return -1;
  link();
  return 0;
}

int IMWayfinder::read(const indoor_parser::Building* b, std::string* error) {
  *this = IMWayfinder();
  if (b == nullptr || b->info == nullptr || b->header == nullptr || b->floors == nullptr ||
      b->header->floorCount <= 0) {
    if (error) *error = "no building with floors to plan on";
    return -1;
  }
  const indoor_parser::Building_Info* info = b->info;
  mBuildingId = fieldText(info->buildingId, sizeof info->buildingId);
  mBuildingName = fieldText(info->name, sizeof info->name);
  const double lat0 = info->origin.latitude, lon0 = info->origin.longitude;
  IMProjection::longLatToMeters(lon0, lat0, mOriginX, mOriginY);
  // Mercator stretches distances by 1/cos(latitude); inside one building
  // the factor is the same everywhere, so the plane uses true metres.
  mScale = std::cos(IMProjection::clip(lat0, -85, 85) * IMProjection::kPi / 180);
  // Floors are read lowest first, so that floor indices follow the floor
  // order (escalators and stairs join neighbouring indices).
  std::vector<int> order;
  for (int i = 0; i < b->header->floorCount; ++i) {
    if (b->floors[i] != nullptr && b->floors[i]->header != nullptr) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    return b->floors[x]->header->floorNumber < b->floors[y]->header->floorNumber;
  });
  for (int i : order) readFloor(b, i);
  if (mFloors.empty()) {
    if (error) *error = "the building has no floor with a region";
    return -1;
  }
  for (size_t f = 0; f < mFloors.size(); ++f) {
    matchDoors(static_cast<int>(f));
    addUnitConnectors(static_cast<int>(f));
  }
  return 0;
}

void IMWayfinder::link() {
  mNodes.clear();
  mFloorLinks.clear();
  for (size_t f = 0; f < mFloors.size(); ++f) {
    // addCorners() only appends, so a floor's nodes form one unbroken range from begin up to, but
    // not including, end. Later loops walk that range instead of testing each node's floor.
    mFloors[f].begin = static_cast<int>(mNodes.size());
    addCorners(static_cast<int>(f));
    mFloors[f].end = static_cast<int>(mNodes.size());
  }
  // Arcs refer to nodes by index, so the arc lists are sized only once the nodes of all floors
  // exist.
  mArcs.assign(mNodes.size(), std::vector<Arc>());
  // Needs the nodes of both floors of a ride and so cannot run inside the loop above.
  addConnectors();
  for (size_t f = 0; f < mFloors.size(); ++f) {
    indexNodes(static_cast<int>(f));
    linkFloor(static_cast<int>(f));
  }
  mLinked = true;
}

// Copies one floor's regions, shops and facilities into the plane. Floors
// without a usable region are left out: nothing on them can be walked.
void IMWayfinder::readFloor(const indoor_parser::Building* b, int index) {
  const indoor_parser::Floor* src = b->floors[index];
  if (src == nullptr || src->header == nullptr) return;
  const indoor_parser::Floor_Header* h = src->header;
  const double lat0 = b->info->origin.latitude, lon0 = b->info->origin.longitude;
  auto ring = [&](const indoor_parser::Offset_Point* pts, int count) {
    std::vector<IMWayPoint> out;
    for (int i = 0; i < count && pts != nullptr; ++i) {
      out.push_back(toPlane(lon0 + pts[i].dx * 1e-6, lat0 + pts[i].dy * 1e-6));
    }
    return out;
  };
  Floor floor;
  floor.number = h->floorNumber;
  for (int i = 0; i < b->info->floorCount && b->floorNumbers && b->floorNames; ++i) {
    if (b->floorNumbers[i] == h->floorNumber && b->floorNames[i] != nullptr) {
      floor.name = fieldText(b->floorNames[i], indoor_parser::kFloorNameSize);
      break;
    }
  }
  if (floor.name.empty()) floor.name = std::to_string(floor.number) + "F";
  for (int i = 0; i < h->regionCount && src->regions; ++i) {
    if (src->regions[i])
      floor.walk.addRegion(ring(src->regions[i]->points, src->regions[i]->pointCount));
  }
  if (floor.walk.regions().empty()) return;
  if (floorIndex(floor.number) >= 0) return;  // a repeated floor number: the first counts
  const int floorIdx = static_cast<int>(mFloors.size());
  for (int i = 0; i < h->shopCount && src->shops; ++i) {
    const indoor_parser::Shop_Item* item = src->shops[i];
    if (item == nullptr || item->shop == nullptr) continue;
    ShopInfo shop;
    shop.id = fieldText(item->shop->sourceId, sizeof item->shop->sourceId);
    shop.name = fieldText(item->shop->name, sizeof item->shop->name);
    shop.walkIndex = floor.walk.addShop(ring(item->points, item->shop->pointCount));
    if (shop.walkIndex < 0) continue;
    shop.connector = unitConnector(*item->shop);
    if (!shop.id.empty() && !mPlaces.count(shop.id)) {
      mPlaces[shop.id] = std::make_pair(floorIdx, static_cast<int>(floor.shops.size()));
    }
    floor.shops.push_back(shop);
  }
  floor.walk.finish();
  auto facilities = [&](const indoor_parser::Pub_Con* list, int count) {
    for (int i = 0; i < count && list != nullptr; ++i) {
      Facility f;
      f.id = fieldText(list[i].sourceId, sizeof list[i].sourceId);
      f.name = fieldText(list[i].name, sizeof list[i].name);
      f.category = categoryOf(list[i].category, sizeof list[i].category);
      f.roomDoor = f.category == kDoor &&
                   fieldText(list[i].typeCode, sizeof list[i].typeCode) == kRoomDoorType;
      f.floor = floorIdx;
      f.at = toPlane(lon0 + list[i].location.dx * 1e-6, lat0 + list[i].location.dy * 1e-6);
      if (!f.id.empty() && !mPlaces.count(f.id)) {
        mPlaces[f.id] = std::make_pair(floorIdx, -1 - static_cast<int>(mFacilities.size()));
      }
      mFacilities.push_back(f);
    }
  };
  facilities(src->pubs, h->pubCount);
  facilities(src->cons, h->conCount);
  mFloors.push_back(std::move(floor));
}

// Lift shafts, stairwells and escalators drawn as units are connectors like
// facility points of their category, placed inside the unit: a route walks
// in through the unit's doors (or any side that faces walkable space).
void IMWayfinder::addUnitConnectors(int floor) {
  const Floor& fl = mFloors[floor];
  for (const ShopInfo& shop : fl.shops) {
    if (shop.connector == 0) continue;
    Facility f;
    f.id = shop.id;
    f.name = shop.name;
    f.floor = floor;
    f.category = shop.connector;
    f.unit = shop.walkIndex;
    f.at = pointInside(fl.walk.shopRing(shop.walkIndex));
    mFacilities.push_back(f);
  }
}

// A door that faces walkable space, and any entrance, belongs to the nearest
// shop whose outline is within kDoorMatch: the shop it lets one into. A door
// inside the building (type code "DOOR") that does not (on the wall between two rooms, or inside a
// suite that holds the room) opens into every shop whose outline is that near and the innermost
// shop that holds it: walking through it crosses from one room into the other.
void IMWayfinder::matchDoors(int floor) {
  Floor& fl = mFloors[floor];
  for (size_t i = 0; i < mFacilities.size(); ++i) {
    const Facility& f = mFacilities[i];
    if (f.floor != floor || f.category != kDoor) continue;
    Door door;
    door.free = fl.walk.nearestFree(f.at, door.beside);
    const bool linksRooms = !door.free && f.roomDoor;
    int best = -1;
    double bestDistance = kDoorMatch;
    for (size_t s = 0; s < fl.shops.size(); ++s) {
      const double d = fl.walk.distanceToShop(fl.shops[s].walkIndex, f.at);
      if (d <= bestDistance) {
        bestDistance = d;
        best = static_cast<int>(s);
      }
      if (linksRooms && d <= kDoorMatch) door.rooms.push_back(static_cast<int>(s));
    }
    if (!linksRooms) {
      if (best >= 0) door.rooms.push_back(best);
    } else {
      // The innermost other shop that holds the door: the suite a ward's
      // door opens into.
      int holder = -1;
      for (size_t s = 0; s < fl.shops.size(); ++s) {
        const int w = fl.shops[s].walkIndex;
        if (std::find(door.rooms.begin(), door.rooms.end(), static_cast<int>(s)) !=
                door.rooms.end() ||
            !fl.walk.insideShop(w, f.at, f.at)) {
          continue;
        }
        if (holder < 0 || fl.walk.shopArea(w) < fl.walk.shopArea(fl.shops[holder].walkIndex)) {
          holder = static_cast<int>(s);
        }
      }
      if (holder >= 0) door.rooms.push_back(holder);
    }
    for (int room : door.rooms) fl.shops[room].doors.push_back(static_cast<int>(i));
    if (!door.rooms.empty()) mDoors[static_cast<int>(i)] = door;
  }
}

void IMWayfinder::addCorners(int floor) {
  std::vector<IMWayCorner> corners;
  mFloors[floor].walk.corners(corners);
  for (const IMWayCorner& c : corners) {
    Node n;
    n.floor = floor;
    n.at = c.at;
    n.corner = true;
    n.before = c.before;
    n.after = c.after;
    mNodes.push_back(n);
  }
  // Connectors: one node per way into the walkable space.
  IMRouteOptions all;
  // Attaches are computed with default options, not a caller's, because the graph is built once;
  // search() applies a caller's limits to the ride arcs.
  for (size_t i = 0; i < mFacilities.size(); ++i) {
    const Facility& f = mFacilities[i];
    if (f.floor != floor || !isConnector(f.category)) continue;
    std::vector<Attach> attaches;
    std::string why;
    // A connector that cannot be reached on foot gets no node, and addConnectors() then leaves it
    // out of every ride.
    if (!pointAttaches(floor, f.at, all, attaches, why)) continue;
    for (const Attach& a : attaches) {
      Node n;
      n.floor = floor;
      // The node stands on the walkable point, not on the facility. The tail holds the rest of the
      // way to the facility, and its length is charged to the ride arcs.
      n.at = a.q;
      n.facility = static_cast<int>(i);
      n.tail = a.tail;
      n.tailLength = a.tailLength;
      mNodes.push_back(n);
    }
  }
}

// Same category, nearly the same place: lifts link every pair of floors
// they serve, escalators and stairs only floors next to each other.
void IMWayfinder::addConnectors() {
  std::vector<std::vector<int> > nodesOf(mFacilities.size());
  for (size_t n = 0; n < mNodes.size(); ++n) {
    if (mNodes[n].facility >= 0) nodesOf[mNodes[n].facility].push_back(static_cast<int>(n));
  }
  for (size_t i = 0; i < mFacilities.size(); ++i) {
    const Facility& a = mFacilities[i];
    if (nodesOf[i].empty()) continue;
    for (size_t j = i + 1; j < mFacilities.size(); ++j) {
      const Facility& b = mFacilities[j];
      if (b.category != a.category || b.floor == a.floor || nodesOf[j].empty()) continue;
      const int span = std::abs(a.floor - b.floor);
      if (a.category != kLift && span != 1) continue;
      if (!sameConnector(a, b)) continue;
      const double ride =
          rideSeconds(a.category, std::abs(mFloors[a.floor].number - mFloors[b.floor].number));
      mFloorLinks.push_back(FloorLink{a.category, a.floor, b.floor});
      for (int u : nodesOf[i]) {
        for (int v : nodesOf[j]) {
          const double s = ride + (mNodes[u].tailLength + mNodes[v].tailLength) / kWalkSpeed;
          mArcs[u].push_back(Arc{v, static_cast<float>(s), a.category});
          mArcs[v].push_back(Arc{u, static_cast<float>(s), a.category});
        }
      }
    }
  }
}

// Two facilities of one category on two floors are one connector when they
// are at nearly the same place: two points within kConnectorMatch, two
// units whose outlines overlap, a point inside or that near a unit.
bool IMWayfinder::sameConnector(const Facility& a, const Facility& b) const {
  if (a.unit < 0 && b.unit < 0) return distance(a.at, b.at) <= kConnectorMatch;
  if (a.unit >= 0 && b.unit >= 0) {
    return ringsOverlap(mFloors[a.floor].walk.shopRing(a.unit),
                        mFloors[b.floor].walk.shopRing(b.unit));
  }
  const Facility& unit = a.unit >= 0 ? a : b;
  const Facility& point = a.unit >= 0 ? b : a;
  const IMWalkableFloor& walk = mFloors[unit.floor].walk;
  return insideRing(walk.shopRing(unit.unit), point.at) ||
         walk.distanceToShop(unit.unit, point.at) <= kConnectorMatch;
}

void IMWayfinder::indexNodes(int floor) {
  Floor& fl = mFloors[floor];
  // With few nodes nodesNear() simply returns the whole range, so links of any length are tried;
  // larger floors are limited to kLinkRadius.
  fl.exact = fl.end - fl.begin <= kExactCorners;
  double right, top;
  fl.walk.bounds(fl.left, fl.bottom, right, top);
  fl.cell = fl.exact ? std::max(right - fl.left, top - fl.bottom) + 1 : kLinkRadius / 2;
  // The extra column and row leave room for nodes on the far border, and the clamping below
  // catches nodes that still fall outside.
  fl.columns = std::max(1, static_cast<int>(std::ceil((right - fl.left) / fl.cell)) + 1);
  fl.rows = std::max(1, static_cast<int>(std::ceil((top - fl.bottom) / fl.cell)) + 1);
  fl.cells.assign(static_cast<size_t>(fl.columns) * fl.rows, std::vector<int>());
  for (int n = fl.begin; n < fl.end; ++n) {
    const IMWayPoint& p = mNodes[n].at;
    int cx = std::max(0, std::min(fl.columns - 1, static_cast<int>((p.x - fl.left) / fl.cell)));
    int cy = std::max(0, std::min(fl.rows - 1, static_cast<int>((p.y - fl.bottom) / fl.cell)));
    fl.cells[cy * fl.columns + cx].push_back(n);
  }
}

// Lists the nodes a point may link to. When p is itself a node's place, that node is in the list
// as well.
void IMWayfinder::nodesNear(int floor, IMWayPoint p, std::vector<int>& out) const {
  out.clear();
  const Floor& fl = mFloors[floor];
  if (fl.exact) {
    for (int n = fl.begin; n < fl.end; ++n) out.push_back(n);
    return;
  }
  // Cells of half the radius: the 5 x 5 block around p wastes less than a
  // 3 x 3 block of whole-radius cells.
  const int reach = static_cast<int>(std::ceil(kLinkRadius / fl.cell));
  // Not clamped here, as p may lie beyond the grid; the loop limits do the clamping.
  const int cx = static_cast<int>(std::floor((p.x - fl.left) / fl.cell));
  const int cy = static_cast<int>(std::floor((p.y - fl.bottom) / fl.cell));
  const double r2 = kLinkRadius * kLinkRadius;
  for (int y = std::max(0, cy - reach); y <= std::min(fl.rows - 1, cy + reach); ++y) {
    for (int x = std::max(0, cx - reach); x <= std::min(fl.columns - 1, cx + reach); ++x) {
      for (int n : fl.cells[y * fl.columns + x]) {
        const double dx = mNodes[n].at.x - p.x, dy = mNodes[n].at.y - p.y;
        // The block of cells is wider than the circle, so the real distance decides.
        if (dx * dx + dy * dy <= r2) out.push_back(n);
      }
    }
  }
}

// A shortest path only bends around a corner from outside: the link must
// leave the corner with both of its boundary neighbours on one side.
bool IMWayfinder::taut(const Node& n, IMWayPoint other) const {
  // Connector nodes have no boundary vertices beside them and accept any direction.
  if (!n.corner) return true;
  const double a = side(n.at, other, n.before), b = side(n.at, other, n.after);
  const double scale = distance(n.at, other) * 1e-9;
  // Opposite signs mean the line runs between the two neighbours. With the corner at (0,0), the
  // other end at (5,0) and neighbours at (0,1) and (0,-1), the sides are 5 and -5 and the link is
  // refused; with (0,1) and (-1,1) both are 5 and it stays. The tolerance grows with the link's
  // length and lets a neighbour lying on the line pass.
  return !((a > scale && b < -scale) || (a < -scale && b > scale));
}

// Joins the floor's nodes that see each other. indexNodes() must have run for the floor, because
// nodesNear() reads its cells.
void IMWayfinder::linkFloor(int floor) {
  const Floor& fl = mFloors[floor];
  std::vector<int> near;
  for (int u = fl.begin; u < fl.end; ++u) {
    nodesNear(floor, mNodes[u].at, near);
    for (int v : near) {
      // Handles each pair once, from its lower index, and skips the node itself.
      if (v <= u) continue;
      const Node& a = mNodes[u];
      const Node& b = mNodes[v];
      // The two sign tests are far cheaper than isClear(), so they come first and thin out the
      // candidates.
      if (!taut(a, b.at) || !taut(b, a.at)) continue;
      if (!fl.walk.isClear(a.at, b.at)) continue;
      const float s = static_cast<float>(distance(a.at, b.at) / kWalkSpeed);
      // Category 0 marks a walk; search() follows such arcs without consulting the options.
      mArcs[u].push_back(Arc{v, s, 0});
      mArcs[v].push_back(Arc{u, s, 0});
    }
  }
}

// --- Places --------------------------------------------------------------------

bool IMWayfinder::allowed(int category, const IMRouteOptions& options) const {
  // stepFree rules out escalators and stairs, while a lift can still be excluded through
  // avoidCategories. Doors are checked here too, by shopAttaches().
  if (options.stepFree && (category == kEscalator || category == kStairs)) return false;
  return std::find(options.avoidCategories.begin(), options.avoidCategories.end(), category) ==
         options.avoidCategories.end();
}

// A shop is entered through its doors; a room whose doors all open into
// other rooms through the rooms behind them (an office inside a department,
// a ward inside a suite; reachRooms, roomAttaches); a shop without (usable)
// doors through any point of its outline whose outside is walkable.
bool IMWayfinder::hasFreeDoor(int floor, int shop, const IMRouteOptions& options) const {
  for (int d : mFloors[floor].shops[shop].doors) {
    auto door = mDoors.find(d);
    if (door != mDoors.end() && door->second.free && allowed(mFacilities[d].category, options)) {
      return true;
    }
  }
  return false;
}

// Dijkstra over doors in metres walked inside rooms. From the place's own
// room (its doors at no cost, or the ways from the point inside it), and
// through a door that faces no walkable space into the rooms it opens into,
// but never out of a room that has a door to walkable space: rooms are
// crossed only to reach the ones behind them.
void IMWayfinder::reachRooms(int floor, int shop, const IMWayPoint* start,
                             const IMRouteOptions& options, RoomReach& reach) const {
  const Floor& fl = mFloors[floor];
  reach = RoomReach();
  reach.room = shop;
  reach.fromPoint = start != nullptr;
  if (start) reach.start = *start;
  typedef std::pair<double, int> Entry;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry> > open;
  std::vector<char> entered(fl.shops.size(), 0);
  auto enter = [&](int room, int by, IMWayPoint from, double metres) {
    // The first (shortest) way into a room is the one its sides are
    // reached by when no door faces walkable space.
    if (!entered[room]) reach.entered.push_back(std::make_pair(room, by));
    entered[room] = 1;
    for (int d : fl.shops[room].doors) {
      if (d == by || !allowed(mFacilities[d].category, options)) continue;
      RoomStep step;
      step.from = by;
      step.room = room;
      double length = 0;
      if (by < 0 && !start) {
        length = 0;  // the room itself is the place: its doors are where it is
      } else if (!fl.walk.pathInShop(fl.shops[room].walkIndex, from, mFacilities[d].at, step.via,
                                     length)) {
        continue;
      }
      step.metres = metres + length;
      auto known = reach.doors.find(d);
      if (known != reach.doors.end() && known->second.metres <= step.metres) continue;
      reach.doors[d] = step;
      open.push(Entry(step.metres, d));
    }
  };
  enter(shop, -1, start ? *start : IMWayPoint(), 0);
  while (!open.empty()) {
    const Entry e = open.top();
    open.pop();
    // Copied: entering a room adds doors to the map, which may move them.
    const RoomStep step = reach.doors[e.second];
    if (e.first > step.metres) continue;
    auto door = mDoors.find(e.second);
    if (door == mDoors.end() || door->second.free) continue;
    if (hasFreeDoor(floor, step.room, options)) continue;
    // Through the door into the other rooms it opens into; a room may be
    // entered again by another door when that leads to its far doors
    // sooner.
    for (int room : door->second.rooms) {
      if (room != step.room) enter(room, e.second, mFacilities[e.second].at, step.metres);
    }
  }
}

// The way from a reached door back to the place: the door first.
void IMWayfinder::wayBack(const RoomReach& reach, int door, std::vector<IMWayPoint>& out) const {
  out.clear();
  for (int d = door; d >= 0;) {
    const RoomStep& step = reach.doors.at(d);
    out.push_back(mFacilities[d].at);
    out.insert(out.end(), step.via.rbegin(), step.via.rend());
    d = step.from;
  }
  if (reach.fromPoint) out.push_back(reach.start);
}

// The way from point p of a reached room (entered by door enteredBy, or -1
// for the place's own room) back to the place, p first.
bool IMWayfinder::wayFrom(int floor, const RoomReach& reach, int room, int enteredBy, IMWayPoint p,
                          std::vector<IMWayPoint>& out, double& metres) const {
  const Floor& fl = mFloors[floor];
  out.assign(1, p);
  metres = 0;
  if (enteredBy < 0 && !reach.fromPoint) return true;
  const IMWayPoint to = enteredBy < 0 ? reach.start : mFacilities[enteredBy].at;
  std::vector<IMWayPoint> via;
  double length = 0;
  if (!fl.walk.pathInShop(fl.shops[room].walkIndex, p, to, via, length)) return false;
  out.insert(out.end(), via.begin(), via.end());
  metres = length;
  if (enteredBy < 0) {
    out.push_back(to);
    return true;
  }
  std::vector<IMWayPoint> back;
  wayBack(reach, enteredBy, back);
  out.insert(out.end(), back.begin(), back.end());
  metres += reach.doors.at(enteredBy).metres;
  return true;
}

// Ways into walkable space: every reached door that faces it; failing
// those, the points of the reached rooms' outlines whose outside is
// walkable, the place's own room first.
void IMWayfinder::roomAttaches(int floor, const RoomReach& reach, const IMRouteOptions& options,
                               std::vector<Attach>& out) const {
  const Floor& fl = mFloors[floor];
  std::vector<std::pair<int, RoomStep> > doors(reach.doors.begin(), reach.doors.end());
  std::sort(doors.begin(), doors.end(),
            [](const std::pair<int, RoomStep>& a, const std::pair<int, RoomStep>& b) {
              return a.first < b.first;
            });
  for (const std::pair<int, RoomStep>& d : doors) {
    auto door = mDoors.find(d.first);
    if (door == mDoors.end() || !door->second.free) continue;
    if (!allowed(mFacilities[d.first].category, options)) continue;
    Attach a;
    a.q = door->second.beside;
    wayBack(reach, d.first, a.tail);
    a.tailLength = distance(a.q, a.tail.front()) + d.second.metres;
    out.push_back(a);
  }
  for (size_t r = 0; r < reach.entered.size() && out.empty(); ++r) {
    const int room = reach.entered[r].first;
    std::vector<IMWayPoint> on, beside;
    const int walkIndex = fl.shops[room].walkIndex;
    const std::vector<IMWayPoint>& ring = fl.walk.shopRing(walkIndex);
    double perimeter = 0;
    for (size_t i = 0; i < ring.size(); ++i)
      perimeter += distance(ring[i], ring[(i + 1) % ring.size()]);
    const double spacing = std::max(kEntrySpacing, perimeter / kMaxEntries);
    fl.walk.shopEntries(walkIndex, spacing, on, beside);
    for (size_t i = 0; i < on.size(); ++i) {
      Attach a;
      a.q = beside[i];
      double metres = 0;
      if (!wayFrom(floor, reach, room, reach.entered[r].second, on[i], a.tail, metres)) continue;
      a.tailLength = distance(beside[i], on[i]) + metres;
      out.push_back(a);
    }
  }
}

// A point in walkable space is its own attach; one inside a shop is reached
// through the shop's entries (and the rooms behind) by a way inside the
// shop; one in a shop's clearance steps to the nearest walkable point.
bool IMWayfinder::pointAttaches(int floor, IMWayPoint p, const IMRouteOptions& options,
                                std::vector<Attach>& out, std::string& why) const {
  const Floor& fl = mFloors[floor];
  if (fl.walk.isFree(p)) {
    out.push_back(Attach{p, {}, 0});
    return true;
  }
  const int walkShop = fl.walk.shopAt(p);
  if (walkShop >= 0) {
    for (size_t s = 0; s < fl.shops.size(); ++s) {
      if (fl.shops[s].walkIndex != walkShop) continue;
      RoomReach reach;
      reachRooms(floor, static_cast<int>(s), &p, options, reach);
      roomAttaches(floor, reach, options, out);
      if (out.empty()) why = "it lies in a shop that no entry leads to";
      return !out.empty();
    }
  }
  if (!fl.walk.inRegions(p)) {
    why = "it lies outside every region of floor " + std::to_string(fl.number);
    return false;
  }
  IMWayPoint q;
  if (!fl.walk.nearestFree(p, q)) {
    why = "no walkable space next to it on floor " + std::to_string(fl.number);
    return false;
  }
  out.push_back(Attach{q, {p}, distance(p, q)});
  return true;
}

int IMWayfinder::resolve(const std::string& text, const IMRouteOptions& options, Place& place,
                         std::string& why) const {
  double lon = 0, lat = 0;
  int number = 0;
  auto found = mPlaces.find(text);
  if (found != mPlaces.end()) {
    place.floor = found->second.first;
    place.id = text;
    if (found->second.second >= 0) {
      place.shop = found->second.second;
      const ShopInfo& s = mFloors[place.floor].shops[place.shop];
      place.name = s.name;
      place.idType = 1;
      reachRooms(place.floor, place.shop, nullptr, options, place.reach);
      roomAttaches(place.floor, place.reach, options, place.attaches);
      if (place.attaches.empty()) {
        why = "shop " + quotedPlace(text) + " has no door or side that faces walkable space";
        return kNoEntry;
      }
      place.at = place.attaches.front().tail.back();
      return kOk;
    }
    place.facility = -1 - found->second.second;
    const Facility& f = mFacilities[place.facility];
    place.name = f.name;
    place.idType = 2;
    place.at = f.at;
  } else if (parsePoint(text, lon, lat, number)) {
    place.floor = floorIndex(number);
    if (place.floor < 0) {
      why = "the building has no floor " + std::to_string(number);
      return kNoSuchFloor;
    }
    place.at = toPlane(lon, lat);
    place.id = text;
  } else if (text.find(',') != std::string::npos) {
    why = quotedPlace(text) + " is not LON,LAT,FLOOR (degrees and a floor number)";
    return kBadPlace;
  } else {
    why = "no shop or facility has the identifier " + quotedPlace(text);
    return kUnknownPlace;
  }
  if (!pointAttaches(place.floor, place.at, options, place.attaches, why)) {
    return why.find("outside") != std::string::npos ? kOutside : kNoEntry;
  }
  // A point inside a room may also be reached through the rooms alone.
  const Floor& fl = mFloors[place.floor];
  const int walkShop = fl.walk.isFree(place.at) ? -1 : fl.walk.shopAt(place.at);
  for (size_t s = 0; s < fl.shops.size() && walkShop >= 0; ++s) {
    if (fl.shops[s].walkIndex != walkShop) continue;
    reachRooms(place.floor, static_cast<int>(s), &place.at, options, place.reach);
    break;
  }
  return kOk;
}

bool IMWayfinder::floorsLinked(int a, int b, const IMRouteOptions& options) const {
  // Floors joined by an allowed connector, ignoring how far one walks.
  std::vector<int> parent(mFloors.size());
  // Union-find: every floor starts as its own group and each allowed link merges two groups. Links
  // 0-1 and 1-2 put floors 0 and 2 under one root although no connector joins them directly.
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  std::function<int(int)> root = [&](int x) {
    // Stores the root on the way back, which shortens later lookups.
    return parent[x] == x ? x : parent[x] = root(parent[x]);
  };
  for (const FloorLink& link : mFloorLinks) {
    if (allowed(link.category, options)) parent[root(link.a)] = root(link.b);
  }
  return root(a) == root(b);
}

// --- Query ---------------------------------------------------------------------

void IMWayfinder::fail(IMRouteResult& r, int status, const std::string& why) const {
  // A failure has the same outer JSON shape as a success, a "route" array with one entry, so
  // readers can look at the status first. Legs are cleared so that no partial route remains.
  r.status = status;
  r.message = why;
  r.legs.clear();
  cJSON* doc = cJSON_CreateObject();
  cJSON* routes = cJSON_AddArrayToObject(doc, "route");
  cJSON* route = cJSON_CreateObject();
  cJSON_AddItemToArray(routes, route);
  cJSON_AddStringToObject(route, "status", std::to_string(status).c_str());
  cJSON_AddStringToObject(route, "buildingId", mBuildingId.c_str());
  cJSON_AddStringToObject(route, "message", why.c_str());
  // The printed text is a separate allocation: it is copied and freed here, while deleting doc
  // also releases the items attached to it. If printing fails the JSON is empty.
  char* text = cJSON_PrintUnformatted(doc);
  r.json = text ? text : "";
  cJSON_free(text);
  cJSON_Delete(doc);
}

IMRouteResult IMWayfinder::plan(const std::string& fromText, const std::string& toText,
                                const IMRouteOptions& options) const {
  IMRouteResult r;
  if (!built()) {
    fail(r, kNotBuilt, "no building to plan on");
    return r;
  }
  Place from, to;
  std::string why;
  int status = resolve(fromText, options, from, why);
  if (status != kOk) {
    fail(r, status, "start: " + why);
    return r;
  }
  status = resolve(toText, options, to, why);
  if (status != kOk) {
    fail(r, status, "destination: " + why);
    return r;
  }
  if (from.floor != to.floor && !floorsLinked(from.floor, to.floor, options)) {
    fail(r, kNoFloorLink,
         std::string("no ") + (options.stepFree ? "lift" : "lift, escalator or stairs") +
             " links floor " + std::to_string(mFloors[from.floor].number) + " with floor " +
             std::to_string(mFloors[to.floor].number));
    return r;
  }

  Found found;
  if (!search(from, to, options, found)) {
    fail(r, kNoPath,
         "no walkable way from " + quotedPlace(fromText) + " to " + quotedPlace(toText));
    return r;
  }
  assemble(from, to, found, r);
  r.status = kOk;
  r.json = writeJson(r, from, to);
  return r;
}

// The corners an attach point sees, with the seconds from its place to each.
void IMWayfinder::attachLinks(int floor, const Attach& a,
                              std::vector<std::pair<int, double> >& out) const {
  // Each cost includes the attach's tail, so a long way through a shop counts against that entry.
  out.clear();
  thread_local std::vector<int> near;
  nodesNear(floor, a.q, near);
  const IMWalkableFloor& walk = mFloors[floor].walk;
  for (int v : near) {
    if (!taut(mNodes[v], a.q) || !walk.isClear(a.q, mNodes[v].at)) continue;
    out.push_back(std::make_pair(v, (a.tailLength + distance(a.q, mNodes[v].at)) / kWalkSpeed));
  }
}

// A* on time from every start attach to any target attach. The estimate is
// the straight distance to the box around the target attaches plus the
// rides still needed: walking takes at least the straight distance, and a
// ride moves one a few metres sideways for more seconds than walking them,
// so the estimate never overshoots and the first route found is the fastest.
bool IMWayfinder::search(const Place& from, const Place& to, const IMRouteOptions& options,
                         Found& found) const {
  double boxLeft = kInfinity, boxBottom = kInfinity, boxRight = -kInfinity, boxTop = -kInfinity;
  for (const Attach& a : to.attaches) {
    boxLeft = std::min(boxLeft, a.q.x);
    boxRight = std::max(boxRight, a.q.x);
    boxBottom = std::min(boxBottom, a.q.y);
    boxTop = std::max(boxTop, a.q.y);
  }
  const double slack = kConnectorMatch / kWalkSpeed;
  const double perFloor = std::min(kEscalatorPerFloor, kStairsPerFloor) - slack;
  const int targetNumber = mFloors[to.floor].number;
  auto estimate = [&](int v) {
    const IMWayPoint& p = mNodes[v].at;
    const double dx = std::max(0.0, std::max(boxLeft - p.x, p.x - boxRight));
    const double dy = std::max(0.0, std::max(boxBottom - p.y, p.y - boxTop));
    const int floors = std::abs(mFloors[mNodes[v].floor].number - targetNumber);
    const double rides =
        floors == 0 ? 0 : std::min(perFloor * floors, kLiftWait - slack + kLiftPerFloor * floors);
    return hypotFast(dx, dy) / kWalkSpeed + rides;
  };

  const size_t n = mNodes.size();
  std::vector<double> dist(n, kInfinity);
  std::vector<int> previous(n, -1), sourceOf(n, -1);
  typedef std::pair<double, int> Entry;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry> > open;
  std::vector<std::pair<int, double> > links;
  for (size_t i = 0; i < from.attaches.size(); ++i) {
    attachLinks(from.floor, from.attaches[i], links);
    for (const std::pair<int, double>& l : links) {
      if (l.second >= dist[l.first]) continue;
      dist[l.first] = l.second;
      sourceOf[l.first] = static_cast<int>(i);
      open.push(Entry(l.second + estimate(l.first), l.first));
    }
  }
  std::unordered_map<int, Entry> finish;  // node: seconds to the end, target attach
  for (size_t j = 0; j < to.attaches.size(); ++j) {
    attachLinks(to.floor, to.attaches[j], links);
    for (const std::pair<int, double>& l : links) {
      auto it = finish.find(l.first);
      if (it == finish.end() || l.second < it->second.first) {
        finish[l.first] = Entry(l.second, static_cast<int>(j));
      }
    }
  }
  // Two places on one floor that see each other need no corner.
  double best = kInfinity;
  int bestNode = -1;
  if (from.floor == to.floor) {
    const IMWalkableFloor& walk = mFloors[from.floor].walk;
    for (size_t i = 0; i < from.attaches.size(); ++i) {
      for (size_t j = 0; j < to.attaches.size(); ++j) {
        const Attach& a = from.attaches[i];
        const Attach& b = to.attaches[j];
        const double s = (a.tailLength + b.tailLength + distance(a.q, b.q)) / kWalkSpeed;
        if (s < best && walk.isClear(a.q, b.q)) {
          best = s;
          found.fromAttach = static_cast<int>(i);
          found.toAttach = static_cast<int>(j);
        }
      }
    }
  }
  // Two places in rooms that reach a common door (wards of one suite,
  // offices of one department) may be best joined inside the rooms.
  std::vector<IMWayPoint> inside;
  double insideMetres = 0;
  if (from.floor == to.floor && throughRooms(from, to, inside, insideMetres) &&
      insideMetres / kWalkSpeed < best) {
    best = insideMetres / kWalkSpeed;
    found.inside = inside;
  }
  std::vector<char> done(n, 0);
  while (!open.empty()) {
    const Entry e = open.top();
    open.pop();
    const int u = e.second;
    if (done[u]) continue;
    if (e.first >= best) break;
    done[u] = 1;
    auto it = finish.find(u);
    if (it != finish.end() && dist[u] + it->second.first < best) {
      best = dist[u] + it->second.first;
      bestNode = u;
      found.toAttach = it->second.second;
      found.inside.clear();
    }
    for (const Arc& arc : mArcs[u]) {
      if (arc.category != 0 && !allowed(arc.category, options)) continue;
      const double s = dist[u] + arc.seconds;
      if (s < dist[arc.to]) {
        dist[arc.to] = s;
        previous[arc.to] = u;
        sourceOf[arc.to] = sourceOf[u];
        open.push(Entry(s + estimate(arc.to), arc.to));
      }
    }
  }
  if (best == kInfinity) return false;
  found.chain.clear();
  if (!found.inside.empty()) return true;
  for (int v = bestNode; v >= 0; v = previous[v]) found.chain.push_back(v);
  std::reverse(found.chain.begin(), found.chain.end());
  if (bestNode >= 0) found.fromAttach = sourceOf[found.chain.front()];
  return true;
}

// The way between two places of one floor that reach a common door
// through rooms: from the place to the door, then on to the other place.
bool IMWayfinder::throughRooms(const Place& from, const Place& to, std::vector<IMWayPoint>& way,
                               double& metres) const {
  if (from.reach.room < 0 || to.reach.room < 0) return false;
  metres = kInfinity;
  if (from.reach.room == to.reach.room && from.reach.fromPoint && to.reach.fromPoint) {
    // Two points of one room: the way inside it.
    std::vector<IMWayPoint> via;
    double length = 0;
    const int walkIndex = mFloors[from.floor].shops[from.reach.room].walkIndex;
    if (mFloors[from.floor].walk.pathInShop(walkIndex, from.at, to.at, via, length)) {
      metres = length;
      way.assign(1, from.at);
      way.insert(way.end(), via.begin(), via.end());
      way.push_back(to.at);
    }
  }
  int meet = -1;
  for (const auto& d : from.reach.doors) {
    auto other = to.reach.doors.find(d.first);
    if (other == to.reach.doors.end()) continue;
    const double total = d.second.metres + other->second.metres;
    if (total < metres || (total == metres && meet >= 0 && d.first < meet)) {
      metres = total;
      meet = d.first;
    }
  }
  if (meet >= 0) {
    std::vector<IMWayPoint> there, back;
    wayBack(from.reach, meet, there);
    wayBack(to.reach, meet, back);
    way.assign(there.rbegin(), there.rend());
    way.insert(way.end(), back.begin() + 1, back.end());
  }
  return metres < kInfinity;
}

// The route's legs from the corners found: a change of floor ends a leg at
// the facility left by and starts the next at the one arrived at.
void IMWayfinder::assemble(const Place& from, const Place& to, const Found& found,
                           IMRouteResult& r) const {
  IMRouteLeg leg;
  leg.floor = mFloors[from.floor].number;
  leg.floorName = mFloors[from.floor].name;
  if (!found.inside.empty()) {
    leg.points = found.inside;
    r.legs.push_back(leg);
    finishLegs(r);
    return;
  }
  const Attach& start = from.attaches[found.fromAttach];
  const Attach& end = to.attaches[found.toAttach];
  for (auto it = start.tail.rbegin(); it != start.tail.rend(); ++it) leg.points.push_back(*it);
  leg.points.push_back(start.q);
  for (size_t k = 0; k < found.chain.size(); ++k) {
    const Node& node = mNodes[found.chain[k]];
    if (k > 0 && mNodes[found.chain[k - 1]].floor != node.floor) {
      const Node& left = mNodes[found.chain[k - 1]];
      for (const IMWayPoint& p : left.tail) leg.points.push_back(p);
      const Facility& via = mFacilities[left.facility];
      leg.viaId = via.id;
      leg.viaName = via.name;
      leg.viaCategory = via.category;
      leg.nextFloor = mFloors[node.floor].number;
      r.legs.push_back(leg);
      leg = IMRouteLeg();
      leg.floor = mFloors[node.floor].number;
      leg.floorName = mFloors[node.floor].name;
      for (auto it = node.tail.rbegin(); it != node.tail.rend(); ++it) leg.points.push_back(*it);
    }
    leg.points.push_back(node.at);
  }
  leg.points.push_back(end.q);
  for (const IMWayPoint& p : end.tail) leg.points.push_back(p);
  r.legs.push_back(leg);
  finishLegs(r);
}

// Repeated points dropped, lengths and the time added up.
void IMWayfinder::finishLegs(IMRouteResult& r) const {
  for (IMRouteLeg& l : r.legs) {
    std::vector<IMWayPoint> kept;
    for (const IMWayPoint& p : l.points) {
      if (kept.empty() || distance(kept.back(), p) > 1e-6) kept.push_back(p);
    }
    // A leg that is only a change of connector still draws as a step.
    if (kept.size() == 1) kept.push_back(kept.front());
    l.points.swap(kept);
    for (size_t i = 1; i < l.points.size(); ++i) l.length += distance(l.points[i - 1], l.points[i]);
    r.length += l.length;
  }
  r.seconds = r.length / kWalkSpeed;
  for (const IMRouteLeg& l : r.legs) {
    if (!l.viaId.empty()) r.seconds += rideSeconds(l.viaCategory, std::abs(l.nextFloor - l.floor));
  }
}

// --- Output --------------------------------------------------------------------

std::string IMWayfinder::writeJson(const IMRouteResult& r, const Place& from,
                                   const Place& to) const {
  auto addPoint = [&](cJSON* obj, IMWayPoint p) {
    double lon = 0, lat = 0;
    toLonLat(p, lon, lat);
    // x is the longitude and y the latitude. A step of 1e-7 degrees is about 1 cm of latitude.
    cJSON_AddNumberToObject(obj, "x", rounded(lon, 1e-7));
    cJSON_AddNumberToObject(obj, "y", rounded(lat, 1e-7));
  };
  // Takes the position separately from the place, because a shop's route may end at a different
  // entry than place.at. The object returned must be attached to the document by the caller, which
  // then owns it.
  auto endpoint = [&](const Place& place, IMWayPoint at, const std::string& time) {
    cJSON* e = cJSON_CreateObject();
    cJSON_AddStringToObject(e, "id", place.id.c_str());
    cJSON_AddStringToObject(e, "dsp", place.name.c_str());
    cJSON_AddNumberToObject(e, "id_ty", place.idType);
    cJSON_AddStringToObject(e, "time", time.c_str());
    addPoint(e, at);
    cJSON_AddStringToObject(e, "floor", std::to_string(mFloors[place.floor].number).c_str());
    return e;
  };
  cJSON* doc = cJSON_CreateObject();
  cJSON* routes = cJSON_AddArrayToObject(doc, "route");
  cJSON* route = cJSON_CreateObject();
  cJSON_AddItemToArray(routes, route);
  cJSON_AddStringToObject(route, "status", "0");
  cJSON_AddStringToObject(route, "buildingId", mBuildingId.c_str());
  cJSON_AddStringToObject(route, "building", mBuildingName.c_str());
  cJSON_AddNumberToObject(route, "distance", rounded(r.length, 0.1));
  cJSON_AddNumberToObject(route, "duration", std::round(r.seconds));
  cJSON* path = cJSON_AddObjectToObject(route, "path");
  // Relies on assemble() leaving at least one leg and no leg without points.
  cJSON_AddItemToObject(path, "start", endpoint(from, r.legs.front().points.front(), "0"));
  cJSON_AddItemToObject(path, "end",
                        endpoint(to, r.legs.back().points.back(),
                                 std::to_string(static_cast<long>(std::round(r.seconds)))));
  cJSON* steps = cJSON_AddArrayToObject(path, "naviInfoList");
  for (size_t i = 0; i < r.legs.size(); ++i) {
    const IMRouteLeg& l = r.legs[i];
    cJSON* step = cJSON_CreateObject();
    cJSON_AddStringToObject(step, "buildingId", mBuildingId.c_str());
    cJSON_AddStringToObject(step, "floor", std::to_string(l.floor).c_str());
    cJSON_AddStringToObject(step, "fn", l.floorName.c_str());
    // The sentence starts alike for every walked leg. With a connector it goes on as in "Walk 25 m
    // on 2F to the lift and take the lift up to floor 5"; the last leg names the destination if it
    // has a name.
    std::string action = "Walk " + metres(l.length) + " on " + l.floorName;
    if (!l.viaId.empty() && l.length < 1 && i > 0) {
      // Riding on: the next escalator or flight starts where this one ends.
      action = std::string("Stay on ") + connectorWord(l.viaCategory) +
               (l.nextFloor > l.floor ? " up" : " down") + " to floor " +
               std::to_string(l.nextFloor);
    } else if (!l.viaId.empty()) {
      action += std::string(" to ") +
                (l.viaName.empty() ? connectorWord(l.viaCategory) : l.viaName) + " and take " +
                connectorWord(l.viaCategory) + (l.nextFloor > l.floor ? " up" : " down") +
                " to floor " + std::to_string(l.nextFloor);
    } else if (!to.name.empty()) {
      action += " to " + to.name;
    }
    cJSON_AddStringToObject(step, "action", action.c_str());
    cJSON_AddNumberToObject(step, "segDistance", rounded(l.length, 0.1));
    cJSON* geometry = cJSON_AddArrayToObject(step, "geometry");
    for (const IMWayPoint& p : l.points) {
      cJSON* point = cJSON_CreateObject();
      addPoint(point, p);
      cJSON_AddItemToArray(geometry, point);
    }
    // The array takes ownership of the step, so deleting doc below frees it as well.
    cJSON_AddItemToArray(steps, step);
  }
  char* text = cJSON_PrintUnformatted(doc);
  std::string out = text ? text : "";
  cJSON_free(text);
  cJSON_Delete(doc);
  return out;
}

// A host may send any text as a place: a megabyte of it would come back in
// the message, and a cut through a character would leave a broken one.
std::string IMWayfinder::quotedPlace(const std::string& text) {
  if (text.size() <= kEchoBytes) return "'" + text + "'";
  size_t cut = kEchoBytes;
  // Back to the first byte of the character the cut falls in.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + text.substr(0, cut) + "\xE2\x80\xA6'";  // U+2026 HORIZONTAL ELLIPSIS
}

}  // namespace IMData
