package com.orvo.host;

import com.orvo.indoormap.OffscreenSurface;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.orvo.api.im.mapcore.IMJniWrapper;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;
import java.util.concurrent.Callable;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;

/**
 * The host class and the library agree on the whole interface: the class
 * declares exactly the natives below, and every one of them is bound, so a
 * call reaches the library instead of throwing UnsatisfiedLinkError. Each
 * native is called with null, empty and one-element arguments, with and
 * without a building on screen: none may bring the VM down or trip
 * -Xcheck:jni.
 */
class NativeTableTest {
  // Natives whose registration rows have not landed yet: calling them still
  // throws UnsatisfiedLinkError. Each entry goes as soon as its row is bound
  // (the sweep fails on a listed native that has become callable).
  static final Set<String> NOT_YET_BOUND = Set.of();

  // The host class's natives, in registration order, with their signatures.
  static final String[][] NATIVES = {
      {"jniGetAllFeatureNameOnFloor", "()Ljava/lang/String;"},
      {"jniGetAllFeatureCMSIDOnFloor", "()Ljava/lang/String;"},
      {"jniGetAllFeaturePropertyOnFloor", "([D[D[I)Ljava/lang/String;"},
      {"jniLoadStyle", "(Ljava/lang/String;Ljava/lang/String;)V"},
      {"jniSurfaceChanged", "(II)V"},
      {"jniDrawFrame", "([I)I"},
      {"jniMapRotate", "(FFF)V"},
      {"jniMapTranslate", "(FF)V"},
      {"jniMapScale", "(FFF)V"},
      {"jniMapIncline", "(FFF)V"},
      {"jniSetMapRotate", "(F)V"},
      {"jniSetMapTranslate", "(FFF)V"},
      {"jniSetMapScale", "(F)V"},
      {"jniSetMapIncline", "(F)V"},
      {"jniResetMap", "()V"},
      {"jniGetMapRotate", "()F"},
      {"jniGetMapIncline", "()F"},
      {"jniGetMapScale", "()F"},
      {"jniGetMapTranslate", "()Ljava/lang/String;"},
      {"jniPositionInBuilding", "(DD)Z"},
      {"jniGetScaleUnit", "()D"},
      {"jniSetLocationCenter", "(DD)I"},
      {"jniSetScreenCenter", "(DD)I"},
      {"jniSetFeatureCenter", "(Ljava/lang/String;)V"},
      {"jniConvertScreenToWorld", "(DD)Ljava/lang/String;"},
      {"jniConvertWorldToScreen", "(DD)Ljava/lang/String;"},
      {"jniParseBuildingData", "([BZ)V"},
      {"jniSetAppDataPath", "(Ljava/lang/String;)V"},
      {"jniClearAllCache", "()V"},
      {"jniClearCache", "(Ljava/lang/String;)V"},
      {"jniGetCachedBuildingIds", "()Ljava/lang/String;"},
      {"jniGetBuildingDataVersion", "(Ljava/lang/String;)I"},
      {"jniLoadBuildingData", "(Ljava/lang/String;I)I"},
      {"jniSetupBuildingSearch", "()V"},
      {"jniSetupSearchStop", "(Z)V"},
      {"jniGetBuildingFloorInfosString", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"jniGetBuildingInfosString", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"jniGetBuildingFloorIndexesString", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"jniSwitchFloor", "(I)I"},
      {"jniLoadFeatureNames", "()Ljava/lang/String;"},
      {"jniLoadFeatureAttrib", "([F[I[I[I)V"},
      {"jniSetTextureParas", "(FII)V"},
      {"jniSetIconsImage", "([I[I[IILjava/lang/String;)V"},
      {"jniSelectXY", "(FF)Ljava/lang/String;"},
      {"jniSetRouteData", "(Ljava/lang/String;)I"},
      {"jniClearRouteData", "()I"},
      {"jniGetRouteData", "()Ljava/lang/String;"},
      {"jniSetRouteStart", "(Ljava/lang/String;)V"},
      {"jniClearRouteStart", "()V"},
      {"jniSetRouteStop", "(Ljava/lang/String;)V"},
      {"jniClearRouteStop", "()V"},
      {"jniClearSelected", "()V"},
      {"jniSetFeatureColor", "(Ljava/lang/String;Ljava/lang/String;)V"},
      {"jniClearFeatureColor", "(Ljava/lang/String;)V"},
      {"jniClearSearchResult", "()V"},
      {"jniGetAnimationDistance", "()I"},
      {"jniGetCurrentBuildingId", "()Ljava/lang/String;"},
      {"jniGetCurrentFloorNo", "()I"},
      {"jniSetLocatingPosition", "(DDIDD)I"},
      {"jniClearLocatingPosition", "()V"},
      {"jniSearchByName", "(Ljava/lang/String;I)Ljava/util/List;"},
      {"jniSearchByType", "(Ljava/lang/String;I)Ljava/util/List;"},
      {"jniSearchByID", "(Ljava/lang/String;)Ljava/util/List;"},
      {"jniSearchByDistance", "(DDIDI)Ljava/util/List;"},
      {"jniSearchByDistanceAndCat", "(DDIDLjava/lang/String;I)Ljava/util/List;"},
      {"jniSearchByIDAndCat", "(Ljava/lang/String;DLjava/lang/String;I)Ljava/util/List;"},
      {"jniSearchByCategories", "(Ljava/lang/String;I)Ljava/util/List;"},
      {"jniSelectFeature", "(Ljava/lang/String;)I"},
      {"jniSelectFeatures", "(Ljava/lang/String;)I"},
      {"jniSelectSearch", "(Ljava/lang/String;)I"},
      {"jniGetAllSearchType", "()Ljava/lang/String;"},
      {"jniUpdateTextTexture", "([I[F[I)V"},
      {"jniGetOutDoorText", "([I)Ljava/lang/String;"},
      {"jniSetOutDoorText", "([I[FFII)V"},
      {"jniSetExtensionData", "([B)V"},
      {"jniDrawExtension", "()I"},
      {"jniSetDrawExtensionEnable", "(Z)V"},
      {"jniGetExtensionDetail", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"jniSetLogOpen", "(Z)V"},
      {"jniOperateBeforDraw", "()V"},
      {"jniSetIconByInterface", "([IIILjava/lang/String;)I"},
      {"jniCreateCustomPolyline", "([D[DILjava/lang/String;)I"},
      {"jniCreateCustomPolygon", "([D[DILjava/lang/String;)I"},
      {"jniCreateCustomPointImage", "(Ljava/lang/String;[IIIIIDDILjava/lang/String;)I"},
      {"jniModifyCustomShape", "(Ljava/lang/String;ILjava/lang/String;)I"},
      {"jniDeleteCustomShape", "(Ljava/lang/String;)I"},
      {"jniModifyMarkerPosition", "(Ljava/lang/String;DDI)I"},
      {"jniLngLatToMeter", "(DD)Ljava/lang/String;"},
      {"jniMeterToLngLat", "(DD)Ljava/lang/String;"},
      {"jniGetRouteDataForAR", "(Ljava/lang/String;I)Ljava/lang/String;"},
      {"jniGetDoorCoords", "(Ljava/lang/String;)Ljava/lang/String;"},
      {"jniGetFloorOutline", "()Ljava/lang/String;"},
  };

  static final String BUILDING = "CBM0001";
  static final int WIDTH = 320;
  static final int HEIGHT = 240;

  static TestApp app;
  static OffscreenSurface gl;
  static Path appData;
  static byte[] blob;

  static <T> T onGl(Callable<T> work) throws Exception {
    return app.onGl(work);
  }

  @BeforeAll
  static void start() throws Exception {
    appData = TestApp.loadLibrary("native-table");
    blob = TestApp.built("sample.imb");
    app = TestApp.startContext(WIDTH, HEIGHT);
    gl = app.gl;
  }

  @AfterAll
  static void stop() throws Exception {
    app.stop();
  }

  static String descriptor(Class<?> type) {
    if (type.isArray()) return "[" + descriptor(type.getComponentType());
    if (type == void.class) return "V";
    if (type == boolean.class) return "Z";
    if (type == byte.class) return "B";
    if (type == char.class) return "C";
    if (type == short.class) return "S";
    if (type == int.class) return "I";
    if (type == long.class) return "J";
    if (type == float.class) return "F";
    if (type == double.class) return "D";
    return "L" + type.getName().replace('.', '/') + ";";
  }

  static String signature(Method m) {
    StringBuilder s = new StringBuilder("(");
    for (Class<?> p : m.getParameterTypes()) s.append(descriptor(p));
    return s.append(')').append(descriptor(m.getReturnType())).toString();
  }

  static Map<String, Method> declaredNatives() {
    Map<String, Method> natives = new LinkedHashMap<>();
    for (Method m : IMJniWrapper.class.getDeclaredMethods()) {
      if (!Modifier.isNative(m.getModifiers())) continue;
      assertTrue(Modifier.isStatic(m.getModifiers()) && Modifier.isPublic(m.getModifiers()),
          m.getName() + " is public static");
      assertTrue(natives.put(m.getName(), m) == null, m.getName() + " is not overloaded");
    }
    return natives;
  }

  @Test
  void theHostClassDeclaresExactlyTheInterfaceNatives() {
    Map<String, Method> natives = declaredNatives();
    assertEquals(92, NATIVES.length);
    assertEquals(92, natives.size());
    for (String[] row : NATIVES) {
      Method m = natives.get(row[0]);
      assertNotNull(m, row[0] + " is declared");
      assertEquals(row[1], signature(m), row[0]);
    }
    for (String name : NOT_YET_BOUND) assertTrue(natives.containsKey(name), name);
  }

  /** What every argument of a sweep call holds. */
  enum Arguments {
    NULLS, EMPTY, ONE_ELEMENT;

    Object value(Class<?> type) {
      boolean one = this == ONE_ELEMENT;
      if (type == boolean.class) return one;
      if (type == int.class) return one ? 1 : 0;
      if (type == float.class) return one ? 1f : 0f;
      if (type == double.class) return one ? 1.0 : 0.0;
      if (type == String.class) return this == NULLS ? null : one ? "x" : "";
      if (this == NULLS) return null;
      int n = one ? 1 : 0;
      if (type == int[].class) return new int[n];
      if (type == float[].class) return new float[n];
      if (type == double[].class) return new double[n];
      if (type == byte[].class) return new byte[n];
      throw new AssertionError("no sweep value for " + type);
    }
  }

  // Puts back what a sweep call may have taken away (data path, cached blob,
  // building on screen, surface size, logging), so later calls still reach
  // the engine's paths that need a building.
  static void restore(boolean withBuilding) {
    IMJniWrapper.jniSetLogOpen(false);
    IMJniWrapper.jniSetAppDataPath(appData.toString());
    IMJniWrapper.jniSurfaceChanged(WIDTH, HEIGHT);
    if (!withBuilding) return;
    IMJniWrapper.jniParseBuildingData(blob, false);
    assertEquals(0, IMJniWrapper.jniLoadBuildingData(BUILDING, 1));
  }

  static final Set<String> DISTURBING = Set.of("jniSetLogOpen", "jniSetAppDataPath",
      "jniSurfaceChanged", "jniClearAllCache", "jniClearCache", "jniParseBuildingData",
      "jniLoadBuildingData", "jniLoadStyle");

  // Calls every native once with the given arguments; the names of those that
  // were not bound.
  static List<String> sweep(Arguments kind, boolean withBuilding) throws Exception {
    Map<String, Method> natives = declaredNatives();
    List<String> unbound = new ArrayList<>();
    for (String[] row : NATIVES) {
      Method m = natives.get(row[0]);
      Class<?>[] types = m.getParameterTypes();
      Object[] args = new Object[types.length];
      for (int i = 0; i < types.length; i++) args[i] = kind.value(types[i]);
      Object result;
      try {
        result = m.invoke(null, args);
      } catch (InvocationTargetException e) {
        if (e.getCause() instanceof UnsatisfiedLinkError) {
          unbound.add(row[0]);
          continue;
        }
        throw new AssertionError(row[0] + " threw", e.getCause());
      }
      // Hosts read strings and lists without a null check; a tap on a feature
      // without an identifier is the one documented null.
      if (m.getReturnType() != void.class && !m.getReturnType().isPrimitive()
          && !row[0].equals("jniSelectXY")) {
        assertNotNull(result, row[0] + " with " + kind);
      }
      if (DISTURBING.contains(row[0])) restore(withBuilding);
    }
    return unbound;
  }

  @ParameterizedTest
  @EnumSource(Arguments.class)
  void everyNativeIsBoundAndTakesDegenerateArgumentsWithoutABuilding(Arguments kind)
      throws Exception {
    List<String> unbound = onGl(() -> {
      restore(false);
      return sweep(kind, false);
    });
    assertEquals(new TreeSet<>(NOT_YET_BOUND), new TreeSet<>(unbound),
        "unbound natives (update NOT_YET_BOUND when a row lands)");
  }

  @ParameterizedTest
  @EnumSource(Arguments.class)
  void everyNativeTakesDegenerateArgumentsWithABuildingOnScreen(Arguments kind) throws Exception {
    List<String> unbound = onGl(() -> {
      TestApp.loadSampleStyles();
      restore(true);
      IMJniWrapper.jniSetupBuildingSearch();
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[1024]);
      List<String> missing = sweep(kind, true);
      // The engine still draws after the sweep.
      IMJniWrapper.jniOperateBeforDraw();
      IMJniWrapper.jniDrawFrame(new int[1024]);
      return missing;
    });
    assertEquals(new TreeSet<>(NOT_YET_BOUND), new TreeSet<>(unbound));
  }
}
