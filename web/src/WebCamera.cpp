// The camera's easing for the page. Every camera change (a pan, a zoom, a
// fit) moves the view a step of the way to its target per frame, which
// makes gestures and "reset view" glide; the page's first view of a
// building is meant to be there at once, with its labels, so the page sets
// the step to 1 for that one frame.
#include <emscripten/bind.h>

#include "WebEngine.h"

namespace {

// The part of the way to the target the view moves per frame: 1 arrives at
// once; the engine keeps it within its limits (0.01 to 1) and starts at 0.2.
void setAnimationStep(float step) { webRenderEngine()->setAnimationStep(step); }

}  // namespace

EMSCRIPTEN_BINDINGS(indoormap_camera) {
  emscripten::function("setAnimationStep", &setAnimationStep);
}
