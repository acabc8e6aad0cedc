package com.orvo.indoormap;

import com.orvo.api.im.mapcore.IMCacheStatus;
import com.orvo.api.im.mapcore.IMFrameStats;
import com.orvo.api.im.mapcore.IMJniWrapper;
import com.orvo.api.im.mapcore.IMRoutePlanner;
import com.orvo.api.im.mapcore.IMScrambleKey;
import com.orvo.api.im.mapcore.IMStyleStatus;
import com.orvo.api.im.mapcore.IMVersion;
import com.orvo.api.im.util.IMSearchResult;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import java.util.concurrent.CopyOnWriteArrayList;
import java.util.stream.Stream;

/**
 * An indoor map: the one object an app talks to. It drives the engine's
 * natives ({@link IMJniWrapper}) and keeps their rules for you: calls that
 * need the GL thread are run there through a {@link GlQueue}, label texts
 * and icons are painted through a {@link LabelPainter} and an
 * {@link IconSet}, and what the engine answers in text comes back as
 * objects ({@link Building}, {@link Floor}, {@link Place},
 * {@link SearchHit}, {@link Tap}, {@link Route}).
 *
 * <p>Threads. Every method may be called from any thread unless its
 * documentation says otherwise. Loading and showing buildings and floors
 * and rendering run on the GL thread: called from another thread they are
 * queued there and the caller waits for the answer. Searching, indexing and
 * route planning run on the calling thread; call them from a worker, not
 * from the GL thread (indexing a building takes a moment, planning on a
 * large venue up to a second). Listeners are called on the thread their
 * documentation names.
 *
 * <p>Failures. Nothing here throws for what the engine or the data refuse:
 * loads answer a {@link LoadResult} that says why, routes a
 * {@link RouteResult}, shape calls false, searches an empty list. Wrong use
 * of the SDK itself throws at once: {@link NullPointerException} for a null
 * argument a method needs, {@link IllegalArgumentException} for a bitmap
 * whose pixels do not fit its size, {@link IllegalStateException} for a
 * second map in one process or an image asked of a phone's map.
 *
 * <p>The engine is one per process: open one map at a time and close it when
 * done ({@link #close()}).
 *
 * <p>On a phone: make the map with {@link #IndoorMap(GlQueue, MapOptions)}
 * and call {@link #onSurfaceCreated()}, {@link #onSurfaceChanged(int, int)}
 * and {@link #onDrawFrame()} from the {@code GLSurfaceView.Renderer} of the
 * same names (docs/android.md). On the desktop, {@link #offscreen} makes a
 * map that draws into an offscreen GL context on a thread of its own and
 * renders into images ({@link #renderToImage()}).
 */
public final class IndoorMap implements AutoCloseable {
  /** Shape properties of {@link IMJniWrapper#jniModifyCustomShape}. */
  static final int SHAPE_FILL_COLOUR = 0;
  static final int SHAPE_LINE_COLOUR = 1;
  static final int SHAPE_LINE_WIDTH = 2;
  /** Frames {@link #renderToImage()} draws at most while waiting for the labels to settle. */
  public static final int SETTLE_FRAMES = 200;
  // Frames in a row without text requests and camera movement before the
  // labels count as settled: labels that fit only once their real width is
  // known are placed in the frames after their text arrived.
  private static final int QUIET_FRAMES = 3;

  private static final Object OPEN_LOCK = new Object();
  private static IndoorMap open;

  private final GlQueue gl;
  private final LabelTexts labels;
  private final IconAtlas icons;
  private final Path dataFolder;
  private final boolean ownsDataFolder;
  private final OffscreenSurface[] offscreen;
  private final Thread offscreenThread;
  private final List<OnSelectionListener> selectionListeners = new CopyOnWriteArrayList<>();
  private final List<OnFloorChangeListener> floorListeners = new CopyOnWriteArrayList<>();
  private final List<OnLabelsSettledListener> settledListeners = new CopyOnWriteArrayList<>();
  private final Object parseLock = new Object();

  private volatile Building building;
  private volatile String selected = "";
  private volatile boolean styleTaken;
  private volatile int surfaceWidth;
  private volatile int surfaceHeight;
  // GL-thread state of the frame loop.
  private boolean sceneChanged;
  private int quietFrames;
  private volatile boolean settledTold;
  private ExtensionTexts extensionTexts;
  private volatile boolean closed;

  /**
   * Loads libindoormap.so from java.library.path (an Android app's
   * {@code lib/} folder, or {@code -Djava.library.path}). Once per process;
   * again does nothing.
   */
  public static void loadLibrary() {
    NativeLibraries.loadEngine();
  }

  /**
   * Loads libindoormap.so from a folder, such as the unpacked SDK; the
   * desktop's offscreen GL helper (libimhostgl.so) is then taken from there
   * too. Once per process; again does nothing.
   *
   * @throws UnsatisfiedLinkError when the folder holds no loadable library
   */
  public static void loadLibrary(Path folder) {
    NativeLibraries.loadEngine(folder);
  }

  /** The loaded library's release ("1.0.0"). Needs {@link #loadLibrary}. */
  public static String libraryVersion() {
    return IMVersion.jniGetVersion();
  }

  /**
   * The release of this jar, as its manifest names it; null when the classes
   * do not come from the SDK's jar (a build tree).
   */
  public static String sdkVersion() {
    return IndoorMap.class.getPackage().getImplementationVersion();
  }

  /**
   * The key that unscrambles building payloads, when the app's building-data
   * service scrambles with one of its own. Set it before the first building
   * is decoded; it applies to every later decode, cached buildings included.
   * Needs {@link #loadLibrary}.
   */
  public static void setScrambleKey(long key) {
    IMScrambleKey.jniSetScrambleKey(key);
  }

  /**
   * A map for a phone's GL surface (or any GL thread the app runs). The
   * library must be loaded. Nothing is drawn until the GL thread calls
   * {@link #onSurfaceCreated()} and {@link #onSurfaceChanged(int, int)}.
   *
   * @throws IllegalStateException when another map of this process is open
   */
  public IndoorMap(GlQueue gl, MapOptions options) {
    this(gl, options, null, null);
  }

  private IndoorMap(GlQueue gl, MapOptions options, OffscreenSurface[] offscreen,
      Thread offscreenThread) {
    Objects.requireNonNull(gl, "gl");
    MapOptions o = options != null ? options : new MapOptions();
    synchronized (OPEN_LOCK) {
      if (open != null) {
        throw new IllegalStateException("a map is already open in this process: close it first");
      }
      open = this;
    }
    this.gl = gl;
    this.offscreen = offscreen;
    this.offscreenThread = offscreenThread;
    this.labels = new LabelTexts(o.labelPainter != null ? o.labelPainter : new Java2DLabelPainter());
    this.icons = IconAtlas.of(o.icons != null ? o.icons : new SampleIcons());
    IMJniWrapper.jniSetLogOpen(o.logging);
    Path folder = o.dataFolder;
    boolean owned = false;
    if (folder == null) {
      try {
        folder = Files.createTempDirectory("indoormap-data");
        owned = true;
      } catch (IOException e) {
        synchronized (OPEN_LOCK) {
          open = null;
        }
        throw new IllegalStateException("no temporary data folder: " + e.getMessage(), e);
      }
    }
    this.dataFolder = folder.toAbsolutePath();
    this.ownsDataFolder = owned;
    IMJniWrapper.jniSetAppDataPath(dataFolder.toString());
  }

  /**
   * A map that draws into an offscreen GL context of its own (the desktop's
   * stand-in for a phone's surface), for kiosks, servers and tests. Its GL
   * thread is started here and ends with {@link #close()}. The library must
   * be loaded.
   *
   * @throws IllegalStateException when no GL context can be made (the
   *     message says why) or another map of this process is open
   */
  public static IndoorMap offscreen(int width, int height, MapOptions options) {
    GlQueue queue = new GlQueue();
    OffscreenSurface[] surface = new OffscreenSurface[1];
    Thread thread = new Thread(queue::runUntilClosed, "indoormap-gl");
    thread.setDaemon(true);
    thread.start();
    IndoorMap map;
    try {
      map = new IndoorMap(queue, options, surface, thread);
    } catch (RuntimeException e) {
      queue.close();
      throw e;
    }
    try {
      queue.call(() -> {
        surface[0] = new OffscreenSurface(width, height);
        map.onSurfaceCreated();
        map.onSurfaceChanged(width, height);
        return null;
      });
    } catch (RuntimeException e) {
      map.close();
      throw e;
    }
    return map;
  }

  /** An offscreen map with the default options. */
  public static IndoorMap offscreen(int width, int height) {
    return offscreen(width, height, null);
  }

  /** The queue of the map's GL thread. */
  public GlQueue glQueue() {
    return gl;
  }

  /** The app's data folder (the cache lives in its {@code cache/} folder). */
  public Path dataFolder() {
    return dataFolder;
  }

  // ---- Surface lifecycle (GL thread) -----------------------------------------

  /**
   * The GL thread's context is new: at start, and after the old one was lost
   * (a phone app's pause and resume destroys it). Binds the queue to this
   * thread. Follow it with {@link #onSurfaceChanged(int, int)}, which
   * rebuilds what the engine drew into the new context. GL thread only.
   */
  public void onSurfaceCreated() {
    gl.bindToCurrentThread();
    // The atlas goes to the new context with the next text texture.
    icons.install();
  }

  /**
   * The surface was created or resized, in pixels. The engine sets up its GL
   * state for the context current now and rebuilds the floor on screen for
   * it; the label texts are painted again. GL thread only.
   */
  public void onSurfaceChanged(int width, int height) {
    requireGlThread("onSurfaceChanged");
    surfaceWidth = width;
    surfaceHeight = height;
    IMJniWrapper.jniSurfaceChanged(width, height);
    sceneChanged = true;
    unsettle();
  }

  /**
   * Draws one frame: runs the work queued for the GL thread, draws, paints
   * the label texts the frame asked for, and tells the labels-settled
   * listeners when the picture has come to rest. Returns the number of texts
   * the frame asked for. GL thread only.
   */
  public int onDrawFrame() {
    requireGlThread("onDrawFrame");
    gl.runPending();
    return drawFrame();
  }

  private int drawFrame() {
    if (sceneChanged) {
      labels.loadFloor();
      sceneChanged = false;
    }
    // The frame is cleared first; the extension objects are drawn before the
    // map, which draws over them.
    IMJniWrapper.jniOperateBeforDraw();
    if (extensionTexts != null) {
      int delivered = extensionTexts.exchange();
      if (delivered > 0) quietFrames = 0;
    }
    int requested = labels.drawPrepared();
    if (requested == 0 && IMJniWrapper.jniGetAnimationDistance() == 0) {
      quietFrames++;
    } else {
      quietFrames = 0;
      settledTold = false;
    }
    if (quietFrames >= QUIET_FRAMES && !settledTold) {
      settledTold = true;
      int drawn = IMFrameStats.jniGetDrawnLabelCount();
      for (OnLabelsSettledListener l : settledListeners) l.onLabelsSettled(drawn);
    }
    return requested;
  }

  /**
   * True while the picture is still changing or work waits for the GL
   * thread: the camera moves, labels wait for their texts, or the labels
   * have not settled since the last change. An app that draws on demand
   * ({@code RENDERMODE_WHEN_DIRTY}) requests another frame after
   * {@link #onDrawFrame()} while this is true. Any thread.
   */
  public boolean needsFrame() {
    return !settledTold || gl.hasPending();
  }

  /**
   * Draws frames until the labels settled (the camera rests and every label
   * has its text), at most {@code maxFrames}. Returns the frames drawn. Any
   * thread: it runs on the GL thread.
   */
  public int drawUntilSettled(int maxFrames) {
    return gl.call(() -> {
      int frames = 0;
      quietFrames = 0;
      while (frames < maxFrames) {
        drawFrame();
        frames++;
        if (quietFrames >= QUIET_FRAMES) break;
      }
      return frames;
    });
  }

  /**
   * The map as it stands once its labels settled, as an image of the
   * surface's size. Offscreen maps only; any thread.
   *
   * @throws IllegalStateException on a map made for a phone's surface
   */
  public BufferedImage renderToImage() {
    OffscreenSurface surface = requireOffscreen();
    return gl.call(() -> {
      drawUntilSettledHere();
      return surface.readImage();
    });
  }

  /** {@link #renderToImage()} written to a PNG file; false (and nothing written) when it cannot be. */
  public boolean writePng(Path file) {
    OffscreenSurface surface = requireOffscreen();
    return gl.call(() -> {
      drawUntilSettledHere();
      try {
        surface.writePng(file.toString());
        return true;
      } catch (IllegalStateException e) {
        return false;
      }
    });
  }

  private void drawUntilSettledHere() {
    quietFrames = 0;
    for (int frames = 0; frames < SETTLE_FRAMES && quietFrames < QUIET_FRAMES; frames++) {
      drawFrame();
    }
  }

  /**
   * The offscreen context is lost and a new one made in its place, as a
   * phone's context is when the app is paused and resumed; the map draws as
   * before. Offscreen maps only; any thread. For tests of that path and for
   * kiosks whose GL driver was reset.
   */
  public void recreateSurface() {
    OffscreenSurface old = requireOffscreen();
    gl.call(() -> {
      int w = old.width(), h = old.height();
      offscreen[0].close();
      offscreen[0] = new OffscreenSurface(w, h);
      onSurfaceCreated();
      onSurfaceChanged(w, h);
      return null;
    });
  }

  private OffscreenSurface requireOffscreen() {
    if (offscreen == null || offscreen[0] == null) {
      throw new IllegalStateException("only an offscreen map renders into images");
    }
    return offscreen[0];
  }

  private void requireGlThread(String what) {
    if (!gl.isBound()) gl.bindToCurrentThread();
    if (!gl.isGlThread()) {
      throw new IllegalStateException(what + " must be called on the GL thread");
    }
  }

  // ---- Style -------------------------------------------------------------------

  /**
   * Loads a style (docs/styles.md) and hands the engine the icons it names.
   * Floors loaded from now on use it; the floor on screen keeps its style
   * until it is loaded again. Any thread.
   *
   * @return true when the style was taken; false when the engine refused it
   *     (JSON that does not parse, no style record it can read), in which case
   *     the previous style stays in use
   */
  public boolean loadStyle(MapStyle style) {
    Objects.requireNonNull(style, "style");
    IMJniWrapper.jniLoadStyle(style.typeMap, style.styleTable);
    boolean taken = IMStyleStatus.jniGetLastStyleLoad() == 0;
    if (taken) {
      styleTaken = true;
      icons.install();
    }
    return taken;
  }

  // ---- Buildings -------------------------------------------------------------

  /**
   * Decodes a building blob (as the building-data service sends it) and
   * keeps it in the cache, without showing it: what a download worker does.
   * Any thread.
   */
  public LoadResult parseBuilding(byte[] blob) {
    if (blob == null || blob.length == 0) {
      return LoadResult.failed(LoadResult.Failure.EMPTY, "the blob holds no bytes");
    }
    if (blob[0] != 0) {
      return LoadResult.failed(LoadResult.Failure.SERVICE_STATUS,
          "the service's answer has status " + (blob[0] & 0xFF) + " and holds no building");
    }
    int result;
    String id;
    String message;
    // The cache record describes the last blob of any thread: one parse at a
    // time, read right after it.
    synchronized (parseLock) {
      IMJniWrapper.jniParseBuildingData(blob, false);
      result = IMCacheStatus.jniGetLastCacheWriteResult();
      id = IMCacheStatus.jniGetLastCacheWriteBuildingId();
      message = IMCacheStatus.jniGetLastCacheWriteMessage();
    }
    if (result == IMCacheStatus.NO_BUILDING || result == IMCacheStatus.NONE) {
      return LoadResult.failed(LoadResult.Failure.NOT_DECODED, "the blob did not decode: it is "
          + "damaged, cut short, not a building blob or scrambled with another key");
    }
    if (result != IMCacheStatus.WRITTEN) {
      return LoadResult.failed(LoadResult.Failure.NOT_KEPT, message);
    }
    Building b = describe(id);
    if (b == null) {
      return LoadResult.failed(LoadResult.Failure.NOT_DECODED, "the blob's building " + id
          + " has no floors");
    }
    return LoadResult.of(b);
  }

  /** {@link #parseBuilding(byte[])} of a file's bytes. */
  public LoadResult parseBuilding(Path file) {
    byte[] blob;
    try {
      blob = Files.readAllBytes(file);
    } catch (IOException | RuntimeException e) {
      String why = e instanceof NoSuchFileException ? "no such file" : e.toString();
      return LoadResult.failed(LoadResult.Failure.UNREADABLE_FILE, file + ": " + why);
    }
    return parseBuilding(blob);
  }

  /**
   * Decodes a building blob, keeps it in the cache and shows its default
   * floor. Runs on the GL thread (the caller waits).
   */
  public LoadResult loadBuilding(byte[] blob) {
    LoadResult parsed = parseBuilding(blob);
    return parsed.ok() ? showBuilding(parsed.building.id, 0) : parsed;
  }

  /** {@link #loadBuilding(byte[])} of a file's bytes. */
  public LoadResult loadBuilding(Path file) {
    LoadResult parsed = parseBuilding(file);
    return parsed.ok() ? showBuilding(parsed.building.id, 0) : parsed;
  }

  /**
   * Shows a building the engine has cached (or made current) at a floor; 0
   * shows its default floor. The camera is fitted to the building; the
   * route, custom shapes, extension objects and marks of the building shown
   * before are dropped. Runs on the GL thread (the caller waits).
   */
  public LoadResult showBuilding(String id, int floor) {
    Objects.requireNonNull(id, "id");
    if (!styleTaken) {
      return LoadResult.failed(LoadResult.Failure.NO_STYLE,
          "load a style first (loadStyle): without one the engine has nothing to draw with");
    }
    // Asked first: a failed load would stop the building on screen from
    // being drawn.
    Building b = describe(id);
    if (b == null) {
      return LoadResult.failed(LoadResult.Failure.NOT_CACHED, "building " + id
          + " is neither current nor in the cache (parse its blob first)");
    }
    if (floor != 0 && b.floor(floor) == null) {
      return LoadResult.failed(LoadResult.Failure.NO_SUCH_FLOOR,
          "building " + id + " has no floor " + floor);
    }
    Building previous = building;
    // Queued before the surface exists, the work runs with the first frame,
    // after the surface was created and sized.
    LoadResult result = gl.call(() -> {
      if (surfaceWidth <= 0 || surfaceHeight <= 0) {
        return LoadResult.failed(LoadResult.Failure.NO_SURFACE,
            "the GL surface has no size yet (onSurfaceChanged was not called)");
      }
      int rc = IMJniWrapper.jniLoadBuildingData(id, floor);
      if (rc != 0) {
        // The engine draws nothing after a failed load: the building that
        // was on screen comes back.
        if (previous != null) {
          IMJniWrapper.jniLoadBuildingData(previous.id, 0);
          sceneChanged = true;
        }
        return rc == 2
            ? LoadResult.failed(LoadResult.Failure.NOT_CACHED, "building " + id
                + " is neither current nor in the cache (parse its blob first)")
            : LoadResult.failed(LoadResult.Failure.CACHE_DAMAGED,
                "the cached copy of building " + id + " does not decode");
      }
      extensionTexts = null;
      sceneChanged = true;
      unsettle();
      return LoadResult.of(describe(id));
    });
    if (result.ok()) {
      building = result.building;
      selected = "";
      floorChanged();
    }
    return result;
  }

  /** The building on screen; null before one is shown. */
  public Building building() {
    return building;
  }

  /** The floor on screen; null before a building is shown. */
  public Floor currentFloor() {
    Building b = building;
    return b == null ? null : b.floor(IMJniWrapper.jniGetCurrentFloorNo());
  }

  /**
   * Shows another floor of the building on screen, keeping the view. Runs
   * on the GL thread (the caller waits).
   */
  public LoadResult showFloor(int number) {
    Building b = building;
    if (b == null) {
      return LoadResult.failed(LoadResult.Failure.NOT_CACHED, "no building is shown");
    }
    if (b.floor(number) == null) {
      return LoadResult.failed(LoadResult.Failure.NO_SUCH_FLOOR,
          "building " + b.id + " has no floor " + number);
    }
    int rc = gl.call(() -> {
      int answer = IMJniWrapper.jniSwitchFloor(number);
      if (answer == 0) {
        sceneChanged = true;
        unsettle();
      }
      return answer;
    });
    if (rc != 0) {
      return LoadResult.failed(LoadResult.Failure.NO_SUCH_FLOOR,
          "floor " + number + " of building " + b.id + " could not be shown");
    }
    floorChanged();
    return LoadResult.of(b);
  }

  private void floorChanged() {
    Building b = building;
    Floor f = currentFloor();
    for (OnFloorChangeListener l : floorListeners) l.onFloorChanged(b, f);
  }

  /** The buildings in the cache, by identifier. */
  public List<String> cachedBuildings() {
    String ids = IMJniWrapper.jniGetCachedBuildingIds();
    List<String> out = new ArrayList<>();
    if (ids != null) for (String id : ids.split(";")) if (!id.isEmpty()) out.add(id);
    return out;
  }

  /**
   * A building the engine knows (current or cached); null when it knows none
   * of that identifier. While another building is on screen, a cached
   * building comes with its identifier and floor numbers only (empty names,
   * default floor 0): the engine answers a building's names by making it the
   * current building, which would pull the data from under the building on
   * screen (its route, shapes, taps and search). Shown, it has them all.
   */
  public Building describe(String id) {
    Building shown = building;
    if (shown != null && !shown.id.equals(id)
        && !id.equals(IMJniWrapper.jniGetCurrentBuildingId())) {
      return numbersOnly(id);
    }
    String info = IMJniWrapper.jniGetBuildingInfosString(id);
    if (info == null || info.isEmpty()) return null;
    String[] parts = info.split(",", -1);
    if (parts.length < 5) return null;
    int n = parts.length;
    int defaultFloor;
    try {
      defaultFloor = Integer.parseInt(parts[n - 1]);
    } catch (NumberFormatException e) {
      return null;
    }
    String altName = parts[n - 3];
    String name = String.join(",", java.util.Arrays.copyOfRange(parts, 1, n - 3));
    return new Building(parts[0], name, altName, defaultFloor, floorsOf(id));
  }

  // The floor numbers of a cached building, read without making it current.
  private static Building numbersOnly(String id) {
    List<Floor> floors = new ArrayList<>();
    for (String number : IMJniWrapper.jniGetBuildingFloorIndexesString(id).split(";")) {
      if (!number.isEmpty()) floors.add(new Floor(Integer.parseInt(number), "", ""));
    }
    return floors.isEmpty() ? null : new Building(id, "", "", 0, floors);
  }

  private static List<Floor> floorsOf(String id) {
    List<Floor> floors = new ArrayList<>();
    String numbers = IMJniWrapper.jniGetBuildingFloorIndexesString(id);
    Map<Integer, String[]> names = new HashMap<>();
    for (String entry : IMJniWrapper.jniGetBuildingFloorInfosString(id).split(";")) {
      String[] parts = entry.split(",", 3);
      try {
        if (parts.length == 3) names.put(Integer.parseInt(parts[0]), parts);
      } catch (NumberFormatException e) {
        // A floor name with ';' splits its entry; the number alone stays.
      }
    }
    for (String number : numbers.split(";")) {
      if (number.isEmpty()) continue;
      int f = Integer.parseInt(number);
      String[] n = names.get(f);
      floors.add(new Floor(f, n != null ? n[1] : "", n != null ? n[2] : ""));
    }
    return floors;
  }

  /** Removes every cached building. */
  public void clearCache() {
    IMJniWrapper.jniClearAllCache();
  }

  // ---- Places and search ---------------------------------------------------------

  /** The shops, facilities and other features of the floor on screen. */
  public List<Place> places() {
    int floor = IMJniWrapper.jniGetCurrentFloorNo();
    String[] ids = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(null, null, null));
    double[] xs = new double[ids.length];
    double[] ys = new double[ids.length];
    int[] categories = new int[ids.length];
    String[] again = entries(IMJniWrapper.jniGetAllFeaturePropertyOnFloor(xs, ys, categories));
    String[] names = entries(IMJniWrapper.jniGetAllFeatureNameOnFloor());
    List<Place> places = new ArrayList<>();
    // A floor switch between the calls changes the list: then nothing is sure.
    if (again.length != ids.length) return places;
    for (int i = 0; i < ids.length; i++) {
      String name = names.length == ids.length ? names[i] : "";
      places.add(new Place(ids[i], name, categories[i], floor, xs[i], ys[i]));
    }
    return places;
  }

  /** The place of that identifier on the floor on screen, or null. */
  public Place place(String id) {
    for (Place p : places()) if (p.id.equals(id)) return p;
    return null;
  }

  // The entries of an F-list: each followed by ";".
  private static String[] entries(String list) {
    if (list == null || list.isEmpty()) return new String[0];
    String body = list.endsWith(";") ? list.substring(0, list.length() - 1) : list;
    return body.split(";", -1);
  }

  /**
   * Builds the search index of the building shown (or made current). Once
   * per building; a second call for the same building does nothing. Takes a
   * moment on large buildings: call it from a worker thread after the
   * building is shown.
   */
  public void indexSearch() {
    IMJniWrapper.jniSetupBuildingSearch();
  }

  /**
   * Places whose names hold every one of the words (in any order; the last
   * word may be the start of a longer one; Latin letters regardless of
   * case, Chinese by character), on every floor, best first within each
   * floor. Blank or null words find nothing. Needs {@link #indexSearch()}.
   */
  public List<SearchHit> search(String words) {
    return search(words, 0);
  }

  /** {@link #search(String)} on one floor (0: every floor). */
  public List<SearchHit> search(String words, int floor) {
    if (words == null || words.isBlank()) return List.of();
    return hits(IMJniWrapper.jniSearchByName(words, floor));
  }

  /**
   * Places of the given categories within {@code metres} (on the ground) of
   * a place, nearest first, at most {@code max}; its {@link SearchHit#score}
   * is the distance. The place itself may be among them.
   */
  public List<SearchHit> near(String placeId, double metres, int max, int... categories) {
    return hits(IMJniWrapper.jniSearchByIDAndCat(literal(placeId), metres, literals(categories),
        max));
  }

  /** Places of the given categories (none: any) near a point on a floor, nearest first. */
  public List<SearchHit> near(double lon, double lat, int floor, double metres, int max,
      int... categories) {
    if (categories.length == 0) {
      return hits(IMJniWrapper.jniSearchByDistance(lon, lat, floor, metres, max));
    }
    return hits(IMJniWrapper.jniSearchByDistanceAndCat(lon, lat, floor, metres,
        literals(categories), max));
  }

  /** Every place of the given categories on a floor (0: every floor). */
  public List<SearchHit> ofCategories(int floor, int... categories) {
    return hits(IMJniWrapper.jniSearchByCategories(literals(categories), floor));
  }

  /** The place of that identifier, or null. */
  public SearchHit find(String placeId) {
    List<SearchHit> hits = hits(IMJniWrapper.jniSearchByID(literal(placeId)));
    return hits.isEmpty() ? null : hits.get(0);
  }

  // Identifiers and categories reach the index as SQL literals.
  static String literal(String text) {
    return "'" + (text == null ? "" : text.replace("'", "''")) + "'";
  }

  static String literals(int... categories) {
    StringBuilder out = new StringBuilder();
    for (int c : categories) {
      if (out.length() > 0) out.append(';');
      out.append('\'').append(c).append('\'');
    }
    return out.toString();
  }

  private static List<SearchHit> hits(List<IMSearchResult> results) {
    List<SearchHit> hits = new ArrayList<>();
    if (results != null) for (IMSearchResult r : results) hits.add(new SearchHit(r));
    return hits;
  }

  // ---- Taps, selection, camera -------------------------------------------------

  /**
   * What lies under a tap (screen pixels, origin top left); a place that
   * was hit is selected and the selection listeners are told, a tap on
   * nothing clears the selection.
   */
  public Tap tap(float x, float y) {
    String hit = IMJniWrapper.jniSelectXY(x, y);
    if (hit == null || hit.isEmpty() || hit.equals(";")) {
      clearSelection();
      return new Tap(Tap.Kind.NOTHING, "", x, y);
    }
    if (hit.endsWith(";")) return new Tap(Tap.Kind.MARKER, hit.substring(0, hit.length() - 1), x, y);
    select(hit);
    return new Tap(Tap.Kind.PLACE, hit, x, y);
  }

  /** Selects a place (its pop-up pin and highlight) and tells the selection listeners. */
  public void select(String placeId) {
    Objects.requireNonNull(placeId, "placeId");
    IMJniWrapper.jniSelectFeature(placeId);
    selected = placeId;
    unsettleFromAnyThread();
    for (OnSelectionListener l : selectionListeners) l.onSelectionChanged(placeId);
  }

  /** Clears the selection; the listeners are told when something was selected. */
  public void clearSelection() {
    IMJniWrapper.jniClearSelected();
    boolean had = !selected.isEmpty();
    selected = "";
    unsettleFromAnyThread();
    if (had) for (OnSelectionListener l : selectionListeners) l.onSelectionChanged("");
  }

  /** The selected place's identifier, "" for none. */
  public String selected() {
    return selected;
  }

  /** Colours places (0xAARRGGBB) until {@link #clearColour}; kept across floor switches. */
  public void colour(int argb, String... placeIds) {
    IMJniWrapper.jniSetFeatureColor(String.join(";", placeIds), String.format("0x%08X", argb));
    unsettleFromAnyThread();
  }

  /** Removes a place's colour. */
  public void clearColour(String placeId) {
    IMJniWrapper.jniClearFeatureColor(placeId);
    unsettleFromAnyThread();
  }

  /** Moves the camera so that the places are in view, centred. */
  public void centreOn(String... placeIds) {
    IMJniWrapper.jniSetFeatureCenter(String.join(";", placeIds));
    unsettleFromAnyThread();
  }

  /** Zoom factor of the view (1 fits the building), animated. */
  public void setZoom(float scale) {
    IMJniWrapper.jniSetMapScale(scale);
    unsettleFromAnyThread();
  }

  /** The zoom (1 fitted to the building when it was shown). */
  public float zoom() {
    return IMJniWrapper.jniGetMapScale();
  }

  /** Turn (radians, counter-clockwise on screen) and tilt (radians, 0 straight down, to about -1.4). */
  public void setView(float rotation, float tilt) {
    IMJniWrapper.jniSetMapRotate(rotation);
    IMJniWrapper.jniSetMapIncline(tilt);
    unsettleFromAnyThread();
  }

  /**
   * A drag: the map follows a finger that moved (dx, dy) screen pixels (x
   * right, y down). The engine's own pan takes y upward.
   */
  public void pan(float dx, float dy) {
    IMJniWrapper.jniMapTranslate(dx, -dy);
    unsettleFromAnyThread();
  }

  /** A pinch about a screen point: a factor above 1 zooms in. */
  public void pinch(float x, float y, float factor) {
    IMJniWrapper.jniMapScale(x, y, factor);
    unsettleFromAnyThread();
  }

  /** Back to no turn and no tilt. */
  public void resetView() {
    IMJniWrapper.jniResetMap();
    unsettleFromAnyThread();
  }

  /**
   * Centres and zooms the view until the floor on screen and every label it
   * draws fill the surface, a margin of 12 pixels kept and no label cut at an
   * edge (the engine's own fitted view fits the building's envelope, which
   * leaves wide labels near an edge hanging out). For pictures: kiosks,
   * screenshots, tests. Any thread; it draws frames on the GL thread.
   * Returns the frames drawn.
   */
  public int fitToFloor() {
    return gl.call(() -> ViewFitting.frame(surfaceWidth, surfaceHeight, this::settleHere));
  }

  /**
   * Zooms in about the centre of the screen, step by step, until the label
   * standing there shows its text (a shop's name is drawn once it fits inside
   * the shop): after {@link #centreOn}, the place is shown large with its
   * name. Any thread; it draws frames on the GL thread. Returns the frames
   * drawn.
   */
  public int zoomUntilNamed() {
    return gl.call(() -> ViewFitting.zoomUntilNamed(surfaceWidth, surfaceHeight,
        this::settleHere));
  }

  // Frames until the labels settle; how many were drawn. GL thread.
  private int settleHere() {
    int frames = 0;
    quietFrames = 0;
    while (frames < SETTLE_FRAMES && quietFrames < QUIET_FRAMES) {
      drawFrame();
      frames++;
    }
    return frames;
  }

  /** True when every label the last frame drew lies wholly inside the surface. */
  public boolean labelsInsideView() {
    return ViewFitting.noLabelCut(surfaceWidth, surfaceHeight);
  }

  /** The number of labels the last frame drew. */
  public int labelsDrawn() {
    return IMFrameStats.jniGetDrawnLabelCount();
  }

  /** Metres on the ground one pixel covers across the middle of the screen. */
  public double metresPerPixel() {
    return IMJniWrapper.jniGetScaleUnit();
  }

  /** The outline of the floor on screen, longitude and latitude in degrees. */
  public List<double[]> floorOutline() {
    return ViewFitting.floorOutline();
  }

  /** Centres the view on a screen point (pixels). */
  public void centreOnScreenPoint(double x, double y) {
    IMJniWrapper.jniSetScreenCenter(x, y);
    unsettleFromAnyThread();
  }

  /** Centres the view on a point given in degrees. */
  public void centreOnLonLat(double lon, double lat) {
    IMJniWrapper.jniSetLocationCenter(lon, lat);
    unsettleFromAnyThread();
  }

  /** Surface width in pixels (0 before the surface was created). */
  public int width() {
    return surfaceWidth;
  }

  /** Surface height in pixels (0 before the surface was created). */
  public int height() {
    return surfaceHeight;
  }

  /** Longitude and latitude (degrees) under a screen point. */
  public double[] screenToLonLat(double x, double y) {
    return pair(IMJniWrapper.jniConvertScreenToWorld(x, y));
  }

  /** Screen pixels of a point given in degrees. */
  public double[] lonLatToScreen(double lon, double lat) {
    return pair(IMJniWrapper.jniConvertWorldToScreen(lon, lat));
  }

  /** Degrees of a point given in map metres (a {@link Place}'s x and y). */
  public double[] toLonLat(double x, double y) {
    return pair(IMJniWrapper.jniMeterToLngLat(x, y));
  }

  private static double[] pair(String text) {
    String[] parts = text.split(",");
    return new double[] {Double.parseDouble(parts[0]), Double.parseDouble(parts[1])};
  }

  /**
   * Shows the user's position with the "LocationUI" icon while that floor is
   * on screen: a point in degrees and the heading in degrees clockwise from
   * north (a compass bearing; the icon's top edge points that way).
   */
  public void showLocation(double lon, double lat, int floor, double headingDegrees) {
    IMJniWrapper.jniSetLocatingPosition(lon, lat, floor, headingDegrees, 0);
    unsettleFromAnyThread();
  }

  /** Removes the user's position. */
  public void clearLocation() {
    IMJniWrapper.jniClearLocatingPosition();
    unsettleFromAnyThread();
  }

  /** True when a point in degrees lies inside the outline of the building on screen. */
  public boolean inBuilding(double lon, double lat) {
    return IMJniWrapper.jniPositionInBuilding(lon, lat);
  }

  // ---- Routes --------------------------------------------------------------------

  /**
   * Plans the shortest walking route between two places of the building
   * shown: identifiers, or "LON,LAT,FLOOR". With {@code stepFree} only lifts
   * change floors. Runs on the calling thread; the first call after a
   * building was shown builds the planner's graph (milliseconds for a mall,
   * about a second for a very large venue): call it from a worker thread.
   */
  public RouteResult planRoute(String from, String to, boolean stepFree) {
    String json;
    try {
      IMRoutePlanner.jniPrepareRoutes();
      json = IMRoutePlanner.jniPlanRoute(from, to, stepFree, null);
    } catch (UnsatisfiedLinkError e) {
      return RouteResult.failed(-1, "the library has no route planner: " + e.getMessage());
    }
    return Route.parse(json);
  }

  /**
   * Draws a route on each floor it passes, its start and end marked; the
   * floor on screen shows its own leg. Dropped when another building is
   * shown.
   */
  public void showRoute(Route route) {
    Objects.requireNonNull(route, "route");
    IMJniWrapper.jniSetRouteData(route.json);
    if (!route.fromId.isEmpty()) IMJniWrapper.jniSetRouteStart(route.fromId);
    if (!route.toId.isEmpty()) IMJniWrapper.jniSetRouteStop(route.toId);
    unsettleFromAnyThread();
  }

  /** Removes the route and its end marks. */
  public void clearRoute() {
    IMJniWrapper.jniClearRouteStart();
    IMJniWrapper.jniClearRouteStop();
    IMJniWrapper.jniClearRouteData();
    unsettleFromAnyThread();
  }

  // ---- Custom shapes ---------------------------------------------------------------

  /**
   * A polygon of the app's own on a floor (points in degrees), filled and
   * outlined in 0xAARRGGBB colours. False when the identifier is taken or the
   * points are too few or not finite.
   */
  public boolean addPolygon(String id, int floor, double[] lons, double[] lats, int fillArgb,
      int lineArgb) {
    if (IMJniWrapper.jniCreateCustomPolygon(lons, lats, floor, id) != 0) return false;
    IMJniWrapper.jniModifyCustomShape(id, SHAPE_FILL_COLOUR, String.format("0x%08X", fillArgb));
    IMJniWrapper.jniModifyCustomShape(id, SHAPE_LINE_COLOUR, String.format("0x%08X", lineArgb));
    unsettleFromAnyThread();
    return true;
  }

  /**
   * A polyline of the app's own on a floor (points in degrees): its colour
   * (0xAARRGGBB) and width in pixels. False when the identifier is taken or
   * the points are none or not finite.
   */
  public boolean addPolyline(String id, int floor, double[] lons, double[] lats, int argb,
      float width) {
    if (IMJniWrapper.jniCreateCustomPolyline(lons, lats, floor, id) != 0) return false;
    IMJniWrapper.jniModifyCustomShape(id, SHAPE_LINE_COLOUR, String.format("0x%08X", argb));
    IMJniWrapper.jniModifyCustomShape(id, SHAPE_LINE_WIDTH, Float.toString(width));
    unsettleFromAnyThread();
    return true;
  }

  /**
   * An image marker at a point: the bitmap's pixel (anchorX, anchorY) lies
   * on the point ((width / 2, height) for a pin standing on it). A tap on
   * it answers a {@link Tap.Kind#MARKER}. Markers with the same
   * {@code imageName} share the first one's pixels. False when the identifier
   * is taken, the image is larger than 4096 × 4096, the point is not finite
   * or the building has no such floor.
   */
  public boolean addMarker(String id, int floor, double lon, double lat, String imageName,
      Bitmap image, int anchorX, int anchorY) {
    int rc = IMJniWrapper.jniCreateCustomPointImage(imageName, image.argb.clone(), image.width,
        image.height, anchorX, anchorY, lon, lat, floor, id);
    unsettleFromAnyThread();
    return rc == 0;
  }

  /**
   * Moves a marker to a point in degrees, possibly on another floor. False
   * for an unknown identifier or a point that is not finite.
   */
  public boolean moveMarker(String id, double lon, double lat, int floor) {
    unsettleFromAnyThread();
    return IMJniWrapper.jniModifyMarkerPosition(id, lon, lat, floor) == 0;
  }

  /** Removes a shape or marker of the app's. False for an unknown identifier. */
  public boolean removeShape(String id) {
    unsettleFromAnyThread();
    return IMJniWrapper.jniDeleteCustomShape(id) == 0;
  }

  /**
   * Extension objects (docs/extension-blob.md): roads, zones and points a
   * service supplies around the building, drawn before the map with their
   * texts painted like labels. Null removes them.
   */
  public void setExtensionData(byte[] blob) {
    IMJniWrapper.jniSetExtensionData(blob);
    gl.post(() -> {
      extensionTexts = blob != null ? new ExtensionTexts(32) : null;
      unsettle();
    });
  }

  // ---- Listeners -------------------------------------------------------------------

  /** Tells the listener of every change of the selection. */
  public void addOnSelectionListener(OnSelectionListener l) {
    selectionListeners.add(Objects.requireNonNull(l));
  }

  /** Stops telling the listener. */
  public void removeOnSelectionListener(OnSelectionListener l) {
    selectionListeners.remove(l);
  }

  /** Tells the listener of every floor or building shown. */
  public void addOnFloorChangeListener(OnFloorChangeListener l) {
    floorListeners.add(Objects.requireNonNull(l));
  }

  /** Stops telling the listener. */
  public void removeOnFloorChangeListener(OnFloorChangeListener l) {
    floorListeners.remove(l);
  }

  /** Tells the listener each time the labels settle. */
  public void addOnLabelsSettledListener(OnLabelsSettledListener l) {
    settledListeners.add(Objects.requireNonNull(l));
  }

  /** Stops telling the listener. */
  public void removeOnLabelsSettledListener(OnLabelsSettledListener l) {
    settledListeners.remove(l);
  }

  // The picture changes: the labels settle anew.
  private void unsettle() {
    quietFrames = 0;
    settledTold = false;
  }

  private void unsettleFromAnyThread() {
    if (closed) return;
    // At once, so that needsFrame() says so before the GL thread runs the rest.
    settledTold = false;
    gl.post(this::unsettle);
  }

  // ---- Closing ---------------------------------------------------------------------

  /**
   * Ends the map: the offscreen context and its thread (offscreen maps), and
   * the temporary data folder when the map made one. The library stays
   * loaded; another map may be opened afterwards.
   */
  @Override
  public void close() {
    if (closed) return;
    closed = true;
    if (offscreen != null) {
      try {
        gl.call(() -> {
          if (offscreen[0] != null) offscreen[0].close();
          offscreen[0] = null;
          return null;
        });
      } catch (RuntimeException e) {
        // The GL thread is gone already: nothing left to close on it.
      }
      gl.close();
      try {
        offscreenThread.join(10_000);
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    }
    if (ownsDataFolder) {
      IMJniWrapper.jniSetAppDataPath("");
      deleteTree(dataFolder);
    }
    synchronized (OPEN_LOCK) {
      if (open == this) open = null;
    }
  }

  static void deleteTree(Path root) {
    if (!Files.exists(root)) return;
    try (Stream<Path> all = Files.walk(root)) {
      all.sorted(Comparator.reverseOrder()).forEach(p -> {
        try {
          Files.deleteIfExists(p);
        } catch (IOException e) {
          // Left behind; the folder's own removal then fails quietly too.
        }
      });
    } catch (IOException e) {
      // Nothing more can be removed.
    }
  }
}
