// Short identifiers for IMDF features. IMDF identifies every feature by a
// UUID (36 characters); the records hold 24 bytes for shop and facility
// identifiers and 12 for the building's. Identifiers that fit are kept; the
// others become a prefix and a stable hash of the whole identifier, so the
// same venue imported twice gets the same identifiers, and different
// features never share one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace imdf {

// FNV-1a, 64 bits: small, fixed for ever (unlike std::hash) and good enough
// to spread UUIDs, whose parts may share long prefixes.
uint64_t stableHash64(const std::string& text);

// Whether an identifier can go into a record unchanged: printable ASCII
// without blanks, at most `width` bytes.
bool fitsAsIdentifier(const std::string& id, size_t width);

class IdentifierMap {
 public:
  struct Entry {
    std::string imdfId;
    std::string kind;  // "unit", "amenity", ...: for the id map file and messages
    std::string shortId;
  };

  // Registers an identifier before assign(); `prefix` starts its hashed form
  // ("S" for shops...) and `width` is its field's width (at least 18).
  // Registering the same identifier again does nothing.
  void add(const std::string& imdfId, const std::string& kind, const std::string& prefix,
           size_t width);

  // Gives every registered identifier its short form. Identifiers that fit
  // are taken first, in sorted order, then the hashed ones in sorted order of
  // their IMDF identifiers; a form already taken gets "-2", "-3", ... So the
  // result depends only on the set of identifiers, not on file order.
  void assign();

  // The short form after assign(); empty for an unknown identifier.
  std::string shortId(const std::string& imdfId) const;

  // Every entry in sorted order of its IMDF identifier.
  std::vector<Entry> entries() const;

 private:
  struct Pending {
    std::string kind;
    std::string prefix;
    size_t width;
  };
  std::map<std::string, Pending> mPending;
  std::map<std::string, Entry> mAssigned;
};

}  // namespace imdf
