// Route planning on the device: from a decoded building alone, the shortest
// walking route between two places (shops, facilities or points with a
// floor), written as the route-planning JSON the route natives take.
//
// Each floor's walkable space (IMWalkableFloor) gives the corners where
// shortest paths bend; corners that see each other are linked (a reduced
// visibility graph: only links that pass a corner on its outside), and
// lifts, escalators and stairs of the same category at the same place on two
// floors link those floors. A query attaches its two places to the corners
// they see and runs Dijkstra on walking time. The graph is built once per
// building and is read-only afterwards, so any number of threads may plan
// on it at once.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "IMWalkableFloor.h"

namespace indoor_parser {
struct Building;
}

namespace IMData {

struct IMRouteOptions {
  bool stepFree = false;             // lifts only: no escalator, no stairs
  std::vector<int> avoidCategories;  // facility categories never used (e.g. 703)
};

// One floor's part of a route, and the facility taken at its end.
struct IMRouteLeg {
  int floor = 0;  // floor number
  std::string floorName;
  std::vector<IMWayPoint> points;  // metres in the planner's plane
  double length = 0;               // metres
  std::string viaId;               // facility left by at the end; empty on the last leg
  std::string viaName;
  int viaCategory = 0;
  int nextFloor = 0;
};

struct IMRouteResult {
  int status = 0;       // IMWayfinder::Status
  std::string message;  // why there is no route
  std::vector<IMRouteLeg> legs;
  double length = 0;   // walking metres
  double seconds = 0;  // estimated time
  std::string json;    // route-planning JSON (also for a failure: status "1")
};

class IMWayfinder {
 public:
  enum Status {
    kOk = 0,
    kNotBuilt = 1,      // no building, or one without floors
    kBadPlace = 2,      // a place that is neither an identifier nor LON,LAT,FLOOR
    kUnknownPlace = 3,  // no shop or facility has the identifier
    kNoSuchFloor = 4,   // a point on a floor the building lacks
    kOutside = 5,       // a point outside every region of its floor
    kNoEntry = 6,       // a shop with no side facing walkable space, a point walled in
    kNoFloorLink = 7,   // no usable lift, escalator or stairs joins the two floors
    kNoPath = 8,        // joined floors, but no walkable way between the places
    kPreparing = 9,     // the graph is being built on another thread; ask again
  };

  // Documented speeds and times of the estimate.
  static constexpr double kWalkSpeed = 1.2;         // metres per second
  static constexpr double kLiftWait = 30;           // seconds before a lift leaves
  static constexpr double kLiftPerFloor = 4;        // seconds per floor travelled
  static constexpr double kEscalatorPerFloor = 25;  // seconds per floor
  static constexpr double kStairsPerFloor = 20;     // seconds per floor
  // Facility categories: lifts, escalators, stairs and doors (entrances).
  static constexpr int kLift = 701;
  static constexpr int kEscalator = 702;
  static constexpr int kStairs = 703;
  static constexpr int kDoor = 704;
  // Facilities of one category this close on two floors are one connector.
  static constexpr double kConnectorMatch = 3.0;
  // A door facility this close to a shop's outline is one of its doors.
  static constexpr double kDoorMatch = 1.0;
  // Floors with more corners than this link corners up to kLinkRadius
  // apart only, which keeps the build near-linear on very large floors.
  static constexpr int kExactCorners = 1500;
  static constexpr double kLinkRadius = 40.0;

  // Builds the graph from building (which is not kept). 0, or -1 with
  // *error set when the building has no floor to plan on.
  int build(const indoor_parser::Building* building, std::string* error);
  // build in two steps: read copies what the graph needs out of the
  // building (quick; the building may be released afterwards), link builds
  // the graph (the slow part, which needs no lock on the building).
  int read(const indoor_parser::Building* building, std::string* error);
  void link();
  bool built() const { return mLinked && !mFloors.empty(); }

  // Places are echoed in failure messages cut to this many bytes (an
  // ellipsis added), never inside a UTF-8 character.
  static constexpr size_t kEchoBytes = 64;
  // The place text as failure messages quote it: 'text', cut as above.
  static std::string quotedPlace(const std::string& text);

  // A place is a shop's or facility's identifier, or "LON,LAT,FLOOR".
  IMRouteResult plan(const std::string& from, const std::string& to,
                     const IMRouteOptions& options) const;

  // Conversions between the plane (metres east and north of the origin) and
  // degrees, the same for every floor.
  IMWayPoint toPlane(double lon, double lat) const;
  void toLonLat(IMWayPoint p, double& lon, double& lat) const;

  // What the graph holds, for tests, tools and benchmarks.
  int floorCount() const { return static_cast<int>(mFloors.size()); }
  int floorNumber(int index) const { return mFloors[index].number; }
  int floorIndex(int number) const;
  const IMWalkableFloor& walkable(int index) const { return mFloors[index].walk; }
  size_t nodeCount() const { return mNodes.size(); }
  size_t linkCount() const;
  const std::string& buildingId() const { return mBuildingId; }

  struct Facility {
    std::string id, name;
    int floor = 0;  // floor index
    int category = 0;
    IMWayPoint at;
    // A lift shaft, stairwell or escalator drawn as a unit: its index in the
    // floor's IMWalkableFloor (at is a point inside it); -1 for a facility
    // point. Such units link floors where they overlap.
    int unit = -1;
    // A door of category 704 with the type code "DOOR": a door inside the
    // building (between two rooms, or a room and a corridor), no entrance.
    bool roomDoor = false;
  };
  const std::vector<Facility>& facilities() const { return mFacilities; }

 private:
  struct ShopInfo {
    std::string id, name;
    int walkIndex = -1;      // index in the floor's IMWalkableFloor
    int connector = 0;       // 701, 702 or 703 for a lift, escalator or stairs unit
    std::vector<int> doors;  // facilities that are its doors
  };
  struct Floor {
    int number = 0;
    std::string name;
    IMWalkableFloor walk;
    std::vector<ShopInfo> shops;
    int begin = 0, end = 0;  // its nodes
    bool exact = true;       // every pair of corners tried
    double left = 0, bottom = 0, cell = 1;
    int columns = 1, rows = 1;
    std::vector<std::vector<int> > cells;  // nodes per cell of kLinkRadius
  };
  struct Node {
    int floor = 0;
    IMWayPoint at;
    bool corner = false;  // bends only on the outside of before-at-after
    IMWayPoint before, after;
    int facility = -1;             // a connector's node: the facility it reaches
    std::vector<IMWayPoint> tail;  // from at to the facility (empty: at it)
    double tailLength = 0;
  };
  struct Arc {
    int to = 0;
    float seconds = 0;
    int category = 0;  // 0: walking; else the connector taken
  };
  // A way between a place and the walkable space: start at q, follow tail.
  struct Attach {
    IMWayPoint q;
    std::vector<IMWayPoint> tail;
    double tailLength = 0;
  };
  // A door: the shops it opens into, and the walkable point beside it when
  // it faces walkable space (a door between two rooms does not).
  struct Door {
    std::vector<int> rooms;  // indices in Floor::shops
    bool free = false;
    IMWayPoint beside;
  };
  // How far a place reaches through the doors of the rooms it is in: its
  // own room's doors, and through doors that open into no walkable space
  // the rooms behind them, up to rooms that do have such a door.
  struct RoomStep {
    double metres = 0;
    int from = -1;                // the door before this one, or -1 from the place itself
    int room = -1;                // the room crossed to get here (index in Floor::shops)
    std::vector<IMWayPoint> via;  // bends inside that room, from `from` to here
  };
  struct RoomReach {
    int room = -1;           // the place's own room, or -1
    bool fromPoint = false;  // the place is a point in the room, not the room
    IMWayPoint start;
    std::unordered_map<int, RoomStep> doors;    // by facility index
    std::vector<std::pair<int, int> > entered;  // room, door it was entered by (-1: own)
  };
  struct Place {
    int floor = -1;  // index
    int shop = -1;   // index in Floor::shops for a shop
    int facility = -1;
    IMWayPoint at;
    std::string id, name;
    int idType = 0;  // 1 shop, 2 facility, 0 point
    std::vector<Attach> attaches;
    RoomReach reach;  // for a room, or a point inside one
  };

  // The corners a route passes, in order, and the attaches it uses.
  struct Found {
    std::vector<int> chain;
    int fromAttach = -1, toAttach = -1;
    std::vector<IMWayPoint> inside;  // a way through rooms alone, when that is best
  };

  void readFloor(const indoor_parser::Building* b, int index);
  void matchDoors(int floor);
  void addUnitConnectors(int floor);
  bool sameConnector(const Facility& a, const Facility& b) const;
  void addCorners(int floor);
  void addConnectors();
  void linkFloor(int floor);
  void indexNodes(int floor);
  bool taut(const Node& n, IMWayPoint other) const;
  void nodesNear(int floor, IMWayPoint p, std::vector<int>& out) const;
  void reachRooms(int floor, int shop, const IMWayPoint* start, const IMRouteOptions& options,
                  RoomReach& reach) const;
  bool hasFreeDoor(int floor, int shop, const IMRouteOptions& options) const;
  void roomAttaches(int floor, const RoomReach& reach, const IMRouteOptions& options,
                    std::vector<Attach>& out) const;
  void wayBack(const RoomReach& reach, int door, std::vector<IMWayPoint>& out) const;
  bool wayFrom(int floor, const RoomReach& reach, int room, int enteredBy, IMWayPoint p,
               std::vector<IMWayPoint>& out, double& metres) const;
  bool throughRooms(const Place& from, const Place& to, std::vector<IMWayPoint>& way,
                    double& metres) const;
  bool pointAttaches(int floor, IMWayPoint p, const IMRouteOptions& options,
                     std::vector<Attach>& out, std::string& why) const;
  int resolve(const std::string& text, const IMRouteOptions& options, Place& place,
              std::string& why) const;
  bool allowed(int category, const IMRouteOptions& options) const;
  bool floorsLinked(int a, int b, const IMRouteOptions& options) const;
  void attachLinks(int floor, const Attach& a, std::vector<std::pair<int, double> >& out) const;
  bool search(const Place& from, const Place& to, const IMRouteOptions& options,
              Found& found) const;
  void assemble(const Place& from, const Place& to, const Found& found, IMRouteResult& r) const;
  void finishLegs(IMRouteResult& r) const;
  void fail(IMRouteResult& r, int status, const std::string& why) const;
  std::string writeJson(const IMRouteResult& r, const Place& from, const Place& to) const;

  std::vector<Floor> mFloors;  // in ascending floor number
  std::vector<Node> mNodes;
  std::vector<std::vector<Arc> > mArcs;
  std::vector<Facility> mFacilities;
  std::unordered_map<int, Door> mDoors;  // by facility index
  // Which connectors join which floors, for telling "no link" apart.
  struct FloorLink {
    int category, a, b;
  };
  std::vector<FloorLink> mFloorLinks;

  // Shops and facilities by identifier: floor index, then shop or -1 -
  // facility index.
  std::unordered_map<std::string, std::pair<int, int> > mPlaces;
  std::string mBuildingId, mBuildingName;
  double mOriginX = 0, mOriginY = 0;  // Mercator metres of the origin
  double mScale = 1;                  // true metres per Mercator metre
  bool mLinked = false;
};

}  // namespace IMData
