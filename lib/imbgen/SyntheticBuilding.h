// Large synthetic buildings for benchmarks and load tests, deterministic from
// a seed: every floor is rows of shops back to back along east-west
// corridors, cut into units of varying width: about one in four with rounded
// corners (8 to 40 points), one in five an L-shape with a corner taken out on
// the corridor side, the rest rectangles; plus toilets, service desks, lifts
// and escalators in the corridors. North of the rows every floor of 50 shops
// or more has an atrium (counted among its shops): a hollow ellipse of 2,000 to 5,000 points
// (category kAtriumCategory, which a style gives a negative height) inside a walkway ring of about
// a thousand points (kWalkwayCategory); the floor region has rounded corners of 60 points each.
// Rings are clockwise with north up and closed; no two shops overlap (each unit keeps a 0.5 m wall
// gap inside its own cell; the walkway and its atrium lie north of every unit).
#pragma once

#include <cstdint>
#include <string>

#include "imbwriter.h"

namespace imbgen {

struct SyntheticOptions {
  uint32_t seed = 1;
  int floors = 10;           // numbered 1 to floors; 1 to 127
  int shopsPerFloor = 2000;  // 1 to kMaxShopsPerFloor
  bool atrium = true;        // the walkway and the atrium on floors of 50 shops or more
};

constexpr int kMaxFloors = 127;
// Categories of the atrium (a hollow) and of the walkway around it.
constexpr const char* kAtriumCategory = "901";
constexpr const char* kWalkwayCategory = "902";
constexpr int kMaxShopsPerFloor = 100000;

// Whether the options can be generated; otherwise *error says which is wrong.
bool checkOptions(const SyntheticOptions& options, std::string* error);

// The building for these options (which must pass checkOptions).
imbwriter::BuildingRecord generateBuilding(const SyntheticOptions& options);

}  // namespace imbgen
