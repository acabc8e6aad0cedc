// Overlays of the render layer: shop highlighting in the vertex buffer,
// custom shapes (kind lists, point images that avoid each other, taps), and
// extension objects (text requests, text packing, surface texts that avoid
// each other, road text angles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "FloorBuilder.h"
#include "GLTestContext.h"
#include "IMFeature.h"
#include "RERenderData.h"
#include "RERenderLayer.h"
#include "RERenderTranslator.h"
#include "customShapeProp.h"
#include "customVector.h"

namespace {

using imtest::FloorBuilder;
using imtest::rectRing;
using imtest::rgba;
using imtest::Ring;
using imtest::ShopShape;
using IndoorMap::IMFeature;
using IndoorMap::IMVector3X;
using IndoorMap::REExtensionTextParam;
using IndoorMap::RERenderData;
using IndoorMap::RERenderLayer;

// The surface, the camera, the layer and the render data all get this one size, so a position from
// convertRenderToScreen can be used directly as a pixel of the image read back.
constexpr int kWidth = 200;
constexpr int kHeight = 100;

// The two colours differ in red, green and blue, so a vertex colour alone tells whether it belongs
// to the top or the side of a shop.
const _GLKVector4f kTop = rgba(0.8f, 0.6f, 0.4f, 1);
const _GLKVector4f kSide = rgba(0.5f, 0.4f, 0.3f, 1);

// There is no tolerance, so an expected colour has to come out exactly equal to the stored one.
// The Highlight test therefore builds it by dividing the channel bytes by 255.0f instead of
// writing rounded decimals.
bool sameColour(const _GLKVector4f& a, const _GLKVector4f& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A floor of one part with an extruded shop "X" and a flat shop "F", built
// into a layer on a headless surface, its camera looking down on it.
class OverlayLayer : public ::testing::Test {
 protected:
  // Prepares what an engine frame would otherwise supply, because the tests call the layer's draw
  // and tap methods directly. The matrices are prepared last, after the camera has been moved to
  // the floor and its animation ended; the tests convert positions with that mModelViewMatrix. A
  // failed context assertion ends the set-up, and GoogleTest then skips the test body.
  void SetUp() override {
    ASSERT_TRUE(mContext.create(kWidth, kHeight));
    // The shops lie symmetrically about the origin: "X" is centred on (-40, 0) and "F" on (40, 0).
    // Tests that read pixels or place other objects rely on these positions.
    IMFeature* root = mFloor.build({rectRing(-100, -50, 100, 50)},
                                   {ShopShape{rectRing(-60, -20, -20, 20), 3.0f, "X", kTop, kSide},
                                    ShopShape{rectRing(20, -20, 60, 20), 0.0f, "F", kTop, kSide}});
    // The root's first child is the floor part, and the shops are its children in the order given
    // to build. Both pointers point into the tree, so they hold only while mFloor keeps that tree
    // unchanged.
    mExtruded = &root->mFeatures[0].mFeatures[0];
    mFlat = &root->mFeatures[0].mFeatures[1];
    mLayer.mRenderData = &mData;
    mLayer.mTranslator = &mCamera;
    mLayer.setFeature(root, nullptr, &mCustom, &mRoutes, &mExtensions);
    mCamera.setWidthHeight(kWidth, kHeight);
    mLayer.setWidthHeight(kWidth, kHeight);
    mData.setScreenWidthHeight(kWidth, kHeight);
    mCamera.clear();
    mCamera.translateFeature(root);
    mCamera.finishAnimation();
    mCamera.prepareDraw();
    mCamera.prepareDraw(mContext.program());
  }

  // The fill colours of a shop's vertices in the client array.
  std::vector<_GLKVector4f> colours(const char* id) {
    // The map gives the first vertex and the vertex count of a shop by its id. An unknown id
    // yields an empty vector, and a loop over that checks nothing, which is why a test should
    // assert the size before relying on such a loop.
    const IndoorMap::REHilightVertetRange* range = mLayer.mHighlightMap.find_value(id);
    std::vector<_GLKVector4f> out;
    if (range == nullptr) return out;
    for (int i = 0; i < range->vertexCount; ++i) {
      out.push_back(mData.mVertices[range->vertexStart + i].color);
    }
    return out;
  }

  // Creates the vertex buffer from the client array. Until this has run, refreshHighLightData
  // leaves highlights pending, so tests that expect new colours call it first.
  void upload() {
    mData.setGLBufferFlag();
    mData.setGLBuffer();
  }

  // highLightFeture takes parallel lists, the colour at an index belonging to the feature at the
  // same index. The cast keeps the bits of the colour: 0xFFFF0000 becomes the negative int -65536.
  // The call queues the change; a later refreshHighLightData or drawShops applies it.
  void highlight(IMFeature* f, unsigned colour) {
    tessaryn_indoor::vector<IMFeature*> features;
    tessaryn_indoor::vector<int> colours;
    features.push_back(f);
    colours.push_back(static_cast<int>(colour));
    mLayer.highLightFeture(features, colours);
  }

  // The order of these members matters at destruction, which runs backwards: the layer goes first,
  // while the lists, camera, data and floor it points to still exist, and the GL context goes
  // last.
  imtest::GLTestContext mContext;
  FloorBuilder mFloor;
  RERenderData mData;
  IndoorMap::RERenderTranslator mCamera;
  IndoorMap::customVector mCustom, mRoutes, mExtensions;
  RERenderLayer mLayer;
  IMFeature* mExtruded = nullptr;
  IMFeature* mFlat = nullptr;
};

// ---- Highlight ---------------------------------------------------------------------

TEST_F(OverlayLayer, HighlightWaitsForTheVertexBuffer) {
  // The highlight comes before the upload on purpose. The first refresh must leave the built
  // colours alone and keep the entry, so that the request is not lost.
  highlight(mExtruded, 0xFFFF0000u);
  mLayer.refreshHighLightData();
  for (const _GLKVector4f& c : colours("X"))
    EXPECT_TRUE(sameColour(c, kSide) || sameColour(c, kTop));
  EXPECT_EQ(mLayer.mPendingHighlights.size(), 1u) << "kept until the buffer exists";
  // No second highlight call follows. The refresh after the upload has to find the entry queued
  // earlier, apply it and empty the queue.
  upload();
  mLayer.refreshHighLightData();
  EXPECT_TRUE(mLayer.mPendingHighlights.empty());
  // In 0xFFFF0000 the alpha and red bytes are 255 and the other two are 0, which gives (1, 0, 0,
  // 1).
  for (const _GLKVector4f& c : colours("X")) EXPECT_TRUE(sameColour(c, rgba(1, 0, 0, 1)));
}

struct HighlightCase {
  const char* name;
  bool extruded;
  unsigned colour;  // 0xAARRGGBB, 0 for the style's highlight colour
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class Highlight : public OverlayLayer, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(Highlight, RecoloursEveryVertexAndAClearRestoresTheBuiltColours) {
  const HighlightCase& c = GetParam();
  IMFeature* shop = c.extruded ? mExtruded : mFlat;
  const char* id = c.extruded ? "X" : "F";
  upload();
  std::vector<_GLKVector4f> built = colours(id);
  // An extruded shop has two rings of five vertices, base and top, and a flat one has a single
  // ring of five. The check also keeps the colour loops below from passing over an empty list.
  ASSERT_EQ(built.size(), c.extruded ? 10u : 5u);

  highlight(shop, c.colour);
  mLayer.refreshHighLightData();
  // A colour of 0 stands for the style's highlight colour; other values are split into bytes.
  // 0x800000FF gives alpha 128 / 255, about 0.502, with red and green 0 and blue 1. The value is
  // unsigned, so the shift by 24 brings in no sign bits.
  _GLKVector4f expected =
      c.colour == 0 ? shop->mStyle.mHighlightColor
                    : rgba(((c.colour >> 16) & 255) / 255.0f, ((c.colour >> 8) & 255) / 255.0f,
                           (c.colour & 255) / 255.0f, (c.colour >> 24) / 255.0f);
  for (const _GLKVector4f& v : colours(id)) {
    EXPECT_TRUE(sameColour(v, expected)) << v.r << "," << v.g << "," << v.b << "," << v.a;
  }

  // A clear is queued just like a highlight, in mPendingClears, and the refresh on the next line
  // carries it out. The built colours must then come back without rebuilding the floor.
  mLayer.clearhighLightFeture(shop);
  mLayer.refreshHighLightData();
  std::vector<_GLKVector4f> restored = colours(id);
  // With ten vertices the indexes 0 to 4 are the base ring and 5 to 9 the top ring.
  for (size_t i = 0; i < restored.size(); ++i) {
    // Base ring the side colour, top ring the top colour; a flat shop all top.
    const _GLKVector4f& want = (c.extruded && i < restored.size() / 2) ? kSide : kTop;
    EXPECT_TRUE(sameColour(restored[i], want)) << "vertex " << i;
  }
  // The other shop was never touched.
  for (const _GLKVector4f& v : colours(c.extruded ? "F" : "X")) {
    EXPECT_TRUE(sameColour(v, kTop) || sameColour(v, kSide));
  }
}

// Both shapes are run with a given colour and with the style's. The half transparent blue would
// expose an alpha that is dropped or forced to 1, which the opaque red could not.
INSTANTIATE_TEST_SUITE_P(Shops, Highlight,
                         ::testing::Values(HighlightCase{"ExtrudedOpaqueRed", true, 0xFFFF0000u},
                                           HighlightCase{"ExtrudedStyleColour", true, 0},
                                           HighlightCase{"FlatHalfBlue", false, 0x800000FFu},
                                           HighlightCase{"FlatStyleColour", false, 0}),
                         [](const ::testing::TestParamInfo<HighlightCase>& info) {
                           // The name becomes part of the test's name. GoogleTest accepts letters,
                           // digits and underscores there and needs each name to be unique in the
                           // suite, so a new case must follow that.
                           return std::string(info.param.name);
                         });

TEST_F(OverlayLayer, HighlightShowsInTheDrawnFrame) {
  upload();
  mContext.clear(0, 0, 0);
  highlight(mFlat, 0xFF00FF00u);
  // No refreshHighLightData call is made here: drawShops has to apply the queued highlight itself
  // before it draws.
  mLayer.drawShops(mContext.program(), false);
  imgl::Image image = mContext.read();
  IMVector3X<double> centre(40, 0, 0);
  // "F" has height 0, so the centre of its fill is the point (40, 0, 0). It lies 20 units from
  // each edge, which leaves room for cutting the position down to whole pixels.
  IMVector3X<double> s = mCamera.convertRenderToScreen(centre, mCamera.mModelViewMatrix);
  EXPECT_EQ(imtest::pixelAt(image, static_cast<int>(s.x), static_cast<int>(s.y)),
            (imtest::Rgb{0, 255, 0}));
}

TEST_F(OverlayLayer, FeaturesWithoutAnEntryAreIgnored) {
  upload();
  // One feature has an id that is not in the highlight map and the other has no id at all. Both go
  // through the normal queue, and the refresh must pass over them without recolouring a real shop.
  IMFeature stranger;
  stranger.mId = "nowhere";
  IMFeature anonymous;
  highlight(&stranger, 0xFFFF0000u);
  highlight(&anonymous, 0xFFFF0000u);
  mLayer.clearhighLightFeture(nullptr);
  EXPECT_TRUE(mLayer.mPendingClears.empty()) << "a null feature is not queued";
  mLayer.refreshHighLightData();
  for (const char* id : {"X", "F"}) {
    for (const _GLKVector4f& v : colours(id)) EXPECT_FALSE(sameColour(v, rgba(1, 0, 0, 1)));
  }
}

// ---- Custom shapes -------------------------------------------------------------------

// A custom feature as the data manager makes one, in render coordinates.
std::unique_ptr<IMFeature> customShape(int type,
                                       const std::vector<std::pair<double, double>>& pts) {
  std::unique_ptr<IMFeature> f(new IMFeature());
  f->mType = type;
  // The point array gets its size here, before the loop writes to it by index. The points are put
  // at height 1, so tests that project a marker's position use z = 1 as well.
  f->mGeometry.setPointsCount(static_cast<int>(pts.size()));
  for (size_t i = 0; i < pts.size(); ++i) {
    f->mGeometry.mPoints[i] = IMVector3X<double>(pts[i].first, pts[i].second, 1);
  }
  f->mImageInfo = new IndoorMap::customShapeProp();
  return f;
}

// A marker whose image is one solid colour; pixels owned by the test.
struct Marker {
  std::unique_ptr<IMFeature> feature;
  std::vector<unsigned char> pixels;
};

Marker marker(double x, double y, const char* name, int w, int h, unsigned char r, unsigned char g,
              unsigned char b) {
  Marker m;
  m.feature = customShape(IndoorMap::kFeatureCustomImage, {{x, y}});
  // Four bytes per pixel in the order red, green, blue, alpha; a 20 x 20 image takes 1600 bytes.
  // Alpha is set to 255 so that the drawn pixel has exactly the marker's colour.
  m.pixels.resize(static_cast<size_t>(4 * w * h));
  for (int i = 0; i < w * h; ++i) {
    m.pixels[4 * i] = r;
    m.pixels[4 * i + 1] = g;
    m.pixels[4 * i + 2] = b;
    m.pixels[4 * i + 3] = 255;
  }
  IndoorMap::customShapeProp* p = m.feature->mImageInfo;
  p->imageWidth = w;
  p->imageHeight = h;
  // This is a bare pointer into m.pixels. Returning the Marker by value keeps it valid, since
  // moving a vector hands over its buffer, but resizing pixels afterwards would leave it dangling.
  // The Marker has to live as long as the layer may still read the image.
  p->imagePixels = m.pixels.data();
  p->imageName = name;
  // The anchor is the middle of the bottom edge. A 20 x 20 image has its anchor at (10, 20), so it
  // reaches 10 pixels to each side of its point and 20 pixels above it.
  p->anchorX = w / 2;
  p->anchorY = h;
  return m;
}

TEST_F(OverlayLayer, KindListsFollowTheCustomListAndReportPointImageChanges) {
  auto line = customShape(IndoorMap::kFeatureCustomPolyline, {{0, 0}, {10, 10}});
  auto area = customShape(IndoorMap::kFeatureCustomPolygon, {{0, 0}, {10, 0}, {10, 10}});
  Marker a = marker(0, 0, "pin", 8, 8, 255, 0, 0);
  Marker b = marker(5, 5, "pin", 8, 8, 255, 0, 0);
  IMFeature other;
  other.mType = IndoorMap::kFeatureShop;
  // The kinds are mixed, with a shop among them, to show that each list picks out its own kind,
  // that the point images keep their relative order and that a feature of another kind lands in
  // none of the lists.
  for (IMFeature* f : {a.feature.get(), line.get(), &other, area.get(), b.feature.get()}) {
    mCustom.mFeatures.push_back(f);
  }
  // The result tells whether the point images changed, not whether the custom list did. The first
  // call goes from no images to two and so returns true; a repeat with the same list returns
  // false.
  EXPECT_TRUE(mLayer.reArrangeCustomFeature());
  ASSERT_EQ(mLayer.mCustomPointImages.size(), 2u);
  EXPECT_EQ(mLayer.mCustomPointImages[0], a.feature.get());
  EXPECT_EQ(mLayer.mCustomPolylines.size(), 1u);
  EXPECT_EQ(mLayer.mCustomPolygons.size(), 1u);
  EXPECT_FALSE(mLayer.reArrangeCustomFeature()) << "same point images";
  // This removes marker a, which leaves the line, the shop, the area and marker b. The next erase
  // then hits the line, so the polyline list empties while the point images, just b, stay the same
  // and the result is false.
  mCustom.mFeatures.erase(0);
  EXPECT_TRUE(mLayer.reArrangeCustomFeature()) << "one image fewer";
  mCustom.mFeatures.erase(0);  // the polyline: point images unchanged
  EXPECT_FALSE(mLayer.reArrangeCustomFeature());
  EXPECT_TRUE(mLayer.mCustomPolylines.empty());
}

TEST_F(OverlayLayer, OverlappingPointImagesShowOnlyTheFirstAndOnlyItAnswersTaps) {
  Marker first = marker(0, 0, "red", 20, 20, 255, 0, 0);
  // The second marker stands half a unit from the first, so their 20-pixel images overlap, while
  // the third is 70 units away. The earlier one in the list wins the space.
  Marker second = marker(0.5, 0.5, "green", 20, 20, 0, 255, 0);
  Marker apart = marker(70, 0, "red", 20, 20, 255, 0, 0);
  mCustom.mFeatures.push_back(first.feature.get());
  mCustom.mFeatures.push_back(second.feature.get());
  mCustom.mFeatures.push_back(apart.feature.get());
  // The flag tells the layer that the list was edited. drawCustomFeature picks up the new markers
  // and sets it back to 0.
  mCustom.changed = 1;
  mContext.clear(0, 0, 0);
  mLayer.drawCustomFeature(mContext.program());
  EXPECT_EQ(mCustom.changed, 0);
  // The list holds the positions of the shown images among the point images: 0 and 2 remain, and 1
  // is left out because it overlaps 0.
  ASSERT_EQ(mLayer.mCustomImageIndexes.size(), 2u);
  EXPECT_EQ(mLayer.mCustomImageIndexes[0], 0);
  EXPECT_EQ(mLayer.mCustomImageIndexes[1], 2);
  // The two red markers own separate pixel arrays, so the shared texture can only come from their
  // equal names. Different pictures therefore need different names.
  EXPECT_EQ(first.feature->mImageInfo->texture, apart.feature->mImageInfo->texture)
      << "one texture per image name";
  EXPECT_NE(first.feature->mImageInfo->texture, second.feature->mImageInfo->texture);

  // The first image stands on its anchor: its bottom edge centred on it.
  IMVector3X<double> anchor(0, 0, 1);
  IMVector3X<double> s = mCamera.convertRenderToScreen(anchor, mCamera.mModelViewMatrix);
  imgl::Image image = mContext.read();
  // Screen y grows downwards, so 10 pixels above the anchor is the middle of the 20-pixel image.
  // The later tap at 12 pixels to the right is 2 pixels past its edge.
  EXPECT_EQ(imtest::pixelAt(image, static_cast<int>(s.x), static_cast<int>(s.y) - 10),
            (imtest::Rgb{255, 0, 0}));
  EXPECT_EQ(mLayer.hitTest(static_cast<float>(s.x), static_cast<float>(s.y) - 10),
            first.feature.get());
  EXPECT_EQ(mLayer.hitTest(static_cast<float>(s.x) + 12, static_cast<float>(s.y) - 10), nullptr)
      << "where only the hidden image would be";
}

TEST_F(OverlayLayer, PolygonsFillAndOutlineOnlyWithALineWidth) {
  // The two squares have the same size and colours and differ in line width alone, so a red edge
  // on one and not on the other must come from that width.
  auto filled = customShape(IndoorMap::kFeatureCustomPolygon,
                            {{-90, -40}, {-70, -40}, {-70, -20}, {-90, -20}});
  auto outlined =
      customShape(IndoorMap::kFeatureCustomPolygon, {{70, -40}, {90, -40}, {90, -20}, {70, -20}});
  for (IMFeature* f : {filled.get(), outlined.get()}) {
    const float blue[4] = {0, 0, 1, 1};
    const float red[4] = {1, 0, 0, 1};
    // Copies four floats, 16 bytes, so both colour fields must have room for that many.
    memcpy(f->mImageInfo->fillColour, blue, sizeof(blue));
    memcpy(f->mImageInfo->lineColour, red, sizeof(red));
  }
  filled->mImageInfo->lineWidth = 0;
  outlined->mImageInfo->lineWidth = 3;
  mCustom.mFeatures.push_back(filled.get());
  mCustom.mFeatures.push_back(outlined.get());
  mCustom.changed = 1;
  mContext.clear(0, 0, 0);
  mLayer.drawCustomFeature(mContext.program());
  imgl::Image image = mContext.read();
  // Rounds to the nearest pixel instead of cutting off, because one of the checks samples an
  // outline that is just 3 pixels wide.
  auto at = [&](double x, double y) {
    IMVector3X<double> s =
        mCamera.convertRenderToScreen(IMVector3X<double>(x, y, 1), mCamera.mModelViewMatrix);
    return imtest::pixelAt(image, static_cast<int>(std::lround(s.x)),
                           static_cast<int>(std::lround(s.y)));
  };
  EXPECT_EQ(at(-80, -30), (imtest::Rgb{0, 0, 255}));
  EXPECT_EQ(at(80, -30), (imtest::Rgb{0, 0, 255}));
  // The point (70, -30) lies on the left edge of the outlined square, and (-70, -30) on the right
  // edge of the filled one. The latter may show the fill or the background, depending on which
  // side the pixel falls, so the check merely rules out red.
  EXPECT_EQ(at(70, -30), (imtest::Rgb{255, 0, 0})) << "outline of the second";
  EXPECT_NE(at(-70, -30), (imtest::Rgb{255, 0, 0})) << "no outline without a width";
  // The middle of the screen lies outside both squares, so a tap there must find nothing although
  // the custom list is not empty.
  EXPECT_EQ(mLayer.hitTest(static_cast<float>(kWidth) / 2, static_cast<float>(kHeight) / 2),
            nullptr);
  IMVector3X<double> s =
      mCamera.convertRenderToScreen(IMVector3X<double>(-80, -30, 0), mCamera.mModelViewMatrix);
  EXPECT_EQ(mLayer.hitTest(static_cast<float>(s.x), static_cast<float>(s.y)), filled.get());
}

// ---- Extension objects ----------------------------------------------------------------

// An extension object in render coordinates with a text style.
std::unique_ptr<IMFeature> extensionObject(int type, const Ring& ring, const char* name) {
  std::unique_ptr<IMFeature> f(new IMFeature());
  f->mType = type;
  if (name != nullptr) f->mName = name;
  imtest::setRing(f.get(), ring);
  f->mStyle = IndoorMap::IMStyle(rgba(0, 0.5f, 0, 1), rgba(0, 0.4f, 0, 1), rgba(0, 0, 0, 1), 0);
  // Text images are drawn in proportion to this size divided by 30, so 30 draws them at their own
  // size. The icon test below sets 15 to get half of it.
  f->mStyle.mTextSize = 30;
  f->mStyle.mTextColor = rgba(1, 0, 0, 1);
  return f;
}

class ExtensionLayer : public OverlayLayer {
 protected:
  // Draws the geometry (rebuilding) and delivers texts of the given widths,
  // 20 pixels high, in a 256 x 64 texture of one colour.
  void rebuildWithTexts(const std::vector<float>& widths) {
    // The order of these steps is fixed: the draw collects the requests, and the texture update
    // then assigns its widths to them in the same order. Without clearing, requests of an earlier
    // rebuild would stay in the list. A failed assertion here leaves just this helper, not the
    // calling test.
    mRequests.clear();
    ASSERT_EQ(mLayer.drawExtentShape(mContext.program(), mRequests, 1.0f), 0);
    std::vector<unsigned char> pixels(256 * 64 * 4, 255);
    // The parameter is const, and the copy provides a writable array for the call. An empty list
    // is allowed and passes a count of 0.
    std::vector<float> w(widths);
    mLayer.updateExtensionTextTexture(pixels.data(), w.data(), 20, 256, 64,
                                      static_cast<int>(w.size()));
  }

  void surfacePass() {
    mCamera.prepareDrawOrtho(mContext.program());
    // The pass marks grid cells as it places texts. Emptying the grid first keeps cells taken by
    // an earlier pass from hiding texts in this one.
    mData.resetCollisionGrid();
    mLayer.drawExtentSurfaceText(mContext.program());
  }

  tessaryn_indoor::vector<REExtensionTextParam> mRequests;
};

TEST_F(ExtensionLayer, WithoutAListNothingIsDrawn) {
  // This layer never had setFeature called on it, so it has no extension list. Drawing reports
  // that with -1, while the style refresh returns 0.
  RERenderLayer bare;
  tessaryn_indoor::vector<REExtensionTextParam> out;
  EXPECT_EQ(bare.drawExtentShape(mContext.program(), out, 1.0f), -1);
  EXPECT_EQ(bare.refreshExtensionStyle(1.0f), 0);
}

TEST_F(ExtensionLayer, EachRebuildRequestsOneTextPerObjectOfTheNewList) {
  auto a = extensionObject(IndoorMap::kFeatureExtensionPolygon, rectRing(-90, -40, -60, -10), "A");
  auto b = extensionObject(IndoorMap::kFeatureExtensionLine, {{-50, 0}, {50, 0}}, "Road");
  auto c = extensionObject(IndoorMap::kFeatureExtensionPoint, {{10, 10}}, nullptr);
  for (IMFeature* f : {a.get(), b.get(), c.get()}) mExtensions.mFeatures.push_back(f);
  rebuildWithTexts({});
  ASSERT_EQ(mRequests.size(), 3u);
  EXPECT_STREQ(mRequests[0].text.c_str(), "A");
  // The request carries the style's text colour packed as 0xAARRGGBB, so the opaque red from
  // extensionObject becomes 0xFFFF0000.
  EXPECT_EQ(mRequests[0].color, 0xFFFF0000u);
  EXPECT_TRUE(mRequests[2].text.empty()) << "no name, empty text";
  EXPECT_GT(mLayer.mExtVertexBuffer, 0u);

  mRequests.clear();
  mLayer.drawExtentShape(mContext.program(), mRequests, 1.0f);
  EXPECT_TRUE(mRequests.empty()) << "nothing changed, nothing requested";

  // Two of the three objects go, leaving the unnamed point. The per-object lists must shrink to
  // one entry with it; leftovers would pair texts and shown flags with the wrong objects.
  mExtensions.mFeatures.erase(0, 2);
  mExtensions.changed = 1;
  mLayer.drawExtentShape(mContext.program(), mRequests, 1.0f);
  EXPECT_EQ(mRequests.size(), 1u);
  EXPECT_EQ(mLayer.mExtTextParams.size(), 1u);
  EXPECT_EQ(mLayer.mExtShown.size(), 1u);
}

TEST_F(ExtensionLayer, TextsArePackedInRowsInRequestOrder) {
  auto a = extensionObject(IndoorMap::kFeatureExtensionPoint, {{0, 0}}, "a");
  auto b = extensionObject(IndoorMap::kFeatureExtensionPoint, {{0, 0}}, "b");
  auto c = extensionObject(IndoorMap::kFeatureExtensionPoint, {{0, 0}}, "c");
  auto d = extensionObject(IndoorMap::kFeatureExtensionPoint, {{0, 0}}, "d");
  for (IMFeature* f : {a.get(), b.get(), c.get(), d.get()}) mExtensions.mFeatures.push_back(f);
  tessaryn_indoor::vector<REExtensionTextParam> out;
  mLayer.drawExtentShape(nullptr, out, 1.0f);
  std::vector<unsigned char> pixels(1024 * 128 * 4, 0);
  float widths[3] = {300, 300, 500};
  // The host sent three widths for four requests: the fourth gets none.
  mLayer.updateExtensionTextTexture(pixels.data(), widths, 40, 1024, 128, 3);
  // The first two texts fill x from 0 to 600. The third would end at 1100, past the texture width
  // of 1024, so it opens a new row at y = 40, one text height down. The fourth starts where the
  // third ends, at x = 500, with width 0.
  const float expected[4][3] = {{0, 0, 300}, {300, 0, 300}, {0, 40, 500}, {500, 40, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(mLayer.mExtTextParams[i].x, expected[i][0]) << i;
    EXPECT_EQ(mLayer.mExtTextParams[i].y, expected[i][1]) << i;
    EXPECT_EQ(mLayer.mExtTextParams[i].width, expected[i][2]) << i;
    EXPECT_EQ(mLayer.mExtTextParams[i].height, 40) << i;
  }
  EXPECT_GT(mLayer.mExtTextTexture, 0u);
}

TEST_F(ExtensionLayer, OfTwoOverlappingAreasOnlyTheFirstShowsAndAnswersTaps) {
  auto first =
      extensionObject(IndoorMap::kFeatureExtensionPolygon, rectRing(-10, -10, 10, 10), "1");
  // This square is shifted by two units, so its centre (2, 2) falls almost on that of the first
  // and their texts collide. The third square is centred far off, on (90, 40).
  auto second = extensionObject(IndoorMap::kFeatureExtensionPolygon, rectRing(-8, -8, 12, 12), "2");
  auto apart = extensionObject(IndoorMap::kFeatureExtensionPolygon, rectRing(80, 30, 100, 50), "3");
  for (IMFeature* f : {first.get(), second.get(), apart.get()}) mExtensions.mFeatures.push_back(f);
  rebuildWithTexts({40, 40, 40});
  surfacePass();
  ASSERT_EQ(mLayer.mExtShown.size(), 3u);
  // There is one flag per object, in list order, hidden ones included. mExtPlacedBoxes gets an
  // entry just for the shown ones, so its indexes do not match those of mExtShown.
  EXPECT_EQ(mLayer.mExtShown[0], 1);
  EXPECT_EQ(mLayer.mExtShown[1], 0);
  EXPECT_EQ(mLayer.mExtShown[2], 1);
  EXPECT_EQ(mLayer.mExtPlacedBoxes.size(), 2u);

  IMVector3X<double> s =
      mCamera.convertRenderToScreen(IMVector3X<double>(0, 0, 0), mCamera.mModelViewMatrix);
  // The tapped point (0, 0) lies inside both overlapping squares, so the answer depends on which
  // of them is shown.
  EXPECT_EQ(mLayer.hitTest(static_cast<float>(s.x), static_cast<float>(s.y)), first.get());
  // The text reserved its cells in the label grid.
  int cell = RERenderData::kGridCell;
  // The grid is stored row by row: the cell's row times the number of columns, plus its column. A
  // value of 1 means taken.
  EXPECT_EQ(mData.mCollisionGrid[(static_cast<int>(s.y) / cell) * mData.mGridColumns +
                                 static_cast<int>(s.x) / cell],
            1);
}

TEST_F(ExtensionLayer, ATextRightOfItsIconIsCentredBesideIt) {
  auto area = extensionObject(IndoorMap::kFeatureExtensionPoint, {{0, 0}}, "cafe");
  area->mStyle.mIconIndex = 0;
  area->mStyle.mIconRect[0] = 0;
  area->mStyle.mIconRect[1] = 0;
  area->mStyle.mIconRect[2] = 20;
  area->mStyle.mIconRect[3] = 20;
  area->mStyle.mAtlasWidth = 1024;
  area->mStyle.mAtlasHeight = 1024;
  area->mStyle.mLabelParams[2] = 1;  // text right of the icon
  area->mStyle.mTextSize = 15;       // half the 30-pixel text image
  IndoorMap::IMTextureImage atlas;
  // An id without an uploaded picture is enough, because the test reads the quad coordinates and
  // no pixels.
  atlas.textureID = 1;
  mData.mIconImage = &atlas;
  mExtensions.mFeatures.push_back(area.get());
  rebuildWithTexts({80});  // 80 x 20 pixels, drawn 40 x 10
  surfacePass();
  // atlas is a local variable while mData belongs to the fixture and outlives it, so the pointer
  // is cleared before the test can end.
  mData.mIconImage = nullptr;
  ASSERT_EQ(mLayer.mExtShown[0], 1);
  IMVector3X<double> anchor(0, 0, 0);
  IMVector3X<double> p = mCamera.convertTextPosToScreen(anchor);
  const float* text = mLayer.mExtTextQuads;
  // The quad has three floats per vertex: indexes 0 and 3 are the x of the first two corners, and
  // 1 and 7 the y of the first and third. The averages give the middle of the text.
  float cx = (text[0] + text[3]) / 2;
  float cy = (text[1] + text[7]) / 2;
  // The 20-pixel icon reaches 10 pixels right of the anchor, and half of the 40-pixel text adds
  // 20, so the centre of the text is 30 pixels away.
  EXPECT_NEAR(cx - p.x, 30.0, 0.01);
  EXPECT_NEAR(cy - p.y, 0.0, 0.01);
  EXPECT_NEAR(text[3] - text[0], 40.0, 0.01);
  EXPECT_NEAR(text[7] - text[1], 10.0, 0.01);
}

// Road text directions: the angle from the direction value, and whether the
// copy is turned over so that it never reads upside down.
struct RoadCase {
  const char* name;
  float value;     // direction in degrees
  float rotation;  // camera rotation, radians
  bool turnedOver;
};

class RoadText : public ExtensionLayer, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(RoadText, TurnsOverOnlyWhenItWouldReadUpsideDown) {
  const RoadCase& c = GetParam();
  auto road = extensionObject(IndoorMap::kFeatureExtensionLine, {{-50, 0}, {50, 0}}, "Main");
  // One coordinate pair with one direction value describes a single copy of the text, so exactly
  // one placed box is expected.
  road->mExtensionInfo.points.push_back(0);
  road->mExtensionInfo.points.push_back(0);
  road->mExtensionInfo.values.push_back(c.value);
  mExtensions.mFeatures.push_back(road.get());
  rebuildWithTexts({60});
  // No prepareDraw follows, so the matrices stay as they were. The rotation affects only the
  // decision whether to turn the text over, and the expected angle therefore does not contain it.
  mCamera.mRotation = c.rotation;
  mLayer.drawExtentRoadText(mContext.program(), 1.0f);
  ASSERT_EQ(mLayer.mExtPlacedBoxes.size(), 1u);
  // Direction of the quad's baseline (vertex 0 to vertex 1).
  const float* q = mLayer.mExtTextQuads;
  float angle = std::atan2(q[4] - q[1], q[3] - q[0]);
  // Direction 90 gives angle 0, 0 gives a quarter turn and 180 minus a quarter turn. For 270 the
  // result is minus half a turn, which turning over brings back to 0. The short value of pi is off
  // by less than 0.0001 over these angles, well within the tolerance.
  float expected = static_cast<float>(-(c.value - 90) * 3.1415 / 180);
  if (c.turnedOver) expected += static_cast<float>(M_PI);
  // Takes out whole turns, so that an angle near pi and an expected one near minus pi count as
  // equal.
  float diff = std::remainder(angle - expected, static_cast<float>(2 * M_PI));
  EXPECT_NEAR(diff, 0.0f, 0.001f) << angle;
}

// South at 180 stays and 181 turns over, which pins the limit to within one degree. In the last
// case the direction alone would read upright; the camera rotation of 3 radians, about 172
// degrees, is what turns it over.
INSTANTIATE_TEST_SUITE_P(
    Directions, RoadText,
    ::testing::Values(RoadCase{"East", 90, 0, false}, RoadCase{"North", 0, 0, false},
                      RoadCase{"South", 180, 0, false}, RoadCase{"JustPastSouth", 181, 0, true},
                      RoadCase{"West", 270, 0, true}, RoadCase{"EastOnATurnedMap", 90, 3.0f, true}),
    [](const ::testing::TestParamInfo<RoadCase>& info) { return std::string(info.param.name); });

}  // namespace
