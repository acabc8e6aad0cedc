/*
 * Turns the command line into the fields of ViewerOptions, in one pass from left to right. An
 * option that takes values moves the index past them, so they are never read as options or as the
 * blob. The first bad argument ends the pass with a reason in `error`, and the fields set before
 * it keep their new values.
 */
#include "ViewerOptions.h"

#include <cstdlib>
#include <cstring>

namespace imapview {

namespace {

bool readInt(const char* text, int* value) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  // The end checks reject empty text and trailing characters such as "12a". strtol clamps a number
  // too large for long, so the range check catches that too, and the cast to int cannot lose
  // digits.
  if (end == text || *end != '\0' || v < -1000000 || v > 1000000) return false;
  *value = static_cast<int>(v);
  return true;
}

bool readSize(const char* text, int* width, int* height) {
  // The split is at the first 'x': "800x600x2" leaves "600x2" for the height, which readInt
  // refuses.
  const char* x = strchr(text, 'x');
  if (x == nullptr) return false;
  std::string w(text, x - text);
  return readInt(w.c_str(), width) && readInt(x + 1, height) && *width >= 64 && *height >= 64 &&
         *width <= 8192 && *height <= 8192;
}

}  // namespace

const char* ViewerOptions::usage() {
  return "usage: imap-view [options] BLOB\n"
         "\n"
         "Opens a window that shows the building in BLOB (a building blob as imb-pack\n"
         "or imdf2imb write it: service response or bare payload) through the same\n"
         "engine calls the phone app makes, with label texts and icons rendered as the\n"
         "app renders them.\n"
         "\n"
         "options:\n"
         "  --style TYPEMAP STYLE  type map and style table (CSV or JSON) to draw with;\n"
         "                         default: the sample's data/sample/typemap.txt and\n"
         "                         style.json\n"
         "  --floor N              floor to open (default: the building's default floor)\n"
         "  --size WxH             window size in pixels (default 1024x768)\n"
         "  --screenshot-dir DIR   where 's' writes screenshots (default: .)\n"
         "  --help                 this text\n"
         "\n"
         "mouse: drag pans, wheel zooms about the cursor, right-drag turns (left and\n"
         "right) and tilts (up and down), a click selects and prints what it hit.\n"
         "keys: PageUp/PageDown floor up/down, 1-9 floor N, B then 1-9 basement N,\n"
         "Home reset the view, r reload the styles from disk, / search (type, Enter;\n"
         "Esc cancels), c clear selection and search marks, s screenshot, q or Esc quit.\n"
         "\n"
         "Every action prints one line on standard output (ready, pan, zoom, turn,\n"
         "hit, floor, search, result, styles, screenshot, quit), so scripts can follow.\n"
         "exit codes: 0 quit, 1 the blob, styles, fonts or window failed, 2 bad command\n"
         "line, 3 a file could not be read.\n";
}

bool ViewerOptions::parse(int argc, char** argv, std::string* error) {
  for (int i = 1; i < argc; i++) {
    std::string arg = argv[i];
    bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a later bad option still fails; help only lifts the need
      // for a BLOB.
      help = true;
    } else if (arg == "--style") {
      if (i + 2 >= argc) {
        *error = "--style needs two files: TYPEMAP STYLE";
        return false;
      }
      // Both paths are set together because main tests only typeMap before it fills in the sample
      // pair.
      typeMap = argv[++i];
      styleTable = argv[++i];
    } else if (arg == "--floor") {
      if (!hasValue || !readInt(argv[i + 1], &floor)) {
        *error = "--floor needs a floor number";
        return false;
      }
      // Tells an explicit "--floor 0" from no option at all; main checks a given floor against the
      // building's list.
      floorGiven = true;
      i++;
    } else if (arg == "--size") {
      if (!hasValue || !readSize(argv[i + 1], &width, &height)) {
        *error = "--size needs WIDTHxHEIGHT, each 64 to 8192";
        return false;
      }
      i++;
    } else if (arg == "--screenshot-dir") {
      if (!hasValue) {
        *error = "--screenshot-dir needs a folder";
        return false;
      }
      screenshotDir = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      *error = "unknown option " + arg;
      return false;
    } else if (blob.empty()) {
      blob = arg;
    } else {
      *error = "more than one BLOB given (" + blob + ", " + arg + ")";
      return false;
    }
  }
  if (!help && blob.empty()) {
    *error = "no BLOB given";
    return false;
  }
  return true;
}

}  // namespace imapview
