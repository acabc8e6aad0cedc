/*
 * Runs the window's event loop, turning SDL input into MapSession calls and drawing only while the
 * picture may still change. handle sorts the events, and operations that alter the view end in
 * changed(), which sets the count of quiet frames back to zero. drawFrame raises that count while
 * no text is requested and the camera rests; at kQuietFrames run stops drawing and waits, unless a
 * screenshot is pending. After a floor is loaded or rebuilt, loadFloorTexts has to follow before
 * the next frame, so that the label renderer holds that floor's names.
 */
#include "MapViewer.h"

#include <SDL.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "ToolFiles.h"

namespace imapview {

namespace {

// A label needs a frame to be placed and the next one to show its text;
// three quiet frames in a row mean nothing is left to change.
constexpr int kQuietFrames = 3;
// A screenshot is taken anyway after this many frames.
constexpr int kShotFrameLimit = 400;
// A press that moves less than this is a click.
constexpr int kClickSlop = 4;
// Steps multiply: two notches give 1.5625, and as many notches back return to the scale before.
constexpr float kWheelStep = 1.25f;
// Dragging 100 pixels sideways turns the map by 1 radian, about 57 degrees; 100 pixels up or down
// tilt it by 0.5.
constexpr float kTurnPerPixel = 0.01f;  // radians
constexpr float kTiltPerPixel = 0.005f;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The flush matters when standard output is a pipe: it is then buffered in blocks, and a script
// waiting for a line would not see it in time. The format attribute lets the compiler check the
// arguments as for printf.
void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprintf(format, args);
  va_end(args);
  printf("\n");
  fflush(stdout);
}

// Prints the reason ("imap-view: cannot read PATH: ...") to standard error;
// a folder or a read error fails like a missing file.
bool readFile(const std::string& path, std::string* text) {
  return imtool::ToolFiles("imap-view").read(path, *text);
}

}  // namespace

// Both files are read before the engine is touched, so an unreadable one leaves the current style
// in place. Each false return sets the reason.
bool MapViewer::loadStyles(std::string* error) {
  std::string typeMap;
  std::string styles;
  if (!readFile(mOptions.typeMap, &typeMap)) {
    *error = "cannot read " + mOptions.typeMap;
    return false;
  }
  if (!readFile(mOptions.styleTable, &styles)) {
    *error = "cannot read " + mOptions.styleTable;
    return false;
  }
  if (!mSession.loadStyle(typeMap, styles)) {
    *error = "the engine refuses " + mOptions.typeMap + " with " + mOptions.styleTable;
    return false;
  }
  // A new table knows no icons until the atlas is handed over again.
  mSession.setIcons(mIcons);
  return true;
}

void MapViewer::run() {
  updateTitle();
  // SDL can start with text input switched on; until the prompt opens, typed characters are wanted
  // as key events only.
  SDL_StopTextInput();
  while (mRunning) {
    SDL_Event event;
    bool idle = mQuietFrames >= kQuietFrames && !mShotPending;
    // At rest the loop sleeps for up to 500 ms instead of spinning, and a timeout simply goes
    // round again. The queue is then emptied before one frame is drawn, so a burst of mouse
    // motions costs a single redraw.
    if (idle && SDL_WaitEventTimeout(&event, 500)) handle(event);
    while (mRunning && SDL_PollEvent(&event)) handle(event);
    if (!mRunning) break;
    // The count is read again here because the events just handled may have reset it.
    if (mQuietFrames < kQuietFrames || mShotPending) drawFrame();
  }
  say("quit");
}

void MapViewer::drawFrame() {
  int requests = mSession.drawFrame(mTexts);
  bool still = requests == 0 && !mSession.animating();
  // A frame asking for two texts sets the count to 0; three quiet frames then take it to 1, 2 and
  // 3, and drawing stops.
  mQuietFrames = still ? mQuietFrames + 1 : 0;
  if (mShotPending) {
    mShotFrames++;
    // The frame limit ends the wait on a map that never settles; takeShot then prints settled=no.
    // The shot comes before the swap, since OpenGL leaves the back buffer undefined afterwards.
    if (mQuietFrames >= kQuietFrames || mShotFrames >= kShotFrameLimit) takeShot();
  }
  mWindow.swap();
}

void MapViewer::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      mRunning = false;
      break;
    case SDL_WINDOWEVENT:
      // A new size needs the floor rebuilt; an exposed window only needs fresh frames.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resize();
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) changed();
      break;
    case SDL_KEYDOWN:
      // With the prompt open, keys such as q or 2 are part of the search words and must not quit
      // or change the floor.
      if (mPrompt.isOpen()) {
        handlePromptKey(event);
      } else {
        handleKey(event);
      }
      break;
    case SDL_TEXTINPUT:
      if (mPrompt.isOpen()) {
        mPrompt.append(event.text.text);
        updateTitle();
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
      handleButton(event, true);
      break;
    case SDL_MOUSEBUTTONUP:
      handleButton(event, false);
      break;
    case SDL_MOUSEMOTION:
      handleMotion(event);
      break;
    case SDL_MOUSEWHEEL:
      handleWheel(event);
      break;
    default:
      break;
  }
}

void MapViewer::handleKey(const SDL_Event& event) {
  SDL_Keycode key = event.key.keysym.sym;
  // The flag is taken and cleared on each key, so b counts for the very next key only: b then 2
  // asks for floor -2, while b, x, 2 asks for floor 2.
  bool basement = mBasementKey;
  mBasementKey = false;
  if (key >= SDLK_1 && key <= SDLK_9) {
    int n = static_cast<int>(key - SDLK_0);
    goToFloor(basement ? -n : n);
    return;
  }
  switch (key) {
    case SDLK_q:
    case SDLK_ESCAPE:
      mRunning = false;
      break;
    case SDLK_PAGEUP:
      stepFloor(1);
      break;
    case SDLK_PAGEDOWN:
      stepFloor(-1);
      break;
    case SDLK_b:
      mBasementKey = true;
      break;
    case SDLK_HOME:
      mSession.resetView();
      say("view reset");
      changed();
      break;
    case SDLK_r:
      reloadStyles();
      break;
    case SDLK_s:
      // This only files the request; drawFrame takes the picture. The quiet count is kept, so a
      // resting map is shot on the next frame. Pressing s again while waiting restarts the frame
      // limit.
      mShotPending = true;
      mShotFrames = 0;
      break;
    case SDLK_c:
      mSession.clearSelection();
      mSession.clearSearch();
      say("cleared");
      changed();
      break;
    case SDLK_SLASH:
    case SDLK_KP_DIVIDE:
      mPrompt.open();
      SDL_StartTextInput();
      updateTitle();
      say("search prompt");
      break;
    default:
      break;
  }
}

// Only Enter, Escape and Backspace act here; characters arrive separately as SDL_TEXTINPUT.
void MapViewer::handlePromptKey(const SDL_Event& event) {
  SDL_Keycode key = event.key.keysym.sym;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
    std::string words = mPrompt.text();
    mPrompt.close();
    SDL_StopTextInput();
    runSearch(words);
  } else if (key == SDLK_ESCAPE) {
    mPrompt.close();
    SDL_StopTextInput();
    say("search cancelled");
  } else if (key == SDLK_BACKSPACE) {
    mPrompt.erase();
  }
  updateTitle();
}

void MapViewer::handleButton(const SDL_Event& event, bool down) {
  int button = event.button.button;
  if (button != SDL_BUTTON_LEFT && button != SDL_BUTTON_RIGHT) return;
  if (down) {
    // One drag at a time: 0 means none, and a second button is ignored on press and, through the
    // comparison below, on release.
    if (mDragButton != 0) return;
    mDragButton = button;
    mDownX = event.button.x;
    mDownY = event.button.y;
    mMoved = false;
    mPanX = mPanY = mTurn = mTilt = 0;
    return;
  }
  if (button != mDragButton) return;
  mDragButton = 0;
  // A press that stayed within the slop is a click: left taps the map, right does nothing and
  // prints nothing.
  if (!mMoved) {
    if (button == SDL_BUTTON_LEFT) tap(event.button.x, event.button.y);
    return;
  }
  if (button == SDL_BUTTON_LEFT) {
    say("pan dx=%.0f dy=%.0f", mPanX, mPanY);
  } else {
    say("turn angle=%.3f tilt=%.3f rotation=%.3f incline=%.3f", mTurn, mTilt, mSession.rotation(),
        mSession.incline());
  }
}

void MapViewer::handleMotion(const SDL_Event& event) {
  if (mDragButton == 0) return;
  int x = event.motion.x;
  int y = event.motion.y;
  // Once mMoved is set the slop no longer applies, so a drag may return to its start. For a press
  // at x=100, a motion to 103 is held back and one to 106 gives dx=6; later motions add their own
  // relative step.
  if (!mMoved && std::abs(x - mDownX) < kClickSlop && std::abs(y - mDownY) < kClickSlop) return;
  // The first motion past the slop carries the whole way from the press.
  float dx = mMoved ? static_cast<float>(event.motion.xrel) : static_cast<float>(x - mDownX);
  float dy = mMoved ? static_cast<float>(event.motion.yrel) : static_cast<float>(y - mDownY);
  mMoved = true;
  int w = 0;
  int h = 0;
  mWindow.drawableSize(&w, &h);
  if (mDragButton == SDL_BUTTON_LEFT) {
    // The engine takes y upwards; the screen counts it downwards.
    mSession.pan(dx, -dy);
    // The printed sums keep the screen's direction: dragging up by 10 pans by +10 but reports
    // dy=-10.
    mPanX += dx;
    mPanY += dy;
  } else {
    // Sideways turns about the window centre; upwards tilts the far side away.
    if (dx != 0) mSession.rotate(w / 2.0f, h / 2.0f, dx * kTurnPerPixel);
    if (dy != 0) mSession.tilt(w / 2.0f, h / 2.0f, dy * kTiltPerPixel);
    mTurn += dx * kTurnPerPixel;
    mTilt += dy * kTiltPerPixel;
  }
  changed();
}

void MapViewer::handleWheel(const SDL_Event& event) {
  int steps = event.wheel.y;
  // With flipped ("natural") scrolling SDL reports the opposite sign, which is undone here. Purely
  // sideways scrolling has y 0 and ends below.
  if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  if (steps == 0) return;
  int x = 0;
  int y = 0;
  // The pointer's position is fetched so that the zoom is about the spot under it.
  SDL_GetMouseState(&x, &y);
  float factor = std::pow(kWheelStep, static_cast<float>(steps));
  mSession.zoom(static_cast<float>(x), static_cast<float>(y), factor);
  say("zoom factor=%.3f at=%d,%d scale=%.3f", factor, x, y, mSession.scale());
  changed();
}

void MapViewer::goToFloor(int floor) {
  // The data manager falls back to the default floor for a number it does
  // not know; an author asking for a floor wants to hear that it is missing.
  std::vector<int> floors = mSession.floors();
  bool known = false;
  for (int f : floors) known = known || f == floor;
  // The test stops at an unknown number, so switchFloor is not called for it and the shown floor
  // stays.
  if (!known || mSession.switchFloor(floor) != 0) {
    say("floor %d not in building", floor);
    return;
  }
  mSession.loadFloorTexts(mTexts);
  say("floor %d labels=%zu", mSession.currentFloor(), mTexts.texts().size());
  updateTitle();
  changed();
}

// Steps go by position in the list, not by number: with floors -1, 1, 2, one step up from -1 leads
// to 1. The index is signed so that stepping below the first entry gives -1 instead of wrapping
// round. If the current floor is not listed, nothing happens.
void MapViewer::stepFloor(int direction) {
  std::vector<int> floors = mSession.floors();
  int current = mSession.currentFloor();
  for (size_t i = 0; i < floors.size(); i++) {
    if (floors[i] != current) continue;
    long next = static_cast<long>(i) + direction;
    if (next < 0 || next >= static_cast<long>(floors.size())) {
      say("floor %d is the %s floor", current, direction > 0 ? "top" : "lowest");
      return;
    }
    goToFloor(floors[next]);
    return;
  }
}

void MapViewer::tap(int x, int y) {
  MapHit hit = mSession.tap(static_cast<float>(x), static_cast<float>(y));
  if (!hit.found) {
    say("hit none at=%d,%d", x, y);
  } else {
    say("hit id=%s type=%d category=%d floor=%d at=%d,%d name=%s", hit.id.c_str(), hit.type,
        hit.category, hit.floor, x, y, hit.name.c_str());
  }
  changed();
}

void MapViewer::runSearch(const std::string& words) {
  std::vector<MapSearchHit> hits = mSession.search(words);
  int here = 0;
  // Hits come from the whole building; this counts those on the floor now shown.
  for (const MapSearchHit& hit : hits) here += hit.floor == mSession.currentFloor() ? 1 : 0;
  say("search \"%s\" results=%zu on-floor=%d", words.c_str(), hits.size(), here);
  for (const MapSearchHit& hit : hits) {
    say("result id=%s floor=%d type=%s category=%s name=%s", hit.id.c_str(), hit.floor,
        hit.type.c_str(), hit.category.c_str(), hit.name.c_str());
  }
  changed();
}

// A style author's edit shows at once: the new table, the icons written
// into it, and the floor rebuilt as after a surface change.
void MapViewer::reloadStyles() {
  std::string error;
  if (!loadStyles(&error)) {
    say("styles not reloaded: %s", error.c_str());
    return;
  }
  int w = 0;
  int h = 0;
  mWindow.drawableSize(&w, &h);
  mSession.surfaceChanged(w, h);
  mSession.loadFloorTexts(mTexts);
  say("styles reloaded labels=%zu", mTexts.texts().size());
  changed();
}

void MapViewer::resize() {
  int w = 0;
  int h = 0;
  mWindow.drawableSize(&w, &h);
  mSession.surfaceChanged(w, h);
  mSession.loadFloorTexts(mTexts);
  say("size %dx%d", w, h);
  changed();
}

void MapViewer::takeShot() {
  // Cleared before writing, so a failed write is reported once and not retried each frame. The
  // failed shot still uses up its number.
  mShotPending = false;
  char name[64];
  snprintf(name, sizeof name, "imap-view-%03d.png", ++mShotCount);
  std::string path = mOptions.screenshotDir + "/" + name;
  std::string error;
  if (!mWindow.writeScreenshot(path, &error)) {
    say("screenshot failed: %s", error.c_str());
    return;
  }
  say("screenshot %s floor=%d settled=%s", path.c_str(), mSession.currentFloor(),
      mQuietFrames >= kQuietFrames ? "yes" : "no");
}

void MapViewer::updateTitle() {
  std::string title = "imap-view: " + mSession.buildingName() + ", floor " +
                      std::to_string(mSession.currentFloor());
  // The underscore stands in for a text cursor.
  if (mPrompt.isOpen()) title += "   search: " + mPrompt.text() + "_";
  mWindow.setTitle(title);
}

}  // namespace imapview
