package com.orvo.api.im.mapcore;

import com.orvo.api.im.util.IMSearchResult;

/**
 * The native interface of the indoor-map engine. Every method is implemented
 * by libindoormap.so, which registers them when it is loaded. Methods that
 * touch GL (surface, frames, building and floor loads, text and extension
 * textures) must be called from the thread that owns the GL context.
 */
public final class IMJniWrapper {
  private IMJniWrapper() {}

  public static native String jniGetAllFeatureNameOnFloor();
  public static native String jniGetAllFeatureCMSIDOnFloor();
  public static native String jniGetAllFeaturePropertyOnFloor(double[] centerX, double[] centerY, int[] categories);
  public static native void jniLoadStyle(String typeMap, String styleTable);
  public static native void jniSurfaceChanged(int width, int height);
  public static native int jniDrawFrame(int[] textRequests);
  public static native void jniMapRotate(float x, float y, float radians);
  public static native void jniMapTranslate(float dx, float dy);
  public static native void jniMapScale(float x, float y, float factor);
  public static native void jniMapIncline(float x, float y, float radians);
  public static native void jniSetMapRotate(float radians);
  public static native void jniSetMapTranslate(float x, float y, float z);
  public static native void jniSetMapScale(float scale);
  public static native void jniSetMapIncline(float radians);
  public static native void jniResetMap();
  public static native float jniGetMapRotate();
  public static native float jniGetMapIncline();
  public static native float jniGetMapScale();
  public static native String jniGetMapTranslate();
  public static native boolean jniPositionInBuilding(double lon, double lat);
  public static native double jniGetScaleUnit();
  public static native int jniSetLocationCenter(double lon, double lat);
  public static native int jniSetScreenCenter(double x, double y);
  public static native void jniSetFeatureCenter(String ids);
  public static native String jniConvertScreenToWorld(double x, double y);
  public static native String jniConvertWorldToScreen(double lon, double lat);
  public static native void jniParseBuildingData(byte[] response, boolean makeCurrent);
  public static native void jniSetAppDataPath(String path);
  public static native void jniClearAllCache();
  public static native void jniClearCache(String buildingId);
  public static native String jniGetCachedBuildingIds();
  public static native int jniGetBuildingDataVersion(String buildingId);
  public static native int jniLoadBuildingData(String buildingId, int floor);
  public static native void jniSetupBuildingSearch();
  public static native void jniSetupSearchStop(boolean stop);
  public static native String jniGetBuildingFloorInfosString(String buildingId);
  public static native String jniGetBuildingInfosString(String buildingId);
  public static native String jniGetBuildingFloorIndexesString(String buildingId);
  public static native int jniSwitchFloor(int floor);
  public static native String jniLoadFeatureNames();
  public static native void jniLoadFeatureAttrib(float[] sizes, int[] colors, int[] styleValues, int[] charCounts);
  public static native void jniSetTextureParas(float charHeight, int textureWidth, int textureHeight);
  public static native void jniSetIconsImage(int[] pixels, int[] widths, int[] heights, int count, String names);
  public static native String jniSelectXY(float x, float y);
  public static native int jniSetRouteData(String json);
  public static native int jniClearRouteData();
  public static native String jniGetRouteData();
  public static native void jniSetRouteStart(String id);
  public static native void jniClearRouteStart();
  public static native void jniSetRouteStop(String id);
  public static native void jniClearRouteStop();
  public static native void jniClearSelected();
  public static native void jniSetFeatureColor(String ids, String color);
  public static native void jniClearFeatureColor(String id);
  public static native void jniClearSearchResult();
  public static native int jniGetAnimationDistance();
  public static native String jniGetCurrentBuildingId();
  public static native int jniGetCurrentFloorNo();
  public static native int jniSetLocatingPosition(double lon, double lat, int floor, double heading, double second);
  public static native void jniClearLocatingPosition();
  public static native java.util.List<IMSearchResult> jniSearchByName(String name, int floor);
  public static native java.util.List<IMSearchResult> jniSearchByType(String type, int floor);
  public static native java.util.List<IMSearchResult> jniSearchByID(String id);
  public static native java.util.List<IMSearchResult> jniSearchByDistance(double lon, double lat, int floor, double maxDistance, int maxCount);
  public static native java.util.List<IMSearchResult> jniSearchByDistanceAndCat(double lon, double lat, int floor, double maxDistance, String categories, int maxCount);
  public static native java.util.List<IMSearchResult> jniSearchByIDAndCat(String id, double maxDistance, String categories, int maxCount);
  public static native java.util.List<IMSearchResult> jniSearchByCategories(String categories, int floor);
  public static native int jniSelectFeature(String id);
  public static native int jniSelectFeatures(String ids);
  public static native int jniSelectSearch(String ids);
  public static native String jniGetAllSearchType();
  public static native void jniUpdateTextTexture(int[] pixels, float[] floats, int[] ints);
  public static native String jniGetOutDoorText(int[] colors);
  public static native void jniSetOutDoorText(int[] pixels, float[] floats, float scale, int width, int height);
  public static native void jniSetExtensionData(byte[] data);
  public static native int jniDrawExtension();
  public static native void jniSetDrawExtensionEnable(boolean enable);
  public static native String jniGetExtensionDetail(String id);
  public static native void jniSetLogOpen(boolean on);
  public static native void jniOperateBeforDraw();
  public static native int jniSetIconByInterface(int[] pixels, int width, int height, String name);
  public static native int jniCreateCustomPolyline(double[] xs, double[] ys, int floor, String id);
  public static native int jniCreateCustomPolygon(double[] xs, double[] ys, int floor, String id);
  public static native int jniCreateCustomPointImage(String imageName, int[] pixels, int width, int height, int anchorX, int anchorY, double lon, double lat, int floor, String id);
  public static native int jniModifyCustomShape(String id, int property, String value);
  public static native int jniDeleteCustomShape(String id);
  public static native int jniModifyMarkerPosition(String id, double lon, double lat, int floor);
  public static native String jniLngLatToMeter(double lon, double lat);
  public static native String jniMeterToLngLat(double x, double y);
  public static native String jniGetRouteDataForAR(String text, int floor);
  public static native String jniGetDoorCoords(String doorText);
  public static native String jniGetFloorOutline();
}
