// A locked list of features that the data side hands to the renderer: custom
// shapes, route parts and extension objects of the current floor. The data
// side takes the lock while it rebuilds the list and sets `changed`; the
// renderer takes it while it reads the list and clears `changed` once it has
// rebuilt its buffers. The features are owned elsewhere.
#pragma once

#include "IMArray.h"
#include "IMLock.h"

namespace IndoorMap {

class IMFeature;

class customVector {
 public:
  customVector();
  // Releases the list storage and the lock, never the features.
  ~customVector();
  customVector(const customVector&) = delete;
  customVector& operator=(const customVector&) = delete;

  tessaryn_indoor::vector<IMFeature*> mFeatures;  // not owned
  IMLock mLock;                                   // guards mFeatures
  unsigned char changed;      // 1: the list changed since the renderer last read it
  unsigned char drawEnabled;  // 0: the renderer skips the list
};

// The rendering side's name for the same list.
typedef customVector RECustomVector;

}  // namespace IndoorMap
