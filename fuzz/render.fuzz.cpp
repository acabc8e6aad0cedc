// The renderer's side of a building load: the input is a decompressed record
// stream (as for the records target), turned into a service response and
// loaded the way an app does on its GL thread, on a headless context with the
// sample style: the building is made current and shown, every floor it lists
// is switched to and drawn, labels are laid out and their texts asked for.
// This reaches what the data manager alone does not: the outline fit, the
// tessellation of every ring and the label placement. A time budget per
// input (fuzz/render.options) turns a load that grows faster than its input
// into a finding. An input costs tens of milliseconds to seconds (a whole
// building drawn floor by floor), so scripts/fuzz gives this target six
// times the others' time (fuzz/render.weight), and libFuzzer's leak check
// after each input, which reruns inputs and scans the whole engine and GL
// heap, is off (fuzz/render.options): leaks still show in the check at exit
// and in the tests under LeakSanitizer.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "HeadlessGL.h"
#include "IMDataManager.h"
#include "IMRenderEngine.h"
#include "RecordsResponse.h"

namespace {

const int kSurfaceWidth = 320;
const int kSurfaceHeight = 480;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One context, data manager and engine for the whole run, as in an app.
struct Session {
  imgl::HeadlessGL gl;
  IMData::IMDataManager data;
  IndoorMap::IMRenderEngine engine;

  Session() {
    // llvmpipe starts a thread per CPU otherwise.
    setenv("LP_NUM_THREADS", "2", 0);
    if (!gl.create(kSurfaceWidth, kSurfaceHeight)) abort();
    std::string dir = std::string(IM_FUZZ_SOURCE_DIR) + "/data/sample/";
    engine.mDataManager = &data;
    if (engine.loadStyle(readFile(dir + "typemap.txt").c_str(),
                         readFile(dir + "style.json").c_str()) != 0)
      abort();
    engine.setup();
    engine.setScreenWidthHeight(kSurfaceWidth, kSurfaceHeight);
  }
};

// What the app does after a load or a floor switch: the scene goes on
// screen, labels are measured and a few frames are drawn.
void showAndDraw(IndoorMap::IMRenderEngine& engine) {
  engine.loadDraw();
  engine.createFeaturesIndex();
  engine.setTexureParams(24, 1024, 1024);
  tessaryn_indoor::vector<tessaryn_indoor::string> names;
  engine.getShopNames(names);
  tessaryn_indoor::vector<float> sizes;
  tessaryn_indoor::vector<unsigned> colours;
  tessaryn_indoor::vector<int> values, counts;
  engine.getShopNameParams(sizes, colours, values, counts);
  tessaryn_indoor::vector<int> requests;
  for (int frame = 0; frame < 2; ++frame) {
    engine.operationBeforeDraw();
    engine.drawIndoorMap(requests);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  imfuzz::quietLog();
  static Session* sSession = new Session();
  IMData::IMDataManager& dm = sSession->data;
  IndoorMap::IMRenderEngine& engine = sSession->engine;
  imbwriter::Bytes response;
  if (!imfuzz::responseOfRecords(data, size, &response)) return 0;
  if (dm.parseResponseData(response.data(), static_cast<int>(response.size()), true) != 0 ||
      !dm.hasCurrentBuilding())
    return 0;

  // The building on screen, then every other floor it lists (and one it
  // lacks). The floor shown first is not built a second time: that doubled
  // the cost of the slowest inputs, single-floor buildings of huge rings.
  if (dm.loadDataForRender(dm.getCurrentBuildingId(), 0) != 0) return 0;
  if (engine.loadBuilding() == 0) showAndDraw(engine);
  const int shown = dm.mCurrentFloor;
  tessaryn_indoor::vector<int> floors = dm.getBuildingFloorIndexes(dm.getCurrentBuildingId());
  for (unsigned i = 0; i < floors.size() && i < 8; ++i) {
    if (floors[i] == shown || dm.loadFloor(floors[i]) == nullptr) continue;
    if (engine.loadFloor() == 0) showAndDraw(engine);
  }
  if (dm.loadFloor(-128) != nullptr && engine.loadFloor() == 0) showAndDraw(engine);
  return 0;
}
