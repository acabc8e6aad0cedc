// The command line of imap-view.
#pragma once

#include <string>

namespace imapview {

struct ViewerOptions {
  std::string blob;
  std::string typeMap;     // empty: the sample type map
  std::string styleTable;  // empty: the sample style table
  bool floorGiven = false;
  int floor = 0;  // 0: the building's default floor
  int width = 1024;
  int height = 768;
  std::string screenshotDir = ".";
  bool help = false;

  // Reads argv. False with a reason in `error` on a bad command line.
  bool parse(int argc, char** argv, std::string* error);
  static const char* usage();
};

}  // namespace imapview
