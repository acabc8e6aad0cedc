// The extension blob in memory and its writer: the big-endian byte form the
// engine's setExtensionData reads (docs/extension-blob.md). Used by imext-pack
// and by the tests, which build blobs from these records instead of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace imext {

enum GeometryKind : int32_t { kLine = 1, kPolygon = 2, kPoint = 3 };
enum AttributeKind : int32_t { kAnchors = 4, kText = 5, kFloorList = 6, kSymbolType = 7 };

// Field widths of an object record.
const size_t kNameWidth = 64;      // NUL-padded
const size_t kObjectIdWidth = 24;  // NUL-padded

struct LonLat {
  double lon = 0;
  double lat = 0;
};

// A point along a road where its text is shown, with the road's direction
// there in degrees.
struct Anchor {
  double lon = 0;
  double lat = 0;
  double value = 0;
};

struct ExtensionObject {
  int32_t geometryKind = kPoint;
  std::vector<LonLat> points;
  std::string name;  // at most kNameWidth bytes
  std::string id;    // at most kObjectIdWidth bytes
  int32_t category = 0;
  std::vector<Anchor> anchors;      // written as one attribute when not empty
  std::optional<std::string> text;  // detail text
  std::optional<std::string> symbolType;
  // Attribute kinds written as their kind word alone, after the others (the
  // reader skips kinds it does not know).
  std::vector<int32_t> bareAttributes;
};

struct ExtensionBlob {
  int32_t header = 0;        // first word, not interpreted by the engine
  bool hasFloorList = true;  // false: a list kind of 0 (no floors)
  std::vector<int32_t> floors;
  std::vector<ExtensionObject> objects;
};

// The blob's bytes. objectOffsets, when given, receives the offset of each
// object's first byte (for tests that damage a particular object).
std::vector<uint8_t> pack(const ExtensionBlob& blob, std::vector<size_t>* objectOffsets = nullptr);

}  // namespace imext
