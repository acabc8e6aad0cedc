// The page's host of the engine, what the Java host is for a phone: it opens
// a building (the sample, a blob or an IMDF archive given by the visitor),
// draws frames only while something changes, answers the engine's text
// requests (TextRenderer), gives it the icons (IconPainter), and ties the
// map to the page's parts: floors, search (SearchBox), the selected place
// (PlacePanel), routes (RoutePanel), input (MapInput), messages (Notice)
// and the address (DeepLink).
//
// Page parameters: ?blob=URL opens another blob; ?floor=N, ?place=ID,
// ?from=ID&to=ID[&stepfree=1] open a floor, a place or a route (DeepLink);
// ?width=W&height=H fixes the canvas size in pixels; ?bare=1 leaves out
// icons and label texts and keeps the engine's first view (the floor
// geometry only, as the native render tests draw it).
//
// window.mapHost exposes the state (`status`) for tests and benchmarks.
'use strict';

class MapHost {
  constructor(params) {
    this.params = params;
    this.bare = params.get('bare') === '1';
    this.canvas = document.getElementById('map');
    this.status = { ready: false, error: '', frames: 0, labelsDelivered: 0, settled: false,
      moduleMs: 0, firstFrameMs: 0, settledMs: 0, selected: '', selectedName: '', floor: 0, building: '',
      route: null };
    this.quiet = 0;
    this.pending = false;
    this.loadStart = 0;
    this.current = null;
    this.viewTouched = false;
    this.link = new DeepLink(params);
  }

  async start() {
    this.notice = new Notice();
    this.showHint();
    this.engine = await createIndoorMap({ locateFile: (file) => file });
    this.status.moduleMs = performance.now();
    const e = this.engine;
    this.sizeCanvas();
    if (e.createContext('#map') !== 0) throw new Error('this browser gives no WebGL context');
    e.jniSetLogOpen(false);
    e.FS.mkdirTree('/cache');
    e.jniSetAppDataPath('/cache');
    const [typemap, style, sampleRoute] = await Promise.all([fetchText('data/typemap.txt'),
      fetchText('data/style.json'), fetchText('data/route.json').catch(() => '')]);
    this.typemap = typemap;
    this.style = style;
    this.sampleRoute = sampleRoute;
    this.texts = new TextRenderer(e, this.ratio);
    if (!this.bare) this.icons = IconPainter.sampleAtlas(this.ratio);
    this.input = new MapInput(this);
    this.installControls();
    window.addEventListener('resize', () => this.resized());
    await this.openFirst();
    this.status.ready = true;
  }

  // The building of ?blob= (or the sample), then what the address asks for.
  async openFirst() {
    const url = this.params.get('blob') || 'data/sample.imb';
    let bytes;
    try {
      bytes = await fetchBytes(url);
    } catch (error) {
      this.noBuilding(`The building at ${url} could not be loaded: ${error.message}.`);
      return;
    }
    try {
      // An IMDF venue's zip published beside the page opens as a dropped one.
      const drop = await ImdfImport.classify([{ name: url.split(/[?#]/)[0], bytes }]);
      if (drop.kind === 'imdf') {
        const result = ImdfImport.convert(this.engine, drop.files);
        this.lastImport = result;
        if (result.status !== 'ok') throw new Error(`the IMDF venue was ${result.status}\n${result.report}`);
        bytes = result.blob;
      }
      this.openBytes(bytes, 0);
    } catch (error) {
      this.noBuilding(`The building at ${url} could not be opened: ${error.message}.`);
      return;
    }
    this.applyLink();
  }

  noBuilding(text) {
    this.report(text);
    this.notice.showEmpty(!this.hasBuilding());
    document.getElementById('title').textContent = 'No building open';
  }

  applyLink() {
    const link = this.link;
    const problems = [];
    if (link.floor !== null) {
      this.switchFloor(link.floor);
      if (this.status.floor !== link.floor) problems.push(`the building has no floor ${link.floor}`);
    }
    if (link.from && link.to) {
      // An identifier the building lacks still goes to the planner, whose
      // answer names it.
      const end = (id) => {
        const place = this.placeOf(id);
        return place ? { id, name: place.name } : { id, name: id };
      };
      const panel = this.routePanel;
      panel.stepFree.checked = link.stepFree;
      panel.from = end(link.from);
      panel.to = end(link.to);
      panel.open(true);
      panel.update();
    } else if (link.place) {
      if (!this.showPlace(link.place)) problems.push(`no place of this building has the identifier ${link.place}`);
    }
    if (problems.length > 0) this.report(`The link asks for what is not there: ${problems.join('; ')}.`);
    this.updateLink();
  }

  hasBuilding() { return this.status.building !== ''; }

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
  // starts the text exchange again; an untouched view is framed anew.
  resized() {
    if (this.params.get('width') || !this.status.ready) return;
    this.sizeCanvas();
    if (!this.hasBuilding()) return;
    this.engine.jniSurfaceChanged(this.canvas.width, this.canvas.height);
    this.floorLoaded();
    if (!this.viewTouched) this.frameFloor();
  }

  // --- Buildings ----------------------------------------------------------------

  // Makes the bytes the current building, or throws with what is wrong and
  // leaves the building on screen as it was. The load time counts from
  // `since` (0: the page's start).
  openBytes(bytes, since) {
    const problem = this.engine.checkBuildingData(bytes);
    if (problem !== '') throw new Error(problem);
    const previous = this.current;
    try {
      this.openBlob(bytes, since);
    } catch (error) {
      // The engine let go of the old building: it is opened again as it was.
      if (previous) this.openBlob(previous.bytes, performance.now());
      else this.forgetBuilding();
      throw error;
    }
    this.current = { bytes };
  }

  openBlob(bytes, since) {
    const e = this.engine;
    this.loadStart = since;
    this.status.settled = false;
    this.status.firstFrameMs = 0;
    this.status.settledMs = 0;
    this.forgetBuilding();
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
    if (floors.length === 0) throw new Error(`building ${id} has no floors`);
    const preferred = Number(info[info.length - 1]);
    const floor = floors.includes(1) ? 1 : floors.includes(preferred) ? preferred : floors[0];
    const rc = e.jniLoadBuildingData(id, floor);
    if (rc !== 0) throw new Error(`building ${id} floor ${floor} did not load (${rc})`);
    // The search tables are built after the first frame (a phone builds
    // them on another thread), the route planner's graph when routes are
    // first asked for; a search before that builds its tables first.
    this.searchReady = false;
    this.routesReady = false;
    this.status.building = id;
    this.buildingName = info.length > 1 ? info[1] : id;
    this.floorNames = this.readFloorNames(id);
    this.showFloors();
    this.routePanel.offerExample(this.sampleRouteBuilding() === id);
    this.notice.showEmpty(false);
    this.floorLoaded();
    this.viewTouched = false;
    this.frameFloor();
    // The first view is there at once (the camera would glide to it).
    this.snapCamera = true;
  }

  // Everything that belonged to the building on screen: the selection, the
  // search's hits, the route and the floors.
  forgetBuilding() {
    this.clearSelection(false);
    this.searchBox.clear();
    this.routePanel.reset();
    this.status.building = '';
    this.status.route = null;
    document.getElementById('floors').replaceChildren();
  }

  readFloorNames(id) {
    const names = new Map();
    for (const entry of this.engine.jniGetBuildingFloorInfosString(id).split(';')) {
      if (entry === '') continue;
      const [number, shortName, longName] = entry.split(',');
      names.set(Number(number), { shortName: shortName || number, longName: longName || shortName || number });
    }
    return names;
  }

  floorName(floor) {
    const names = this.floorNames && this.floorNames.get(floor);
    return names ? names.longName : String(floor);
  }

  floorLoaded() {
    this.texts.loadFloor();
    this.status.floor = this.engine.jniGetCurrentFloorNo();
    for (const b of document.querySelectorAll('#floors button')) {
      const current = Number(b.dataset.floor) === this.status.floor;
      b.classList.toggle('current', current);
      b.setAttribute('aria-pressed', current ? 'true' : 'false');
    }
    document.getElementById('title').textContent = `${this.buildingName} · ${this.floorName(this.status.floor)}`;
    this.redraw();
  }

  // 0 when the floor is shown. The selected place stays selected only on
  // its own floor.
  switchFloor(floor) {
    const rc = this.engine.jniSwitchFloor(floor);
    if (rc !== 0) return rc;
    this.floorLoaded();
    const place = this.placePanel.place;
    if (place && place.floor !== this.status.floor) this.clearSelection(true);
    else if (place) this.markSelected(place.id);
    this.updateLink();
    return rc;
  }

  floorNumbers() {
    return [...this.floorNames.keys()].sort((a, b) => a - b);
  }

  stepFloor(direction) {
    const floors = this.floorNumbers();
    const at = floors.indexOf(this.status.floor);
    const next = floors[at + direction];
    if (next !== undefined) this.switchFloor(next);
  }

  // --- Frames and the camera -----------------------------------------------------

  // Frames are drawn while the camera moves or the engine still asks for
  // texts, then stop after a few quiet frames, as the Java host settles.
  redraw() {
    this.quiet = 0;
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.frame());
    }
  }

  viewChanged() {
    this.viewTouched = true;
    this.redraw();
  }

  frame() {
    this.pending = false;
    const e = this.engine;
    if (!this.hasBuilding()) return;
    if (this.snapCamera) {
      e.setAnimationStep(1);
      e.jniOperateBeforDraw();
      e.setAnimationStep(MapHost.CAMERA_STEP);
      this.snapCamera = false;
    } else {
      e.jniOperateBeforDraw();
    }
    const requests = e.jniDrawFrame();
    const delivered = this.bare ? 0 : this.texts.answer(requests);
    this.status.labelsDelivered += delivered;
    this.status.frames++;
    if (this.status.firstFrameMs === 0) {
      this.status.firstFrameMs = performance.now() - this.loadStart;
      // How far the camera still has to go after the first frame (0: the
      // first view was drawn where it belongs).
      this.status.firstFrameGlide = e.jniGetAnimationDistance();
      setTimeout(() => this.prepare(), 0);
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

  // The search tables after the first frame. The planner's graph (about a
  // second for a building of 20,000 shops, on the page's one thread) waits
  // until the visitor opens the route panel or a link asks for a route.
  prepare() {
    if (!this.hasBuilding()) return;
    this.ensureSearch();
  }

  zoom(factor) {
    this.engine.jniMapScale(this.canvas.width / 2, this.canvas.height / 2, factor);
    this.viewChanged();
  }

  // Flat, unturned, the whole floor in view.
  resetView() {
    this.engine.jniResetMap();
    this.frameFloor();
    this.viewTouched = false;
    this.redraw();
  }

  // The part of the canvas no control covers, in canvas pixels.
  freeArea() {
    const r = this.ratio;
    const box = this.canvas.getBoundingClientRect();
    let left = 0, top = 0, right = box.width, bottom = box.height;
    const margin = 12;
    const shown = (el) => el.offsetParent !== null && el.getBoundingClientRect().height > 0;
    for (const el of document.querySelectorAll('#bar > *')) {
      if (shown(el)) top = Math.max(top, el.getBoundingClientRect().bottom - box.top);
    }
    for (const el of document.querySelectorAll('#floors, #zoom')) {
      if (shown(el)) right = Math.min(right, el.getBoundingClientRect().left - box.left);
    }
    const hint = document.getElementById('hint');
    if (shown(hint)) bottom = Math.min(bottom, hint.getBoundingClientRect().top - box.top);
    // The panels: beside the map on a wide screen, below it on a phone.
    const sheet = document.getElementById('sheet');
    if (shown(sheet)) {
      const s = sheet.getBoundingClientRect();
      if (s.width < box.width / 2) left = Math.max(left, s.right - box.left);
      else bottom = Math.min(bottom, s.top - box.top);
    }
    return { left: (left + margin) * r, top: (top + margin) * r, right: (right - margin) * r, bottom: (bottom - margin) * r };
  }

  // Screen box of the current floor's outline, in canvas pixels. The
  // outline is in spherical Mercator metres (not the floor's own metres
  // that jniMeterToLngLat takes).
  floorBox() {
    const e = this.engine;
    const values = e.jniGetFloorOutline().split(';').filter((v) => v !== '').map(Number);
    const R = 6378137, deg = 180 / Math.PI;
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    for (let i = 0; i + 1 < values.length; i += 2) {
      const lon = (values[i] / R) * deg;
      const lat = (2 * Math.atan(Math.exp(values[i + 1] / R)) - Math.PI / 2) * deg;
      const [x, y] = e.jniConvertWorldToScreen(lon, lat).split(',').map(Number);
      x0 = Math.min(x0, x); y0 = Math.min(y0, y); x1 = Math.max(x1, x); y1 = Math.max(y1, y);
    }
    return x0 < x1 && y0 < y1 ? { x0, y0, x1, y1 } : null;
  }

  // Scales and moves the map so the floor fills the free area, centred in
  // it; the engine's camera may not take the whole factor at once, so the
  // box is measured again after each step.
  frameFloor() {
    // Bare frames keep the engine's own first view, as the native render
    // tests draw it.
    if (this.bare) return;
    const e = this.engine;
    const free = this.freeArea();
    const fw = free.right - free.left, fh = free.bottom - free.top;
    if (fw <= 0 || fh <= 0) return;
    for (let round = 0; round < 3; round++) {
      const b = this.floorBox();
      if (!b) return;
      const factor = Math.min(fw / (b.x1 - b.x0), fh / (b.y1 - b.y0));
      if (Math.abs(factor - 1) > 0.01) e.jniMapScale((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, factor);
      const c = this.floorBox();
      if (!c) return;
      const dx = (free.left + free.right) / 2 - (c.x0 + c.x1) / 2;
      const dy = (free.top + free.bottom) / 2 - (c.y0 + c.y1) / 2;
      e.jniMapTranslate(dx, -dy);
      if (Math.abs(factor - 1) <= 0.01 && Math.abs(dx) < 1 && Math.abs(dy) < 1) break;
    }
    this.redraw();
  }

  // --- Places, selection and search ----------------------------------------------

  ensureSearch() {
    if (this.searchReady || !this.hasBuilding()) return;
    this.engine.jniSetupBuildingSearch();
    this.searchReady = true;
  }

  ensureRoutes() {
    if (this.routesReady || !this.hasBuilding()) return;
    this.engine.jniPrepareRoutes();
    this.routesReady = true;
  }

  // What the data holds about a shop or facility of the building: {id,
  // name, category, floor, floorName, address, brandId}, or null.
  placeOf(id) {
    this.ensureSearch();
    const quoted = `'${id.replace(/'/g, "''")}'`;
    const hit = this.engine.jniSearchByID(quoted)[0];
    if (!hit) return null;
    const type = hit.type ? hit.type.charAt(0) + hit.type.slice(1).toLowerCase() : '';
    const category = [type, hit.category ? `category ${hit.category}` : ''].filter(Boolean).join(' · ');
    return { id, name: hit.name || id, category, floor: hit.floor, floorName: this.floorName(hit.floor),
      address: hit.address, brandId: hit.brandId };
  }

  // A place of the current floor without a search row: its name from the
  // floor's features (the two lists of the floor's features share their order).
  floorPlace(id) {
    const e = this.engine;
    const ids = e.jniGetAllFeaturePropertyOnFloor().ids.split(';');
    const names = e.jniGetAllFeatureNameOnFloor().split(';');
    const at = ids.indexOf(id);
    return { id, name: at >= 0 && names[at] ? names[at] : id, category: '', floor: this.status.floor,
      floorName: this.floorName(this.status.floor) };
  }

  // What jniSelectXY finds under a canvas pixel becomes the selection.
  selectAt(x, y) {
    const id = this.engine.jniSelectXY(x, y);
    if (!id || id.endsWith(';')) {
      this.clearSelection(true);
    } else {
      this.select(this.placeOf(id) || this.floorPlace(id));
    }
    this.redraw();
    return id;
  }

  // Marks the place as selected in the engine (pin and colour, as the
  // native demo does) and shows its details.
  select(place) {
    this.clearSelection(false);
    this.markSelected(place.id);
    this.placePanel.show(place);
    this.status.selected = place.id;
    this.status.selectedName = place.name;
    this.updateLink();
    this.redraw();
  }

  markSelected(id) {
    this.engine.jniSelectFeature(id);
    this.engine.jniSetFeatureColor(id, MapHost.SELECTED_COLOUR);
  }

  clearSelection(updateLink) {
    const place = this.placePanel.place;
    if (place) this.engine.jniClearFeatureColor(place.id);
    if (this.engine && this.hasBuilding()) {
      this.engine.jniClearSelected();
      this.engine.jniClearSearchResult();
    }
    this.placePanel.show(null);
    this.status.selected = '';
    this.status.selectedName = '';
    if (updateLink) this.updateLink();
    this.redraw();
  }

  // Goes to the place's floor, centres the map on it and selects it; false
  // when the building has no such place.
  showPlace(id) {
    const place = this.placeOf(id);
    if (!place) return false;
    if (place.floor !== this.status.floor) this.switchFloor(place.floor);
    this.select(place);
    this.engine.jniSelectSearch(id);
    this.engine.jniSetFeatureCenter(id);
    this.viewTouched = true;
    this.redraw();
    return true;
  }

  search(words) { return this.searchBox.update(words); }

  searchHits(words) {
    this.ensureSearch();
    const hits = this.engine.jniSearchByName(words, 0);
    for (const hit of hits) hit.floorName = this.floorName(hit.floor);
    return hits;
  }

  // Goes to the hit's floor, centres the map on it and marks it.
  showResult(hit) {
    this.showPlace(hit.sourceId);
  }

  // --- Routes --------------------------------------------------------------------

  // Plans between two places and draws the route from its first floor; the
  // answer (with the reason when there is no route) goes to the panel.
  planRoute(from, to, stepFree) {
    const e = this.engine;
    this.ensureRoutes();
    const r = e.planRoute(from, to, stepFree, []);
    r.stepFree = stepFree;
    this.status.route = { status: r.status, length: r.length, seconds: r.seconds, message: r.message };
    if (r.status !== 0) {
      this.clearRoute();
      this.status.route = { status: r.status, length: 0, seconds: 0, message: r.message };
    } else {
      e.jniSetRouteData(r.json);
      e.jniSetRouteStart(from);
      e.jniSetRouteStop(to);
      this.routeEnds = { from, to, stepFree };
      this.switchFloor(r.legs[0].floor);
    }
    this.updateLink();
    return r;
  }

  clearRoute() {
    const e = this.engine;
    this.routeEnds = null;
    this.status.route = null;
    if (!e || !this.hasBuilding()) return;
    e.jniClearRouteData();
    e.jniClearRouteStart();
    e.jniClearRouteStop();
    this.switchFloor(this.status.floor);
  }

  sampleRouteBuilding() {
    try {
      return JSON.parse(this.sampleRoute).route[0].buildingId;
    } catch (error) {
      return '';
    }
  }

  // The sample's canned route, drawn as a routing service would hand it
  // over; its summary and steps for the panel.
  exampleRoute() {
    if (this.sampleRouteBuilding() !== this.status.building) return null;
    const e = this.engine;
    const route = JSON.parse(this.sampleRoute).route[0];
    const path = route.path;
    e.jniSetRouteData(this.sampleRoute);
    if (path.start && path.start.id) e.jniSetRouteStart(path.start.id);
    if (path.end && path.end.id) e.jniSetRouteStop(path.end.id);
    const lines = (path.naviInfoList || []).map((step) => ({ floor: Number(step.floor), walk: true,
      text: `${step.fn}: ${step.action}` }));
    const result = { status: 0, length: route.distance, seconds: Number(path.end.time), message: '',
      from: { id: path.start.id, name: path.start.dsp }, to: { id: path.end.id, name: path.end.dsp }, lines };
    this.status.route = { status: 0, length: result.length, seconds: result.seconds, message: '', example: true };
    this.routeEnds = null;
    this.switchFloor(lines.length > 0 ? lines[0].floor : this.status.floor);
    return result;
  }

  // --- Controls ------------------------------------------------------------------

  showFloors() {
    const box = document.getElementById('floors');
    box.replaceChildren();
    // Highest floor on top, as in a lift.
    for (const number of this.floorNumbers().reverse()) {
      const names = this.floorNames.get(number);
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = names.shortName;
      b.dataset.floor = String(number);
      b.setAttribute('aria-label', `Floor ${names.longName}`);
      b.addEventListener('click', () => this.switchFloor(number));
      box.append(b);
    }
  }

  installControls() {
    this.searchBox = new SearchBox(document.getElementById('search'), document.getElementById('results'),
      (words) => this.searchHits(words), (hit) => this.showResult(hit));
    this.placePanel = new PlacePanel((end, place) => this.routePanel.set(end, { id: place.id, name: place.name }),
      () => this.clearSelection(true));
    this.routePanel = new RoutePanel({
      plan: (from, to, stepFree) => this.planRoute(from, to, stepFree),
      clear: () => { this.clearRoute(); this.updateLink(); },
      goFloor: (floor) => this.switchFloor(floor),
      example: () => this.exampleRoute(),
      // A route shown is framed with the panel in its final size.
      shown: () => this.frameFloor(),
      opened: () => setTimeout(() => this.ensureRoutes(), 0),
    });
    document.getElementById('zoom-in').addEventListener('click', () => this.hasBuilding() && this.zoom(MapInput.ZOOM_STEP));
    document.getElementById('zoom-out').addEventListener('click', () => this.hasBuilding() && this.zoom(1 / MapInput.ZOOM_STEP));
    document.getElementById('reset-view').addEventListener('click', () => this.hasBuilding() && this.resetView());
    const open = document.getElementById('open');
    document.getElementById('open-button').addEventListener('click', () => open.click());
    open.addEventListener('change', async () => {
      const files = Array.from(open.files);
      // Cleared so that choosing the same file again is a change too.
      open.value = '';
      if (files.length === 0) return;
      await this.openFiles(() => ImdfImport.readFiles(files), 'The chosen file');
    });
    window.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    window.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    window.addEventListener('drop', async (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const data = event.dataTransfer;
      await this.openFiles(() => ImdfImport.readDrop(data), 'The dropped data');
    });
  }

  async openFiles(read, what) {
    let drop;
    try {
      drop = await read();
    } catch (error) {
      this.report(`${what} could not be read: ${error.message}.${this.keptNote()}`);
      return null;
    }
    return this.openDrop(drop, what);
  }

  keptNote() {
    return this.hasBuilding() ? ` ${this.buildingName} stays open.` : '';
  }

  // A dropped blob or IMDF venue becomes the current building; what cannot
  // be opened leaves the building on screen as it was.
  openDrop(drop, what = 'The dropped data') {
    const since = performance.now();
    let bytes = drop.bytes;
    if (drop.kind === 'imdf') {
      let result;
      try {
        result = ImdfImport.convert(this.engine, drop.files);
      } catch (error) {
        result = { status: 'unreadable', blob: new Uint8Array(0), report: error.message };
      }
      this.lastImport = result;
      if (result.status !== 'ok') {
        this.report(`The IMDF venue was ${result.status}.${this.keptNote()}\n${result.report}`);
        return result;
      }
      bytes = result.blob;
    }
    try {
      this.openBytes(bytes, since);
      this.report('');
      this.link.update({ dropBlob: true, floor: this.status.floor });
    } catch (error) {
      this.report(`${what} is not a building: ${error.message}.${this.keptNote()}`);
      this.notice.showEmpty(!this.hasBuilding());
    }
    return this.lastImport;
  }

  report(text) {
    this.notice.show(text);
    this.status.error = text;
  }

  updateLink() {
    if (!this.hasBuilding()) return;
    const ends = this.routeEnds;
    this.link.update({ floor: this.status.floor, place: this.status.selected,
      from: ends ? ends.from : '', to: ends ? ends.to : '', stepFree: ends ? ends.stepFree : false });
  }

  // The hint speaks of what the visitor's screen offers.
  showHint() {
    const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
    document.getElementById('hint').textContent = touch ? MapHost.TOUCH_HINT : MapHost.MOUSE_HINT;
  }
}

MapHost.SELECTED_COLOUR = 'FFFFB300';
// The engine's own easing step of the camera (the part of the way to its
// target per frame), restored after the first view's frame.
MapHost.CAMERA_STEP = 0.2;
MapHost.MOUSE_HINT = 'Drag to pan, wheel to zoom, right-drag to turn and tilt · arrow keys pan, + and - zoom, Page Up and Page Down change floors · drop a building blob or an IMDF folder or zip to open it';
MapHost.TOUCH_HINT = 'Swipe to pan, pinch to zoom, turn with two fingers, move two fingers up or down to tilt · tap a shop for its details';

async function fetchText(url) {
  const r = await fetch(url);
  if (!r.ok) throw new Error(`${url}: ${r.status}`);
  return r.text();
}

// The bytes at url; a failure says what went wrong in a visitor's words.
async function fetchBytes(url) {
  let r;
  try {
    r = await fetch(url);
  } catch (error) {
    throw new Error('the server did not answer, or it is on another site that does not let this page read it');
  }
  if (!r.ok) throw new Error(`the server answered ${r.status}${r.statusText ? ` ${r.statusText}` : ''}`);
  return new Uint8Array(await r.arrayBuffer());
}

window.addEventListener('load', () => {
  const host = new MapHost(new URLSearchParams(location.search));
  window.mapHost = host;
  host.start().catch((error) => host.report(error.message));
});
