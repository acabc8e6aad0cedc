// imroute: plans the walking route between two places of a building blob
// and prints it as route-planning JSON, followed by its length and time.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "BlobKind.h"
#include "IMWayfinder.h"
#include "ToolArguments.h"
#include "ToolFiles.h"
#include "indoorparser.h"

namespace {

// Loads a building blob, builds a walking graph from it and plans one route between two places.
// main checks the kind of the bytes, sets the key, decodes the payload, builds the planner and
// queries it, and each step needs the one before. The route's JSON and its measures go to standard
// output; reasons for failure and the timings go to standard error, so a caller can read the first
// line as JSON.
const char kToolName[] = "imroute";
const imtool::ToolArguments kArguments(kToolName);
const imtool::ToolFiles kFiles(kToolName);

using imtool::ToolArguments;
constexpr int kExitOk = ToolArguments::kExitOk;
constexpr int kExitNoRoute = 1;  // the places are unknown or no route joins them
constexpr int kExitBadInput = ToolArguments::kExitIo;  // the blob could not be read or decoded

const char kUsage[] =
    "usage: imroute [options] BLOB FROM TO\n"
    "\n"
    "Plans the shortest walking route from FROM to TO through the building in\n"
    "BLOB (service response or bare payload, - for standard input) and prints\n"
    "the route-planning JSON that jniSetRouteData takes on the first line, then\n"
    "the route's length and estimated time, one floor per line after them.\n"
    "A place is a shop's or facility's identifier (CBM-S0075) or a point\n"
    "LON,LAT,FLOOR in degrees with a floor number (113.9366,22.5312,1).\n"
    "\n"
    "options:\n"
    "  --step-free       lifts only: no escalators, no stairs\n"
    "  --avoid LIST      never use facilities of these categories (703,702)\n"
    "  --key 0xHEX       unscramble with this 64-bit key\n"
    "  -h, --help        print this help\n"
    "\n"
    "exit status:\n"
    "  0  a route was printed\n"
    "  1  no route: unknown place, point outside the building, no link between\n"
    "     the floors or no walkable way (the reason goes to standard error, the\n"
    "     JSON of status 1 to standard output)\n"
    "  2  bad command line\n"
    "  3  the blob could not be read or decoded\n";

struct Options {
  std::string input, from, to;
  IMData::IMRouteOptions route;
  bool haveKey = false;
  uint64_t key = 0;
};

// Splits a comma-separated list and appends to out, so a repeated --avoid adds to the earlier
// categories. When it returns false, out may already hold the items before the bad one.
bool parseCategories(const std::string& text, std::vector<int>& out) {
  size_t start = 0;
  // The bound includes text.size() so that a trailing comma is noticed: "703," leaves start at 4,
  // the item there is empty and the list is refused. "703,702" ends with start at 8, past its size
  // of 7.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    // Nine digits at most keep std::stoi from overflowing, since 999999999 fits an int. The digit
    // test also rules out signs and spaces.
    if (item.empty() || item.size() > 9 ||
        item.find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
    out.push_back(std::stoi(item));
    start = comma + 1;
  }
  return !out.empty();
}

// A negative longitude is a place, not an option.
bool isPlace(const std::string& arg) {
  // Matches "-0.12,51.5,0" and "-.12,51.5,0". A lone - is too short to match, so it can still mean
  // standard input.
  return arg.size() > 1 && arg[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(arg[1])) || arg[1] == '.');
}

int parseArguments(int argc, char** argv, Options& options) {
  std::vector<std::string> positional;
  const int walked = kArguments.walk(
      argc, argv, kUsage,
      [&](const std::string& arg, int& i) {
        // Tested before the options, as such a place would otherwise end up as an unknown one. It
        // goes into the same vector as the other positional arguments and counts towards the three
        // expected.
        if (isPlace(arg)) {
          positional.push_back(arg);
        } else if (arg == "--step-free") {
          options.route.stepFree = true;
        } else if (arg == "--avoid") {
          if (i + 1 >= argc || !parseCategories(argv[i + 1], options.route.avoidCategories)) {
            return kArguments.usageError("--avoid needs category numbers such as 703,702");
          }
          // Steps over the list only after it has been accepted; the parsing above looked ahead
          // with i + 1.
          ++i;
        } else if (arg == "--key") {
          const int bad = kArguments.keyOption(argc, argv, i, options.key);
          if (bad != ToolArguments::kTaken) return bad;
          options.haveKey = true;
        } else {
          return ToolArguments::kUnknown;
        }
        return ToolArguments::kTaken;
      },
      positional);
  if (walked != ToolArguments::kTaken) return walked;
  if (positional.size() != 3) return kArguments.usageError("expected BLOB FROM TO");
  options.input = positional[0];
  options.from = positional[1];
  options.to = positional[2];
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const int parsed = parseArguments(argc, argv, options);
  if (parsed >= 0) return parsed;

  std::vector<uint8_t> bytes;
  if (!kFiles.read(options.input, bytes)) return kExitBadInput;
  const std::string where = imtool::ToolFiles::displayName(options.input);
  // Tells a service response from a bare payload, and gives the offset and size of the payload for
  // the decoder.
  const imbinfo::BlobKind kind = imbinfo::BlobKind::classify(bytes.data(), bytes.size());
  if (kind.kind != imbinfo::BlobKind::kResponse && kind.kind != imbinfo::BlobKind::kPayload) {
    std::cerr << "imroute: " << where << " is not a building blob"
              << (kind.reason.empty() ? std::string() : ": " + kind.reason) << "\n";
    return kExitBadInput;
  }
  // Has to come before parse_data, which takes no key of its own.
  if (options.haveKey) indoor_parser::setScrambleKey(options.key);
  indoor_parser::Building* building =
      indoor_parser::parse_data(bytes.data() + kind.payloadOffset, kind.payloadSize);
  if (building == nullptr) {
    std::cerr << "imroute: " << where
              << ": the decoder refused it (another key, truncated or corrupt)\n";
    return kExitBadInput;
  }
  IMData::IMWayfinder planner;
  std::string error;
  const auto started = std::chrono::steady_clock::now();
  const int built = planner.build(building, &error);
  // Released before the result is looked at, so that success and failure both free it. Nothing
  // below may use building; the planner answers the query from what build took out of it.
  indoor_parser::release_building_data(building);
  if (built != 0) {
    std::cerr << "imroute: " << where << ": " << error << "\n";
    return kExitBadInput;
  }
  const auto planned = std::chrono::steady_clock::now();
  const IMData::IMRouteResult route = planner.plan(options.from, options.to, options.route);
  const auto finished = std::chrono::steady_clock::now();
  // Printed before the status is tested, because a failed plan also has JSON for the caller.
  std::cout << route.json << "\n";
  if (route.status != IMData::IMWayfinder::kOk) {
    std::cerr << "imroute: no route: " << route.message << "\n";
    return kExitNoRoute;
  }
  // Rounds to the nearest whole second before splitting: 125.4 gives 125, shown as 2 min 5 s.
  // Splitting the rounded number keeps the total and the minutes in step.
  const long seconds = static_cast<long>(route.seconds + 0.5);
  std::printf("length: %.1f m\ntime: %ld s (%ld min %ld s)\n", route.length, seconds, seconds / 60,
              seconds % 60);
  for (const IMData::IMRouteLeg& leg : route.legs) {
    std::printf("floor %d: %.1f m, %zu points%s%s\n", leg.floor, leg.length, leg.points.size(),
                leg.viaId.empty() ? "" : ", then ", leg.viaName.c_str());
  }
  using ms = std::chrono::duration<double, std::milli>;
  // The build time runs from started to planned, and so includes releasing the building. The query
  // time covers plan alone, without the printing.
  std::fprintf(stderr, "imroute: graph %zu corners, %zu links, built in %.1f ms; query %.2f ms\n",
               planner.nodeCount(), planner.linkCount(), ms(planned - started).count(),
               ms(finished - planned).count());
  std::fflush(stdout);
  return std::cout ? kExitOk : kExitBadInput;
}
