/*
 * Serialises a blob by appending to one growing byte vector. pack() writes the header word, the
 * floor list and then the objects back to back, with no object count. putObject() gives each
 * object its own length, which it can fill in only after the attributes are written.
 */
#include "ExtensionBlob.h"

#include <cstring>

namespace imext {

namespace {

// Shifting an unsigned copy gives the same bytes on any host: 258 becomes 00 00 01 02, and -1
// becomes FF FF FF FF.
void putInt(std::vector<uint8_t>& out, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

void putDouble(std::vector<uint8_t>& out, double v) {
  uint64_t u = 0;
  std::memcpy(&u, &v, sizeof u);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

// The text cut or NUL-padded to exactly width bytes.
void putPadded(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  // A text of exactly width bytes gets no terminating NUL.
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? text[i] : 0);
}

void putText(std::vector<uint8_t>& out, int32_t kind, const std::string& text) {
  putInt(out, kind);
  putInt(out, static_cast<int32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

void putObject(std::vector<uint8_t>& out, const ExtensionObject& o) {
  const size_t start = out.size();
  putInt(out, o.geometryKind);
  putInt(out, 0);  // object length, filled in below
  putInt(out, static_cast<int32_t>(o.points.size()));
  // All longitudes come first, then all latitudes; the anchors below are interleaved instead.
  for (const LonLat& p : o.points) putDouble(out, p.lon);
  for (const LonLat& p : o.points) putDouble(out, p.lat);
  putPadded(out, o.name, kNameWidth);
  putPadded(out, o.id, kObjectIdWidth);
  putInt(out, o.category);
  if (!o.anchors.empty()) {
    putInt(out, kAnchors);
    // Three doubles of 8 bytes per anchor, so two anchors give 48.
    putInt(out, static_cast<int32_t>(o.anchors.size() * 24));
    for (const Anchor& a : o.anchors) {
      putDouble(out, a.lon);
      putDouble(out, a.lat);
      putDouble(out, a.value);
    }
  }
  if (o.text) putText(out, kText, *o.text);
  if (o.symbolType) putText(out, kSymbolType, *o.symbolType);
  for (int32_t kind : o.bareAttributes) putInt(out, kind);
  // The length counts from the geometry kind word, so it includes that word and itself. One point
  // without attributes gives 12 + 16 + 64 + 24 + 4 = 120.
  std::vector<uint8_t> length;
  putInt(length, static_cast<int32_t>(out.size() - start));
  std::memcpy(&out[start + 4], length.data(), 4);
}

}  // namespace

std::vector<uint8_t> pack(const ExtensionBlob& blob, std::vector<size_t>* objectOffsets) {
  std::vector<uint8_t> out;
  putInt(out, blob.header);
  if (blob.hasFloorList) {
    putInt(out, kFloorList);
    putInt(out, static_cast<int32_t>(blob.floors.size() * 4));
    for (int32_t f : blob.floors) putInt(out, f);
  } else {
    // Without a floor list a single 0 word is written; an empty list still gets its kind and a
    // length of 0.
    putInt(out, 0);
  }
  if (objectOffsets != nullptr) objectOffsets->clear();
  for (const ExtensionObject& o : blob.objects) {
    if (objectOffsets != nullptr) objectOffsets->push_back(out.size());
    putObject(out, o);
  }
  return out;
}

}  // namespace imext
