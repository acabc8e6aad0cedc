package com.orvo.api.im.mapcore;

import com.orvo.api.im.util.IMSearchResult;

/**
 * The native interface of the indoor-map engine: the 92 static natives that
 * libindoormap.so registers when it is loaded (the library refuses to load
 * without this class). Most apps use the typed facade
 * {@code com.orvo.indoormap.IndoorMap} instead, which keeps the rules below
 * for them.
 *
 * <p><b>Threads.</b> Natives marked <i>GL thread</i> create, use or delete GL
 * objects and must be called from the one thread whose GL context is current
 * (a phone's {@code GLSurfaceView} render thread). Every other native may be
 * called from any thread, the UI thread included; the engine locks what it
 * shares with the frame. Indexing and searching work on any thread, but run
 * them on a worker: on the GL thread they hold the frames.
 *
 * <p><b>Coordinates.</b> Positions the app passes and gets are longitude and
 * latitude in degrees (WGS 84). <i>Map metres</i> are spherical Mercator
 * metres from the centre of the current building's outline, x east, y north
 * (at latitude φ one map metre is cos φ metres on the ground). Screen points
 * are pixels from the top left, y down. Pairs come back as text "a,b" with
 * six decimals ({@code "113.936851,22.531449"}).
 *
 * <p><b>Failures.</b> No native throws for bad data or a missing
 * prerequisite, with one exception: a search that has hits while the class
 * {@link IMSearchResult} is missing from the app leaves a
 * {@code NoClassDefFoundError} pending, which the JVM throws when the native
 * returns (ship that class with this one). Natives that return an int answer
 * 0 for success and -1 for failure unless their documentation says
 * otherwise; several natives return nothing ({@code void}) and say how the
 * outcome can be read back. Null strings read as empty text; arrays shorter
 * than what a native reads are refused or read as far as they go, never read
 * past; a native never writes more entries into an app's array than it
 * holds. Text results are "" when there is nothing (no building, nothing
 * found); search lists are empty, never null. The engine's log lines (tag
 * "IndoorLog", off until {@link #jniSetLogOpen}) name what was refused.
 *
 * <p><b>Pixels.</b> Pixel arrays are ARGB ints (0xAARRGGBB), row by row from
 * the top left. The engine turns them into RGBA bytes in place, so after the
 * call the app's array holds the converted values: pass a copy when the
 * array is used again.
 */
public final class IMJniWrapper {
  private IMJniWrapper() {}

  /**
   * The names of the features of the floor on screen (regions, shops,
   * facilities), in the engine's order, each followed by ";": "A;;C;" for
   * features named "A", unnamed and "C". Any thread. "" without a floor.
   */
  public static native String jniGetAllFeatureNameOnFloor();

  /**
   * The content identifiers of the features of the floor on screen, in the
   * order of {@link #jniGetAllFeatureNameOnFloor}, each followed by ";". Any
   * thread. "" without a floor.
   */
  public static native String jniGetAllFeatureCMSIDOnFloor();

  /**
   * The identifiers of the features of the floor on screen, in the order of
   * {@link #jniGetAllFeatureNameOnFloor}, each followed by ";"; feature i's
   * centre (map metres) goes into {@code centerX[i]} and {@code centerY[i]}
   * and its category code into {@code categories[i]}, as far as each array
   * holds (any may be null). Pass arrays as long as the list. Any thread.
   * "" without a floor.
   */
  public static native String jniGetAllFeaturePropertyOnFloor(double[] centerX, double[] centerY, int[] categories);

  /**
   * Loads a style: the type map text and the style table text, CSV or JSON
   * (docs/styles.md). It also connects the engine to its building data, so
   * call it once before the first building is shown: a load without a style
   * answers 0 but draws nothing. Floors loaded afterwards use the new style;
   * the floor on screen keeps its own until it is loaded again. Then hand
   * over the icons again ({@link #jniSetIconsImage}). Any thread.
   *
   * <p>Returns nothing. A style the engine cannot read (a null text, JSON
   * that does not parse, a table without one style record it can read) is
   * refused whole and the previous style stays in use; read the outcome with
   * {@link IMStyleStatus#jniGetLastStyleLoad} (0 taken, -1 refused).
   */
  public static native void jniLoadStyle(String typeMap, String styleTable);

  /**
   * The GL surface was created or resized to width × height pixels. Sets up
   * the engine's GL state (shader program and GL settings) for the context
   * current now and, with a floor on screen, rebuilds that floor's GL
   * buffers for it. Call it at least once before the first building, and
   * again after every new context (a phone destroys its context when the app
   * is paused): the map then draws as before once the label exchange was
   * prepared again ({@link #jniLoadFeatureNames} ...
   * {@link #jniSetTextureParas}). A size beyond the GL viewport limit is
   * drawn at the limit, with an error log line. GL thread.
   */
  public static native void jniSurfaceChanged(int width, int height);

  /**
   * Draws one frame (call {@link #jniOperateBeforDraw} first) and writes the
   * text numbers of the labels it placed but has no text bitmap for into
   * {@code textRequests}, as many as the array holds; the rest are asked
   * again in the following frames. Returns how many it wrote: answer them
   * with {@link #jniUpdateTextTexture} before the next frame. Returns 0 and
   * draws nothing while no building is loaded (or after a failed load), and
   * with a null array. GL thread.
   */
  public static native int jniDrawFrame(int[] textRequests);

  /**
   * A two-finger turn by {@code radians} (positive: counter-clockwise on
   * screen) about the screen point (x, y), pixels. The camera animates to
   * it. A turn that is not a finite number or beyond 10^4 radians is refused
   * and nothing moves. Any thread.
   */
  public static native void jniMapRotate(float x, float y, float radians);

  /**
   * A pan by dx pixels to the right and dy pixels upward (opposite to screen
   * y: a finger that moved (dx, dy) on screen is {@code jniMapTranslate(dx,
   * -dy)}). A pan that would take the building out of view, or that is not a
   * finite number, is refused and nothing moves. Any thread.
   */
  public static native void jniMapTranslate(float dx, float dy);

  /**
   * A pinch by {@code factor} (above 1 zooms in) about the screen point (x,
   * y), pixels; the zoom stays within its limits (0.1 to the finest the
   * building allows, about 0.004 m per pixel). A factor that is 0, negative
   * or not finite is refused. Any thread.
   */
  public static native void jniMapScale(float x, float y, float factor);

  /**
   * A tilt by {@code radians}: negative tilts the map away (the top of the
   * screen looks further), to at most -80 degrees (-1.396 radians); 0 is
   * straight down. (x, y) is not used. Any thread.
   */
  public static native void jniMapIncline(float x, float y, float radians);

  /** Turns the map to an absolute angle in radians (0 north up), animated. Any thread. */
  public static native void jniSetMapRotate(float radians);

  /**
   * Centres the view on the building's centre, then pans by (x, y) pixels as
   * {@link #jniMapTranslate} does (y upward); z shifts the view in depth and
   * is normally 0. Any thread.
   */
  public static native void jniSetMapTranslate(float x, float y, float z);

  /**
   * Zooms to an absolute scale (1 the view fitted to the building when it
   * was loaded; 2 twice as large), about the screen centre, animated, within
   * the zoom limits. A scale that is not a positive finite number is refused.
   * Any thread.
   */
  public static native void jniSetMapScale(float scale);

  /** Tilts to an absolute angle in radians, 0 (straight down) to -1.396 (-80 degrees). Any thread. */
  public static native void jniSetMapIncline(float radians);

  /** No turn and no tilt (the zoom and centre stay), animated. Any thread. */
  public static native void jniResetMap();

  /** The map's turn in radians (the target of a running animation). 0 without a floor. Any thread. */
  public static native float jniGetMapRotate();

  /** The map's tilt in radians, 0 to -1.396. 0 without a floor. Any thread. */
  public static native float jniGetMapIncline();

  /** The map's zoom (1 fitted when loaded). 0 without a floor. Any thread. */
  public static native float jniGetMapScale();

  /**
   * Where the building's centre lies on screen relative to the screen
   * centre, "x,y" in pixels (x right, y down), for the view the camera is
   * heading for. "0.000000,0.000000" without a floor. Any thread.
   */
  public static native String jniGetMapTranslate();

  /**
   * True when the point (degrees) lies inside the outline of the building on
   * screen; false outside and without a floor. Any thread.
   */
  public static native boolean jniPositionInBuilding(double lon, double lat);

  /**
   * Metres on the ground one screen pixel covers across the middle of the
   * screen, for the view drawn now. 0 without a floor. Any thread.
   */
  public static native double jniGetScaleUnit();

  /** Centres the view on a point in degrees, animated. 0, or -1 without a floor. Any thread. */
  public static native int jniSetLocationCenter(double lon, double lat);

  /** Centres the view on a screen point (pixels), animated. 0, or -1 without a floor. Any thread. */
  public static native int jniSetScreenCenter(double x, double y);

  /**
   * Brings features into view, centred: identifiers separated by ";" ("a;b"
   * frames both, "a;" only a). Unknown identifiers and "" change nothing.
   * Returns nothing. Any thread.
   */
  public static native void jniSetFeatureCenter(String ids);

  /**
   * The point under a screen point (pixels) on the map plane, "lon,lat" in
   * degrees, following the camera as it animates. "0.000000,0.000000"
   * without a floor. Any thread.
   */
  public static native String jniConvertScreenToWorld(double x, double y);

  /**
   * Where a point in degrees lies on screen, "x,y" in pixels (may lie off
   * screen). "0.000000,0.000000" without a floor. Any thread.
   */
  public static native String jniConvertWorldToScreen(double lon, double lat);

  /**
   * A building blob as the building-data service sends it (a status byte,
   * then the scrambled, compressed building): decoded, checked and written
   * to the cache (when a data path is set); with {@code makeCurrent} also
   * made the current building for queries and search (not drawn until
   * {@link #jniLoadBuildingData}). Any thread; decoding a large building
   * takes a moment, so use a worker.
   *
   * <p>Returns nothing. A blob that does not decode (empty, a non-zero
   * status byte, damaged, cut short, scrambled with another key) is refused
   * with a log line and changes nothing. Read the outcome with
   * {@link IMCacheStatus#jniGetLastCacheWriteResult} (kept, no building, or
   * why the cache could not keep it), or, without that class, with
   * {@link #jniGetBuildingDataVersion} (the new version once it is cached).
   */
  public static native void jniParseBuildingData(byte[] response, boolean makeCurrent);

  /**
   * The app's data folder: buildings are cached in its {@code cache/} folder,
   * one file per building, and shown from there even after a restart. Set it
   * before the first blob; "" or null stops caching. Any thread.
   */
  public static native void jniSetAppDataPath(String path);

  /**
   * Removes everything in the cache folder (links as links, empty folders
   * too), logging what it could not remove. Returns nothing. Any thread.
   */
  public static native void jniClearAllCache();

  /**
   * Removes one building's cached file. Returns nothing; an identifier that
   * cannot name a cache file (empty, "." or "..", with "/", "\" or ";", over
   * 31 bytes) is refused. Read the outcome with
   * {@link #jniGetCachedBuildingIds}. Any thread.
   */
  public static native void jniClearCache(String buildingId);

  /**
   * The identifiers of the cached buildings, separated by ";" ("CBM0001;HB0042");
   * "" for none, null only when the engine is gone (after unload). Any thread.
   */
  public static native String jniGetCachedBuildingIds();

  /**
   * The data version of a building's cached copy (the service's version
   * number, a positive integer); 0 when it is not cached or the identifier
   * cannot name a cache file. Any thread.
   */
  public static native int jniGetBuildingDataVersion(String buildingId);

  /**
   * Shows a building at a floor: the current building, else its cached copy.
   * Floor 0, or a floor the building lacks, shows its default floor. The
   * camera is fitted to the building; the route, custom shapes and extension
   * objects are dropped. Prepare the label exchange afterwards
   * ({@link #jniLoadFeatureNames} ... {@link #jniSetTextureParas}). GL thread;
   * it holds the GL thread until the floor is built.
   *
   * @return 0 when shown; 2 when the building is neither current nor cached
   *     (or its identifier cannot name a cache file); 1 when its cached copy
   *     does not decode. After a failure frames draw nothing until a load
   *     succeeds.
   */
  public static native int jniLoadBuildingData(String buildingId, int floor);

  /**
   * Builds the search index of the current building: every named shop and
   * facility of every floor, by its English and Chinese names. A second call
   * for the same building (same identifier, data version and content) does
   * nothing; another building is indexed afresh. It grows with the building:
   * call it from a worker thread. Returns nothing; a search before it finds
   * nothing.
   */
  public static native void jniSetupBuildingSearch();

  /**
   * With true, cuts a running {@link #jniSetupBuildingSearch} short (from
   * another thread); what was indexed so far answers until the next
   * {@link #jniSetupBuildingSearch}, which indexes the whole building. Any
   * thread.
   */
  public static native void jniSetupSearchStop(boolean stop);

  /**
   * The floors of a building (current or cached): "number,shortName,name"
   * per floor, lowest first, ";" between ("-1,B1,B1;1,1,1F"). "" for a
   * building the engine does not know. Any thread.
   */
  public static native String jniGetBuildingFloorInfosString(String buildingId);

  /**
   * A building (current or cached): "id,name,altName,floorCount,defaultFloor"
   * ("CBM0001,Crescent Bay Mall,新月湾购物中心,4,1"); "" for a building the
   * engine does not know or whose blob never decoded. Any thread.
   */
  public static native String jniGetBuildingInfosString(String buildingId);

  /**
   * The floor numbers of a building, lowest first, ";" between ("-1;1;2;3");
   * "" for a building the engine does not know. Any thread.
   */
  public static native String jniGetBuildingFloorIndexesString(String buildingId);

  /**
   * Shows another floor of the building on screen, keeping the view; a floor
   * the building lacks shows its default floor. Prepare the label exchange
   * afterwards. GL thread.
   *
   * @return 0 when shown; -1 without a building, and when no GL context is
   *     current on the calling thread (called off the GL thread: refused with
   *     an error log line, nothing changes)
   */
  public static native int jniSwitchFloor(int floor);

  /**
   * The label texts of the scene on screen, each followed by " ;" (space,
   * semicolon): "A ;B ;". The position of a text in the list is its text
   * number, which {@link #jniDrawFrame} asks for. Call it after every load,
   * floor switch and surface change. GL thread (part of the label exchange).
   */
  public static native String jniLoadFeatureNames();

  /**
   * Fills four arrays, one entry per text number of
   * {@link #jniLoadFeatureNames}, as far as each holds: the text size (30
   * shows a bitmap at its own size, 15 at half), the text colour 0xAARRGGBB,
   * the style's first label parameter (the sample uses 1 for bold) and the
   * number of characters. Pass arrays as long as the name list. GL thread.
   */
  public static native void jniLoadFeatureAttrib(float[] sizes, int[] colors, int[] styleValues, int[] charCounts);

  /**
   * Gives the scene on screen an empty text texture of textureWidth ×
   * textureHeight pixels whose rows are {@code charHeight} pixels high, and
   * hands it the icon atlas and the marks and colours kept by identifier.
   * Texts are packed into it from the top left in request order; texts that
   * fall below its bottom are not shown (size it for a floor's texts: 2048 ×
   * 2048 with rows of 34 holds about 60 rows). A row height outside 0 to
   * 4096 or a side outside 0 to 4096 is refused with a log line and nothing
   * changes. Returns nothing. GL thread.
   */
  public static native void jniSetTextureParas(float charHeight, int textureWidth, int textureHeight);

  /**
   * The icons the styles name: {@code count} bitmaps whose ARGB pixels lie
   * one after another in {@code pixels} (icon i is heights[i] rows of
   * widths[i]), and their names joined by ";" in the same order. They are
   * packed, in order, in rows of a 1024 × 1024 atlas (what falls outside is
   * cut; an icon taller than 1024 is refused with a log line and packs as
   * nothing); an icon is drawn at its pixel size, centred on its label's
   * anchor, and the five marker images ("LocationUI" the position dot,
   * "SelectedUI", "SearchResult", "RouteStart", "RouteStop" the pop-up pins)
   * stand with their bottom centre on the place. Call it after every
   * {@link #jniLoadStyle}; the next {@link #jniSetTextureParas} brings it on
   * screen, and once the floor on screen has an atlas a new set replaces it
   * from the next frame on. A pixel array shorter than the sizes need is
   * refused with a log line. Returns nothing. Any thread.
   */
  public static native void jniSetIconsImage(int[] pixels, int[] widths, int[] heights, int count, String names);

  /**
   * What lies under a tap at (x, y), pixels: the identifier of the shop,
   * facility or extension object; for one of the app's image markers its
   * identifier followed by ";". "" for nothing; null for a feature that has
   * no identifier. It selects nothing by itself. Any thread.
   */
  public static native String jniSelectXY(float x, float y);

  /**
   * Draws a route: route-planning JSON (docs/routes.md), on every floor it
   * passes; the floor on screen shows its own part with direction arrows.
   * The previous route goes in every case; a text that is not a route
   * (docs/routes.md lists what is refused) draws none. Always returns -1,
   * also on success: read the route back with {@link #jniGetRouteData}.
   * Dropped by every {@link #jniLoadBuildingData}, so set it after the
   * building is shown. Any thread.
   */
  public static native int jniSetRouteData(String json);

  /** Removes the route. Always 0. Any thread. */
  public static native int jniClearRouteData();

  /** The route-planning JSON of the route drawn now; "" for none. Any thread. */
  public static native String jniGetRouteData();

  /** Marks a place as the route's start (its "RouteStart" pin); replaces the previous start. Any thread. */
  public static native void jniSetRouteStart(String id);

  /** Removes the route's start mark. Any thread. */
  public static native void jniClearRouteStart();

  /** Marks a place as the route's end (its "RouteStop" pin); replaces the previous end. Any thread. */
  public static native void jniSetRouteStop(String id);

  /** Removes the route's end mark. Any thread. */
  public static native void jniClearRouteStop();

  /** Clears the selection. Any thread. */
  public static native void jniClearSelected();

  /**
   * Colours places (identifiers joined by ";") until
   * {@link #jniClearFeatureColor}: {@code color} is the hex text
   * "0xAARRGGBB" or "AARRGGBB" (alpha first; six digits read as alpha 0,
   * invisible; "#" is not read). Kept across floor switches. Any thread.
   */
  public static native void jniSetFeatureColor(String ids, String color);

  /** Removes one place's colour. Any thread. */
  public static native void jniClearFeatureColor(String id);

  /** Removes the search-result marks of {@link #jniSelectSearch}. Any thread. */
  public static native void jniClearSearchResult();

  /**
   * How far the drawn view still is from where gestures and centring sent
   * it: 0 once it has arrived (an app that draws on demand keeps asking for
   * frames until then), a positive number while it moves (a relative
   * measure, not pixels), -1 without a floor. Any thread.
   */
  public static native int jniGetAnimationDistance();

  /** The identifier of the current building; "" for none. Any thread. */
  public static native String jniGetCurrentBuildingId();

  /** The number of the floor on screen; 0 before a building is shown. Any thread. */
  public static native int jniGetCurrentFloorNo();

  /**
   * Shows the user's position with the "LocationUI" icon while that floor
   * is on screen: a point in degrees, and the heading in degrees clockwise
   * from north (the map's north, not the top of the screen), which the
   * icon's top edge points to. The fifth argument is not used. Always 0. Any
   * thread.
   */
  public static native int jniSetLocatingPosition(double lon, double lat, int floor, double heading, double second);

  /** Removes the user's position. Any thread. */
  public static native void jniClearLocatingPosition();

  /**
   * Places whose names hold every one of the words, in any order (the last
   * may be the start of a longer word), Latin letters regardless of case,
   * Chinese by character; floor 0 for every floor. Hits come floor by floor
   * (ascending), best first within a floor; their {@code score} is the rank
   * (smaller is better). Quotes, "*", "-", parentheses and OR, AND, NOT,
   * NEAR have no meaning of their own. Only the first 256 bytes of the words
   * are read. Empty or null words list every indexed place; words of blanks
   * alone find nothing. Needs {@link #jniSetupBuildingSearch}. Any thread
   * (a worker, not the GL thread).
   */
  public static native java.util.List<IMSearchResult> jniSearchByName(String name, int floor);

  /**
   * Places of one type, a quoted SQL literal of one of the types
   * {@link #jniGetAllSearchType} lists ("'TOILET'", "'RETAIL'"); floor 0 for
   * every floor. Anything else than one plain quoted text or number
   * answers an empty list. Any thread.
   */
  public static native java.util.List<IMSearchResult> jniSearchByType(String type, int floor);

  /** The place of one identifier, a quoted SQL literal ("'CBM-S0025'"); else as {@link #jniSearchByType}. Any thread. */
  public static native java.util.List<IMSearchResult> jniSearchByID(String id);

  /**
   * Places on a floor within {@code maxDistance} metres (on the ground) of a
   * point in degrees, nearest first, at most {@code maxCount}; their
   * {@code score} is the distance in metres. Any thread.
   */
  public static native java.util.List<IMSearchResult> jniSearchByDistance(double lon, double lat, int floor, double maxDistance, int maxCount);

  /**
   * As {@link #jniSearchByDistance}, for places of the given categories:
   * quoted SQL literals joined by ";" ("'601';'602'"; a quote inside a
   * literal is doubled). A list with anything else answers an empty list.
   * Any thread.
   */
  public static native java.util.List<IMSearchResult> jniSearchByDistanceAndCat(double lon, double lat, int floor, double maxDistance, String categories, int maxCount);

  /**
   * As {@link #jniSearchByDistanceAndCat}, around a place given by its
   * identifier as a quoted literal ("'CBM-S0025'"), on its floor. Any thread.
   */
  public static native java.util.List<IMSearchResult> jniSearchByIDAndCat(String id, double maxDistance, String categories, int maxCount);

  /**
   * Every place of the given categories (quoted literals joined by ";") on a
   * floor, 0 for every floor. Any thread.
   */
  public static native java.util.List<IMSearchResult> jniSearchByCategories(String categories, int floor);

  /**
   * Selects one place (its highlight and "SelectedUI" pin), replacing the
   * selection; kept across floor switches, dropped when another building is
   * shown. Always returns -1, also on success. Any thread.
   */
  public static native int jniSelectFeature(String id);

  /** Selects several places (identifiers joined by ";"). Always returns -1, also on success. Any thread. */
  public static native int jniSelectFeatures(String ids);

  /** Marks places as search results ("SearchResult" pins), identifiers joined by ";". Always 0. Any thread. */
  public static native int jniSelectSearch(String ids);

  /**
   * The types the search index holds, ";" between ("ANCHOR;ATM;DINING;...");
   * "" before indexing. Any thread.
   */
  public static native String jniGetAllSearchType();

  /**
   * Answers a frame's text requests, in request order: {@code widths[i]} is
   * the pixel width of the bitmap for request i; {@code rects} holds (x, y,
   * width) per bitmap where the engine packs it (left to right in rows of the
   * row height, a new row when a text would pass the right edge; mirror that
   * packing); {@code pixels} holds the bitmaps one after another, each width
   * × row height ARGB ints, row by row. A width that is negative, not a
   * number or wider than the texture leaves that label waiting; answers
   * beyond the requests are ignored. GL thread.
   */
  public static native void jniUpdateTextTexture(int[] pixels, float[] floats, int[] ints);

  /**
   * The extension texts the last {@link #jniDrawExtension} asked for, each
   * followed by ";"; their colours (0xAARRGGBB) go into {@code colors} as far
   * as it holds. GL thread, right after {@link #jniDrawExtension}.
   */
  public static native String jniGetOutDoorText(int[] colors);

  /**
   * Answers the extension texts: one bitmap of width × height ARGB pixels
   * holding the texts in rows of {@code scale} pixels, left to right in
   * request order (a text that does not fit the rest of a row starts a new
   * one), and each text's width in {@code floats}. GL thread.
   */
  public static native void jniSetOutDoorText(int[] pixels, float[] floats, float scale, int width, int height);

  /**
   * Extension objects (roads, zones, points around the building;
   * docs/extension-blob.md says what a blob holds and what is refused) for
   * the current building; null removes them. They go when another building
   * is shown. Returns nothing. Any thread.
   */
  public static native void jniSetExtensionData(byte[] data);

  /**
   * Draws the extension objects (call it each frame, before
   * {@link #jniDrawFrame}) and returns how many texts they need; then read
   * them with {@link #jniGetOutDoorText} and answer with
   * {@link #jniSetOutDoorText}. 0 without objects. GL thread.
   */
  public static native int jniDrawExtension();

  /** Switches the drawing of extension objects on or off. Any thread. */
  public static native void jniSetDrawExtensionEnable(boolean enable);

  /** The detail text of an extension object (by the identifier a tap answered); "" for none. Any thread. */
  public static native String jniGetExtensionDetail(String id);

  /**
   * Switches the engine's log lines on or off (off at start): tag
   * "IndoorLog", debug and error priority, to logcat on a phone and stderr
   * on the desktop, each ending with the source file, line, function and
   * build stamp. Any thread.
   */
  public static native void jniSetLogOpen(boolean on);

  /**
   * Applies the work other threads queued for the frame (marks, colours,
   * icons) and prepares the camera; call it before every
   * {@link #jniDrawFrame}. GL thread.
   */
  public static native void jniOperateBeforDraw();

  /**
   * Gives the label of one feature its own icon: width × height ARGB pixels
   * (at most 4096 wide and 1024 high), for the feature of identifier {@code name}.
   * 0, or -1 for a pixel array shorter than the size, a size out of range,
   * or no floor on screen. Any thread.
   */
  public static native int jniSetIconByInterface(int[] pixels, int width, int height, String name);

  /**
   * A polyline of the app's own on a floor: points in degrees
   * ({@code ys} at least as long as {@code xs}), under an identifier the app
   * chooses. Style it with {@link #jniModifyCustomShape}. Shapes on other
   * floors are kept and shown with their floor; all go when another building
   * is shown. 0, or -1 for a used identifier, no points, or a point that is
   * not finite. Any thread.
   */
  public static native int jniCreateCustomPolyline(double[] xs, double[] ys, int floor, String id);

  /** A polygon of the app's own, as {@link #jniCreateCustomPolyline}. Any thread. */
  public static native int jniCreateCustomPolygon(double[] xs, double[] ys, int floor, String id);

  /**
   * An image marker at a point in degrees on a floor: width × height ARGB
   * pixels (at most 4096 × 4096), drawn at their pixel size with the pixel
   * (anchorX, anchorY) on the point ((width / 2, height) for a pin standing
   * on it). Markers with the same {@code imageName} share the first one's
   * pixels. A tap on it answers its identifier followed by ";". 0, or -1 for
   * a used identifier, a pixel array shorter than the size, a point that is
   * not finite or a floor the building lacks. Any thread.
   */
  public static native int jniCreateCustomPointImage(String imageName, int[] pixels, int width, int height, int anchorX, int anchorY, double lon, double lat, int floor, String id);

  /**
   * Styles a polyline or polygon: property 0 the fill colour, 1 the line
   * colour (both exactly "0xAARRGGBB", ten characters), 2 the line width in
   * pixels ("4", "2.5"). 0 when set, also for a marker (which has none of
   * them); -1 for an unknown identifier or property, or a colour of another
   * form. Any thread.
   */
  public static native int jniModifyCustomShape(String id, int property, String value);

  /** Removes a shape or marker of the app's. 0, or -1 for an unknown identifier. Any thread. */
  public static native int jniDeleteCustomShape(String id);

  /**
   * Moves a marker to a point in degrees, possibly on another floor. 0 (also
   * for a polyline or polygon, which do not move), or -1 for an unknown
   * identifier or a point that is not finite. Any thread.
   */
  public static native int jniModifyMarkerPosition(String id, double lon, double lat, int floor);

  /** Map metres of a point in degrees, "x,y" (relative to the current building's centre). Any thread. */
  public static native String jniLngLatToMeter(double lon, double lat);

  /** Degrees of a point in map metres, "lon,lat". Any thread. */
  public static native String jniMeterToLngLat(double x, double y);

  /**
   * The points of a route on one floor for an augmented-reality view (a
   * camera view that draws the way over the live picture, hence "ForAR"):
   * route-planning JSON in, "lon;lat;lon;lat;..." out, degrees with six
   * decimals, the floor's route points in travel order followed by the
   * route's end point (whatever its floor). "" for a text that is not a
   * route. The route must belong to the current building. Any thread.
   */
  public static native String jniGetRouteDataForAR(String text, int floor);

  /**
   * Door positions from door data text: for every line with at least eight
   * comma-separated fields whose seventh and eighth are not empty, its
   * first, seventh and eighth fields followed by ";" each. Any thread.
   */
  public static native String jniGetDoorCoords(String doorText);

  /**
   * The outline of the floor on screen: "x;y;x;y;...;" in absolute spherical
   * Mercator metres (not map metres, not degrees). "" without a floor. Any
   * thread.
   */
  public static native String jniGetFloorOutline();
}
