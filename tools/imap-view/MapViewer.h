// The viewer's event loop: turns mouse and keys into the app's gestures and
// calls, draws frames on demand until the camera rests and every label has
// its text, and prints one line per action on standard output so a script
// driving the window can follow it.
#pragma once

#include <string>
#include <vector>

#include "IconPainter.h"
#include "LabelTextRenderer.h"
#include "MapSession.h"
#include "SearchPrompt.h"
#include "ViewerOptions.h"
#include "ViewerWindow.h"

union SDL_Event;

namespace imapview {

class MapViewer {
 public:
  MapViewer(const ViewerOptions& options, MapSession& session, LabelTextRenderer& texts,
            ViewerWindow& window, const IconAtlas& icons)
      : mOptions(options), mSession(session), mTexts(texts), mWindow(window), mIcons(icons) {}

  // Runs until q, Escape or the window is closed.
  void run();

  // Reads the style files and hands them to the engine; false with a reason.
  bool loadStyles(std::string* error);

 private:
  void handle(const SDL_Event& event);
  void handleKey(const SDL_Event& event);
  void handlePromptKey(const SDL_Event& event);
  void handleButton(const SDL_Event& event, bool down);
  void handleMotion(const SDL_Event& event);
  void handleWheel(const SDL_Event& event);
  void drawFrame();

  void goToFloor(int floor);
  void stepFloor(int direction);
  void tap(int x, int y);
  void runSearch(const std::string& words);
  void reloadStyles();
  void resize();
  void takeShot();
  void updateTitle();
  void changed() { mQuietFrames = 0; }

  const ViewerOptions& mOptions;
  MapSession& mSession;
  LabelTextRenderer& mTexts;
  ViewerWindow& mWindow;
  const IconAtlas& mIcons;
  SearchPrompt mPrompt;

  bool mRunning = true;
  int mQuietFrames = 0;  // frames in a row with the camera still and no text asked for
  bool mShotPending = false;
  int mShotFrames = 0;  // frames drawn while the screenshot waited
  int mShotCount = 0;
  bool mBasementKey = false;  // 'b' typed: the next digit is a basement floor

  // The drag in progress: which button, where it started, how far it went.
  int mDragButton = 0;
  int mDownX = 0;
  int mDownY = 0;
  bool mMoved = false;
  float mPanX = 0;
  float mPanY = 0;
  float mTurn = 0;
  float mTilt = 0;
};

}  // namespace imapview
