/*
 * Turns a building record into indented JSON text. The class holds a reference to the record and
 * the origin in whole millionths of a degree, builds a cJSON tree top down from building through
 * floors to shops, facilities and points, and hands the tree to its caller. Points are stored as
 * offsets, so each one is added to the origin in integers before it becomes text. The free
 * function at the end owns the tree, prints it and releases both tree and print buffer.
 */
#include "BuildingJsonWriter.h"

#include <cJSON.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace imdf {

namespace {

// Millionths of a degree as decimal text ("-3.000250"): written raw so that no
// binary rounding stands between the records and the text.
std::string microDegrees(long long micro) {
  // The sign is kept apart because the division alone would lose it: -500000 has a whole part of
  // 0, yet must come out as "-0.500000".
  const bool negative = micro < 0;
  const unsigned long long magnitude =
      negative ? static_cast<unsigned long long>(-micro) : static_cast<unsigned long long>(micro);
  char text[32];
  std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "", magnitude / 1000000ULL,
                magnitude % 1000000ULL);
  return text;
}

// Each helper returns a new node that nobody owns until its caller attaches it to a parent; from
// then on deleting the root frees it too.
class Writer {
 public:
  // Rounding, not truncation, recovers the intended integer when the product with 1e6 lands just
  // below it, as 52519999.999 for 52.52 would. The record must outlive this object.
  explicit Writer(const imbwriter::BuildingRecord& b)
      : mB(b),
        mOriginLon(std::llround(b.originLongitude * 1e6)),
        mOriginLat(std::llround(b.originLatitude * 1e6)) {}

  cJSON* building() {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "buildingId", mB.buildingId.c_str());
    cJSON_AddStringToObject(root, "sourceId", mB.sourceId.c_str());
    cJSON_AddStringToObject(root, "name", mB.name.c_str());
    cJSON_AddStringToObject(root, "altName", mB.altName.c_str());
    cJSON* origin = cJSON_AddObjectToObject(root, "origin");
    // A raw item is printed as it stands, without quotes, so the digits appear as a JSON number.
    // cJSON copies the text, so the temporary string may go.
    cJSON_AddItemToObject(origin, "lat", cJSON_CreateRaw(microDegrees(mOriginLat).c_str()));
    cJSON_AddItemToObject(origin, "lon", cJSON_CreateRaw(microDegrees(mOriginLon).c_str()));
    cJSON_AddNumberToObject(root, "defaultFloor", mB.defaultFloor);
    cJSON_AddNumberToObject(root, "dataVersion", mB.dataVersion);
    cJSON_AddNumberToObject(root, "formatVariant", mB.formatVariant);
    cJSON_AddItemToObject(root, "outline", ring(mB.outline));
    cJSON* floors = cJSON_AddArrayToObject(root, "floors");
    for (const imbwriter::FloorRecord& f : mB.floors) cJSON_AddItemToArray(floors, floor(f));
    return root;
  }

 private:
  // Longitude comes first, unlike in the named origin fields. With an origin longitude of 13405000
  // millionths and dx = -250 the first element is 13404750, written "13.404750".
  cJSON* point(const imbwriter::Point& p) {
    cJSON* a = cJSON_CreateArray();
    cJSON_AddItemToArray(a, cJSON_CreateRaw(microDegrees(mOriginLon + p.dx).c_str()));
    cJSON_AddItemToArray(a, cJSON_CreateRaw(microDegrees(mOriginLat + p.dy).c_str()));
    return a;
  }

  // Points keep their order and no closing point is added; an empty ring becomes an empty array.
  cJSON* ring(const imbwriter::Ring& r) {
    cJSON* a = cJSON_CreateArray();
    for (const imbwriter::Point& p : r) cJSON_AddItemToArray(a, point(p));
    return a;
  }

  cJSON* floor(const imbwriter::FloorRecord& f) {
    cJSON* o = cJSON_CreateObject();
    cJSON_AddNumberToObject(o, "number", f.number);
    cJSON_AddStringToObject(o, "name", f.name.c_str());
    cJSON_AddStringToObject(o, "shortName", f.shortName.c_str());
    cJSON_AddStringToObject(o, "floorId", f.floorId.c_str());
    cJSON* regions = cJSON_AddArrayToObject(o, "regions");
    for (const imbwriter::Ring& r : f.regions) cJSON_AddItemToArray(regions, ring(r));
    cJSON* shops = cJSON_AddArrayToObject(o, "shops");
    for (const imbwriter::ShopRecord& s : f.shops) {
      cJSON* shop = cJSON_CreateObject();
      cJSON_AddStringToObject(shop, "name", s.name.c_str());
      cJSON_AddStringToObject(shop, "sourceId", s.sourceId.c_str());
      // An empty cmsId or brandId leaves its key out altogether, while the other texts are written
      // even when empty.
      if (!s.cmsId.empty()) cJSON_AddStringToObject(shop, "cmsId", s.cmsId.c_str());
      if (!s.brandId.empty()) cJSON_AddStringToObject(shop, "brandId", s.brandId.c_str());
      cJSON_AddStringToObject(shop, "category", s.category.c_str());
      cJSON_AddStringToObject(shop, "typeCode", s.typeCode.c_str());
      cJSON_AddItemToObject(shop, "outline", ring(s.outline));
      cJSON_AddItemToArray(shops, shop);
    }
    cJSON_AddItemToObject(o, "pubs", facilities(f.pubs));
    cJSON_AddItemToObject(o, "cons", facilities(f.cons));
    return o;
  }

  cJSON* facilities(const std::vector<imbwriter::PubConRecord>& list) {
    cJSON* a = cJSON_CreateArray();
    for (const imbwriter::PubConRecord& r : list) {
      cJSON* o = cJSON_CreateObject();
      cJSON_AddStringToObject(o, "sourceId", r.sourceId.c_str());
      cJSON_AddStringToObject(o, "name", r.name.c_str());
      if (!r.cmsId.empty()) cJSON_AddStringToObject(o, "cmsId", r.cmsId.c_str());
      cJSON_AddStringToObject(o, "category", r.category.c_str());
      cJSON_AddStringToObject(o, "typeCode", r.typeCode.c_str());
      cJSON_AddItemToObject(o, "location", point(r.location));
      cJSON_AddItemToArray(a, o);
    }
    return a;
  }

  const imbwriter::BuildingRecord& mB;
  long long mOriginLon;
  long long mOriginLat;
};

}  // namespace

std::string buildingJson(const imbwriter::BuildingRecord& building) {
  // The temporary Writer is gone after this statement; the tree stays valid because cJSON copied
  // the strings it was given.
  std::unique_ptr<cJSON, void (*)(cJSON*)> root(Writer(building).building(), cJSON_Delete);
  // cJSON_Print returns a malloc buffer under cJSON's default allocator, hence std::free. A null
  // result, when printing fails, becomes an empty string.
  std::unique_ptr<char, void (*)(void*)> text(cJSON_Print(root.get()), std::free);
  return text ? std::string(text.get()) + "\n" : std::string();
}

}  // namespace imdf
