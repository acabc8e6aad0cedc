// The page's host of the engine, what the Java host is for a phone: it opens
// a building (the sample, a blob or an IMDF archive dropped on the page),
// draws frames only while something changes, answers the engine's text
// requests (TextRenderer), gives it the icons (IconPainter), turns mouse and
// touch into the gestures, and offers floors, search and a route.
//
// Page parameters: ?blob=URL opens another blob, ?width=W&height=H fixes the
// canvas size in pixels, ?bare=1 leaves out icons and label texts (the
// floor geometry only, as the native render tests draw it).
//
// window.mapHost exposes the state (`status`) for tests and benchmarks.
'use strict';

class MapHost {
  constructor(params) {
    this.params = params;
    this.bare = params.get('bare') === '1';
    this.canvas = document.getElementById('map');
    this.status = { ready: false, error: '', frames: 0, labelsDelivered: 0, settled: false,
      moduleMs: 0, firstFrameMs: 0, settledMs: 0, selected: '', selectedName: '', floor: 0, building: '' };
    this.quiet = 0;
    this.pending = false;
    this.loadStart = 0;
  }

  async start() {
    this.engine = await createIndoorMap({ locateFile: (file) => file });
    this.status.moduleMs = performance.now();
    const e = this.engine;
    this.sizeCanvas();
    if (e.createContext('#map') !== 0) throw new Error('this browser gives no WebGL context');
    e.jniSetLogOpen(false);
    e.FS.mkdirTree('/cache');
    e.jniSetAppDataPath('/cache');
    const [typemap, style] = await Promise.all([fetchText('data/typemap.txt'), fetchText('data/style.json')]);
    this.typemap = typemap;
    this.style = style;
    this.texts = new TextRenderer(e);
    if (!this.bare) this.icons = IconPainter.sampleAtlas();
    this.installGestures();
    this.installControls();
    window.addEventListener('resize', () => this.resized());
    const blob = await fetchBytes(this.params.get('blob') || 'data/sample.imb');
    this.openBlob(blob, 0);
    this.status.ready = true;
  }

  sizeCanvas() {
    const w = parseInt(this.params.get('width') || '0', 10);
    const h = parseInt(this.params.get('height') || '0', 10);
    const ratio = w > 0 ? 1 : window.devicePixelRatio || 1;
    const box = this.canvas.getBoundingClientRect();
    this.canvas.width = w > 0 ? w : Math.round(box.width * ratio);
    this.canvas.height = h > 0 ? h : Math.round(box.height * ratio);
    if (w > 0) {
      this.canvas.style.width = `${w}px`;
      this.canvas.style.height = `${h}px`;
    }
    this.ratio = ratio;
  }

  // A new canvas size rebuilds the floor for it (jniSurfaceChanged), which
  // starts the text exchange again.
  resized() {
    if (this.params.get('width') || !this.status.ready) return;
    this.sizeCanvas();
    this.engine.jniSurfaceChanged(this.canvas.width, this.canvas.height);
    this.floorLoaded();
  }

  // Makes the blob the current building and shows its default floor; the
  // load time counts from `since` (0: the page's start).
  openBlob(bytes, since) {
    const e = this.engine;
    this.loadStart = since;
    this.status.settled = false;
    this.status.firstFrameMs = 0;
    this.status.settledMs = 0;
    e.jniParseBuildingData(bytes, true);
    const id = e.jniGetCurrentBuildingId();
    if (id === '') throw new Error('the data holds no building the engine can read');
    e.jniLoadStyle(this.typemap, this.style);
    if (this.icons) {
      e.jniSetIconsImage(this.icons.pixels, this.icons.widths, this.icons.heights, this.icons.count, this.icons.names);
    }
    e.jniSurfaceChanged(this.canvas.width, this.canvas.height);
    const info = e.jniGetBuildingInfosString(id).split(',');
    const floors = e.jniGetBuildingFloorIndexesString(id).split(';').filter((f) => f !== '').map(Number);
    const preferred = Number(info[info.length - 1]);
    const floor = floors.includes(1) ? 1 : floors.includes(preferred) ? preferred : floors[0];
    const rc = e.jniLoadBuildingData(id, floor);
    if (rc !== 0) throw new Error(`building ${id} floor ${floor} did not load (${rc})`);
    // The search tables are built after the first frame (a phone builds them
    // on another thread); a search before that builds them first.
    this.searchReady = false;
    this.status.building = id;
    this.buildingName = info.length > 1 ? info[1] : id;
    this.showFloors(id);
    this.floorLoaded();
  }

  floorLoaded() {
    this.texts.loadFloor();
    this.status.floor = this.engine.jniGetCurrentFloorNo();
    for (const b of document.querySelectorAll('#floors button')) {
      b.classList.toggle('current', Number(b.dataset.floor) === this.status.floor);
    }
    document.getElementById('title').textContent = `${this.buildingName} · floor ${this.status.floor}`;
    this.redraw();
  }

  switchFloor(floor) {
    const rc = this.engine.jniSwitchFloor(floor);
    if (rc === 0) this.floorLoaded();
    return rc;
  }

  // Frames are drawn while the camera moves or the engine still asks for
  // texts, then stop after a few quiet frames, as the Java host settles.
  redraw() {
    this.quiet = 0;
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.frame());
    }
  }

  frame() {
    this.pending = false;
    const e = this.engine;
    e.jniOperateBeforDraw();
    const requests = e.jniDrawFrame();
    const delivered = this.bare ? 0 : this.texts.answer(requests);
    this.status.labelsDelivered += delivered;
    this.status.frames++;
    if (this.status.firstFrameMs === 0) {
      this.status.firstFrameMs = performance.now() - this.loadStart;
      setTimeout(() => this.ensureSearch(), 0);
    }
    const still = requests.length === 0 && e.jniGetAnimationDistance() === 0;
    this.quiet = still ? this.quiet + 1 : 0;
    if (this.quiet >= 3) {
      if (!this.status.settled) {
        this.status.settled = true;
        this.status.settledMs = performance.now() - this.loadStart;
      }
      return;
    }
    this.pending = true;
    requestAnimationFrame(() => this.frame());
  }

  // --- Selection and search ---------------------------------------------------

  // What jniSelectXY finds under a canvas pixel becomes the selection; its
  // name is the floor feature's of the same identifier (the two lists of
  // the floor's features share their order).
  selectAt(x, y) {
    const e = this.engine;
    const id = e.jniSelectXY(x, y);
    if (!id || id.endsWith(';')) {
      e.jniClearSelected();
      this.showSelection('', '');
    } else {
      e.jniSelectFeature(id);
      const ids = e.jniGetAllFeaturePropertyOnFloor().ids.split(';');
      const names = e.jniGetAllFeatureNameOnFloor().split(';');
      const at = ids.indexOf(id);
      this.showSelection(id, at >= 0 && names[at] ? names[at] : id);
    }
    this.redraw();
    return id;
  }

  showSelection(id, name) {
    this.status.selected = id;
    this.status.selectedName = name;
    const panel = document.getElementById('selection');
    panel.textContent = name;
    panel.hidden = name === '';
  }

  ensureSearch() {
    if (this.searchReady) return;
    this.engine.jniSetupBuildingSearch();
    this.searchReady = true;
  }

  search(words) {
    this.ensureSearch();
    const hits = words.trim() === '' ? [] : this.engine.jniSearchByName(words, 0);
    const list = document.getElementById('results');
    list.replaceChildren();
    for (const hit of hits) {
      const item = document.createElement('li');
      item.textContent = `${hit.name} · floor ${hit.floor}`;
      item.addEventListener('click', () => this.showResult(hit));
      list.append(item);
    }
    list.hidden = hits.length === 0;
    return hits;
  }

  // Goes to the hit's floor, centres the map on it and marks it.
  showResult(hit) {
    const e = this.engine;
    if (hit.floor !== this.status.floor) this.switchFloor(hit.floor);
    e.jniSelectSearch(hit.sourceId);
    e.jniSelectFeature(hit.sourceId);
    e.jniSetFeatureCenter(hit.sourceId);
    this.showSelection(hit.sourceId, hit.name);
    document.getElementById('results').hidden = true;
    this.redraw();
  }

  // --- Route -------------------------------------------------------------------

  setRoute(json) {
    const e = this.engine;
    e.jniSetRouteData(json);
    // The pins of the route's ends, from its first leg.
    const legs = JSON.parse(json).route || [];
    const path = legs.length > 0 ? legs[0].path || {} : {};
    if (path.start && path.start.id) e.jniSetRouteStart(path.start.id);
    if (path.end && path.end.id) e.jniSetRouteStop(path.end.id);
    this.switchFloor(this.status.floor);
  }

  clearRoute() {
    const e = this.engine;
    e.jniClearRouteData();
    e.jniClearRouteStart();
    e.jniClearRouteStop();
    this.switchFloor(this.status.floor);
  }

  // --- Controls -----------------------------------------------------------------

  showFloors(id) {
    const box = document.getElementById('floors');
    box.replaceChildren();
    const floors = this.engine.jniGetBuildingFloorInfosString(id).split(';').filter((f) => f !== '');
    // Highest floor on top, as in a lift.
    for (const entry of floors.reverse()) {
      const [number, shortName] = entry.split(',');
      const b = document.createElement('button');
      b.textContent = shortName || number;
      b.dataset.floor = number;
      b.addEventListener('click', () => this.switchFloor(Number(number)));
      box.append(b);
    }
  }

  installControls() {
    const input = document.getElementById('search');
    input.addEventListener('input', () => this.search(input.value));
    input.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter') return;
      const hits = this.search(input.value);
      if (hits.length > 0) this.showResult(hits[0]);
    });
    document.getElementById('route').addEventListener('click', async (event) => {
      if (event.target.dataset.on === '1') {
        this.clearRoute();
        event.target.dataset.on = '0';
        event.target.textContent = 'Route';
        return;
      }
      this.setRoute(await fetchText('data/route.json'));
      event.target.dataset.on = '1';
      event.target.textContent = 'Clear route';
    });
    document.getElementById('open').addEventListener('change', async (event) => {
      this.openDrop(await ImdfImport.readFiles(Array.from(event.target.files)));
    });
    window.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    window.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    window.addEventListener('drop', async (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      try {
        this.openDrop(await ImdfImport.readDrop(event.dataTransfer));
      } catch (error) {
        this.report(`The dropped data could not be read: ${error.message}`);
      }
    });
  }

  // A dropped blob or IMDF venue becomes the current building.
  openDrop(drop) {
    const since = performance.now();
    let bytes = drop.bytes;
    if (drop.kind === 'imdf') {
      const result = ImdfImport.convert(this.engine, drop.files);
      this.lastImport = result;
      if (result.status !== 'ok') {
        this.report(`The IMDF venue was ${result.status}:\n${result.report}`);
        return result;
      }
      bytes = result.blob;
    }
    try {
      this.showSelection('', '');
      this.openBlob(bytes, since);
      this.report('');
    } catch (error) {
      this.report(error.message);
    }
    return this.lastImport;
  }

  report(text) {
    const box = document.getElementById('message');
    box.textContent = text;
    box.hidden = text === '';
    this.status.error = text;
  }

  // --- Gestures ---------------------------------------------------------------

  // Canvas pixels of a pointer position.
  point(event) {
    const box = this.canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * (this.canvas.width / box.width),
      (event.clientY - box.top) * (this.canvas.height / box.height)];
  }

  installGestures() {
    const c = this.canvas;
    const e = () => this.engine;
    let drag = null;
    c.addEventListener('contextmenu', (event) => event.preventDefault());
    c.addEventListener('mousedown', (event) => {
      drag = { button: event.button, last: this.point(event), start: this.point(event), moved: false };
    });
    window.addEventListener('mousemove', (event) => {
      if (!drag) return;
      const p = this.point(event);
      const dx = p[0] - drag.last[0], dy = p[1] - drag.last[1];
      if (Math.hypot(p[0] - drag.start[0], p[1] - drag.start[1]) > 4) drag.moved = true;
      drag.last = p;
      if (drag.button === 0) {
        e().jniMapTranslate(dx, -dy);
      } else {
        // Right drag: across turns, upwards tilts the far side away (the
        // engine's incline runs from 0, flat, to negative).
        e().jniMapRotate(c.width / 2, c.height / 2, dx * 0.01);
        e().jniMapIncline(c.width / 2, c.height / 2, dy * 0.01);
      }
      this.redraw();
    });
    window.addEventListener('mouseup', (event) => {
      if (drag && !drag.moved && drag.button === 0) this.selectAt(...this.point(event));
      drag = null;
    });
    c.addEventListener('wheel', (event) => {
      event.preventDefault();
      const [x, y] = this.point(event);
      e().jniMapScale(x, y, Math.exp(-event.deltaY * 0.002));
      this.redraw();
    }, { passive: false });

    // Touch: one finger pans (a tap selects), two fingers pinch to zoom, turn
    // by their angle and tilt when they move up or down together.
    let touches = null;
    const read = (event) => Array.from(event.touches).map((t) => this.point(t));
    c.addEventListener('touchstart', (event) => {
      event.preventDefault();
      const now = read(event);
      touches = { last: now, start: now, moved: touches ? true : false };
    }, { passive: false });
    c.addEventListener('touchmove', (event) => {
      event.preventDefault();
      if (!touches) return;
      const now = read(event);
      const was = touches.last;
      if (now.length === 1 && was.length === 1) {
        const dx = now[0][0] - was[0][0], dy = now[0][1] - was[0][1];
        if (Math.hypot(now[0][0] - touches.start[0][0], now[0][1] - touches.start[0][1]) > 6) touches.moved = true;
        e().jniMapTranslate(dx, -dy);
      } else if (now.length >= 2 && was.length >= 2) {
        touches.moved = true;
        const mid = [(now[0][0] + now[1][0]) / 2, (now[0][1] + now[1][1]) / 2];
        const wasMid = [(was[0][0] + was[1][0]) / 2, (was[0][1] + was[1][1]) / 2];
        const span = Math.hypot(now[1][0] - now[0][0], now[1][1] - now[0][1]);
        const wasSpan = Math.hypot(was[1][0] - was[0][0], was[1][1] - was[0][1]);
        const angle = Math.atan2(now[1][1] - now[0][1], now[1][0] - now[0][0]);
        const wasAngle = Math.atan2(was[1][1] - was[0][1], was[1][0] - was[0][0]);
        if (wasSpan > 0 && span > 0) e().jniMapScale(mid[0], mid[1], span / wasSpan);
        e().jniMapRotate(mid[0], mid[1], wasAngle - angle);
        e().jniMapIncline(mid[0], mid[1], (mid[1] - wasMid[1]) * 0.01);
      }
      touches.last = now;
      this.redraw();
    }, { passive: false });
    c.addEventListener('touchend', (event) => {
      event.preventDefault();
      if (touches && !touches.moved && event.touches.length === 0 && touches.last.length === 1) {
        this.selectAt(...touches.last[0]);
      }
      if (event.touches.length === 0) touches = null;
      else touches.last = read(event);
    }, { passive: false });
  }
}

async function fetchText(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return r.text();
}

async function fetchBytes(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return new Uint8Array(await r.arrayBuffer());
}

window.addEventListener('load', () => {
  const host = new MapHost(new URLSearchParams(location.search));
  window.mapHost = host;
  host.start().catch((error) => {
    host.report(error.message);
    host.status.error = error.message;
  });
});
