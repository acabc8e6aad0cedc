/*
 * Sets the list's starting flags and empties it on destruction.
 */
#include "customVector.h"

namespace IndoorMap {

// Starts as unchanged because an empty list has nothing to rebuild.
customVector::customVector() : mLock(false), changed(0), drawEnabled(1) {}

customVector::~customVector() { mFeatures.clear(); }

}  // namespace IndoorMap
