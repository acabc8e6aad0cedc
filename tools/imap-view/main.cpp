// imap-view: opens a building blob in a window and drives the engine the way
// the phone app does, so people who author building data and styles see
// them as a user will. ViewerOptions.cpp has the command line.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "HostFonts.h"
#include "IconPainter.h"
#include "LabelTextRenderer.h"
#include "MapSession.h"
#include "MapViewer.h"
#include "ToolFiles.h"
#include "ViewerOptions.h"
#include "ViewerWindow.h"

namespace {

enum ExitCode {
  kExitOk = 0,
  kExitFailed = 1,  // the blob, the styles, the fonts or the window
  kExitUsage = 2,
  kExitIo = 3,
};

int fail(int code, const std::string& message) {
  fprintf(stderr, "imap-view: %s\n", message.c_str());
  return code;
}

bool isFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string floorList(const std::vector<int>& floors) {
  std::string text;
  for (int f : floors) text += (text.empty() ? "" : ",") + std::to_string(f);
  return text;
}

bool contains(const std::vector<int>& floors, int floor) {
  for (int f : floors) {
    if (f == floor) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  imapview::ViewerOptions options;
  std::string error;
  if (!options.parse(argc, argv, &error)) {
    fprintf(stderr, "imap-view: %s\n\n%s", error.c_str(), imapview::ViewerOptions::usage());
    return kExitUsage;
  }
  if (options.help) {
    fputs(imapview::ViewerOptions::usage(), stdout);
    return kExitOk;
  }
  if (options.typeMap.empty()) {
    options.typeMap = IMAP_VIEW_SAMPLE_DIR "/typemap.txt";
    options.styleTable = IMAP_VIEW_SAMPLE_DIR "/style.json";
  }
  if (!isFolder(options.screenshotDir)) {
    return fail(kExitUsage, "--screenshot-dir " + options.screenshotDir + " is not a folder");
  }

  // Every file is read once before a window opens, so an unreadable one
  // fails at once with exit 3; the reader prints "imap-view: cannot read
  // PATH: <reason>" (or a read error) itself. The styles are read again by
  // every reload.
  imtool::ToolFiles files("imap-view");
  std::vector<unsigned char> blob;
  std::string styleText;
  if (!files.read(options.blob, blob)) return kExitIo;
  if (!files.read(options.typeMap, styleText) || !files.read(options.styleTable, styleText)) {
    return kExitIo;
  }
  imapview::MapSession session;
  if (!session.openBlob(blob, &error)) return fail(kExitFailed, options.blob + ": " + error);
  std::vector<int> floors = session.floors();
  int floor = options.floorGiven ? options.floor : session.defaultFloor();
  if (options.floorGiven && !contains(floors, floor)) {
    return fail(kExitFailed, "floor " + std::to_string(floor) + " is not in building " +
                                 session.buildingId() + " (floors " + floorList(floors) + ")");
  }

  imapview::HostFonts fonts;
  if (!fonts.open()) return fail(kExitFailed, fonts.error());
  imapview::IconPainter painter(fonts);
  imapview::IconAtlas icons = painter.sampleAtlas();
  imapview::LabelTextRenderer texts(fonts);

  imapview::ViewerWindow window;
  if (!window.open("imap-view", options.width, options.height, &error)) {
    return fail(kExitFailed, error);
  }
  imapview::MapViewer viewer(options, session, texts, window, icons);
  if (!viewer.loadStyles(&error)) return fail(kExitFailed, error);
  int width = 0;
  int height = 0;
  window.drawableSize(&width, &height);
  session.surfaceChanged(width, height);
  if (session.loadBuilding(floor) != 0) {
    return fail(kExitFailed, "building " + session.buildingId() + " floor " +
                                 std::to_string(floor) + " does not load");
  }
  session.loadFloorTexts(texts);
  session.setupSearch();
  printf("ready building=%s floor=%d floors=%s size=%dx%d labels=%zu name=%s\n",
         session.buildingId().c_str(), session.currentFloor(), floorList(floors).c_str(), width,
         height, texts.texts().size(), session.buildingName().c_str());
  fflush(stdout);
  viewer.run();
  return kExitOk;
}
