/*
 * Gives long identifiers short, unique replacements in two phases: identifiers are first collected
 * as pending, then all turned into final entries at once, after which they can be looked up. Both
 * maps are sorted by the original identifier, which makes the result independent of the order of
 * registration.
 */
#include "IdentifierMap.h"

#include <cstdio>
#include <set>

namespace imdf {

namespace {

std::string hexHash(const std::string& id, size_t digits) {
  // Sixteen hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(stableHash64(id)));
  return std::string(text, digits < 16 ? digits : 16);
}

}  // namespace

uint64_t stableHash64(const std::string& text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool fitsAsIdentifier(const std::string& id, size_t width) {
  if (id.empty() || id.size() > width) return false;
  for (unsigned char c : id) {
    // Drops control characters, the blank, DEL and every byte of a multi-byte UTF-8 character.
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

void IdentifierMap::add(const std::string& imdfId, const std::string& kind,
                        const std::string& prefix, size_t width) {
  if (mPending.count(imdfId) != 0 || mAssigned.count(imdfId) != 0) return;
  mPending[imdfId] = Pending{kind, prefix, width};
}

void IdentifierMap::assign() {
  std::set<std::string> taken;
  // Forms from an earlier assign() stay reserved, so later additions cannot reuse them.
  for (const auto& assigned : mAssigned) taken.insert(assigned.second.shortId);
  auto give = [&](const std::string& imdfId, const Pending& p, std::string candidate) {
    const std::string base = candidate;
    for (int n = 2; taken.count(candidate) != 0; ++n) {
      const std::string suffix = "-" + std::to_string(n);
      // The base is cut to make room for the suffix: with width 24 and "-2", its first 22 bytes
      // remain.
      candidate = base.substr(0, p.width - suffix.size()) + suffix;
    }
    taken.insert(candidate);
    mAssigned[imdfId] = Entry{imdfId, p.kind, candidate};
  };
  // Kept identifiers first, so that a hashed form can never push one aside.
  for (const auto& pending : mPending) {
    if (fitsAsIdentifier(pending.first, pending.second.width)) {
      give(pending.first, pending.second, pending.first);
    }
  }
  for (const auto& pending : mPending) {
    if (!fitsAsIdentifier(pending.first, pending.second.width)) {
      const Pending& p = pending.second;
      // One byte goes to the dash. Width 18 with a one-letter prefix leaves 16, the whole hash; a
      // narrower field gets only its leading digits.
      const size_t room = p.width > p.prefix.size() + 1 ? p.width - p.prefix.size() - 1 : 1;
      give(pending.first, p, p.prefix + "-" + hexHash(pending.first, room));
    }
  }
  mPending.clear();
}

std::string IdentifierMap::shortId(const std::string& imdfId) const {
  auto it = mAssigned.find(imdfId);
  return it == mAssigned.end() ? std::string() : it->second.shortId;
}

std::vector<IdentifierMap::Entry> IdentifierMap::entries() const {
  std::vector<Entry> out;
  for (const auto& assigned : mAssigned) out.push_back(assigned.second);
  return out;
}

}  // namespace imdf
