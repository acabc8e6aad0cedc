// Browser tests of the page as a viewer a venue publishes: routes between
// chosen places, deep links, place details, phones, keyboard and assistive
// technology, bad data, and shop dividers. Every check runs at a desktop
// viewport (1280 x 800) and a phone viewport (390 x 844 at pixel ratio 3,
// touch), driven by real input events (DevTools Input.*) as a visitor
// would; the route lengths are held to the native planner's (imroute).
//
//   node web/test/viewer-test.js WEB_DIR IMROUTE SAMPLE_BLOB IMDF_DIR OUT_DIR
'use strict';

const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser } = require('./Browser.js');
const { serve } = require('./StaticServer.js');
const { zipFolder } = require('./ZipWriter.js');

const [webDir, imroute, sampleBlob, imdfDir, outDir] = process.argv.slice(2);
// The campus fixture of the importer's tests: two buildings whose floors no
// lift, escalator or stairs links.
const CAMPUS_DIR = path.join(__dirname, '..', '..', 'tests', 'fixtures', 'imdf-campus');
fs.mkdirSync(outDir, { recursive: true });
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'im-viewer-test-'));

const VIEWPORTS = [
  { name: 'desktop', width: 1280, height: 800, ratio: 1, touch: false },
  { name: 'phone', width: 390, height: 844, ratio: 3, touch: true },
];
const STORE = 'CBM-S0025';
const ENTRANCE = 'CBM-P0025';
const KITE = 'CBM-S0075';

let b, url, crossUrl, view;
const page = (expression) => b.evaluate(expression);

async function useViewport(v) {
  view = v;
  await b.send('Emulation.setDeviceMetricsOverride', { width: v.width, height: v.height,
    deviceScaleFactor: v.ratio, mobile: v.touch });
  await b.send('Emulation.setTouchEmulationEnabled', { enabled: v.touch, maxTouchPoints: v.touch ? 5 : 1 });
}

async function open(query, allowError = false) {
  await b.goto(`${url}?${query}`);
  await b.waitFor('window.mapHost && mapHost.status.ready && (mapHost.status.settled || !mapHost.hasBuilding())', 60000);
  const status = await page('mapHost.status');
  if (!allowError) assert.strictEqual(status.error, '', `the page reported: ${status.error}`);
  return status;
}
async function settled() { await b.waitFor('!mapHost.pending && mapHost.quiet >= 3', 30000); }

// --- Real input: CSS pixels, as a visitor's pointer and keys give them --------

async function tap(x, y) {
  if (view.touch) {
    await b.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await b.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  } else {
    await b.click(x, y);
  }
}
// The centre of an element, in CSS pixels; fails when it is not on screen.
async function centreOf(selector) {
  const r = await page(`(() => { const el = document.querySelector(${JSON.stringify(selector)});
    if (!el) return null; const r = el.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height }; })()`);
  assert(r && r.w > 0 && r.h > 0, `${selector} is not shown`);
  return r;
}
async function press(selector) {
  const c = await centreOf(selector);
  await tap(c.x, c.y);
}
const KEYS = { ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, PageUp: 33, PageDown: 34, Enter: 13, Tab: 9, Escape: 27 };
async function key(name) {
  const code = KEYS[name] || name.toUpperCase().charCodeAt(0);
  const text = name.length === 1 ? name : name === 'Enter' ? '\r' : undefined;
  await b.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', key: name, windowsVirtualKeyCode: code, text });
  await b.send('Input.dispatchKeyEvent', { type: 'keyUp', key: name, windowsVirtualKeyCode: code });
}
async function type(text) { await b.send('Input.insertText', { text }); }

// Where a feature of the current floor is, in CSS pixels.
async function featureOnScreen(id) {
  return page(`(() => { const e = mapHost.engine; const p = e.jniGetAllFeaturePropertyOnFloor();
    const i = p.ids.split(';').indexOf(${JSON.stringify(id)}); if (i < 0) return null;
    const [lon, lat] = e.jniMeterToLngLat(p.xs[i], p.ys[i]).split(',').map(Number);
    const [x, y] = e.jniConvertWorldToScreen(lon, lat).split(',').map(Number);
    const r = mapHost.canvas.width / mapHost.canvas.getBoundingClientRect().width;
    return { x: x / r, y: y / r }; })()`);
}

// Drags the map (mouse or one finger) until the feature is uncovered in the
// middle of the screen, as a visitor would before tapping it.
async function bringIntoView(id) {
  const at = await featureOnScreen(id);
  const free = await page(`(() => { const p = document.elementFromPoint(${at.x}, ${at.y}); return p === mapHost.canvas; })()`);
  if (free) return at;
  const start = { x: view.width / 2, y: view.height / 3 };
  const d = { x: start.x - at.x, y: start.y - at.y };
  if (view.touch) {
    const t = (typeName, x, y) => b.send('Input.dispatchTouchEvent', { type: typeName, touchPoints: typeName === 'touchEnd' ? [] : [{ x, y }] });
    await t('touchStart', start.x, start.y);
    for (let i = 1; i <= 5; i++) await t('touchMove', start.x + (d.x * i) / 5, start.y + (d.y * i) / 5);
    await t('touchEnd');
  } else {
    const m = (typeName, x, y) => b.send('Input.dispatchMouseEvent', { type: typeName, x, y, button: 'left', buttons: 1 });
    await m('mousePressed', start.x, start.y);
    for (let i = 1; i <= 5; i++) await m('mouseMoved', start.x + (d.x * i) / 5, start.y + (d.y * i) / 5);
    await m('mouseReleased', start.x + d.x, start.y + d.y);
  }
  await settled();
  const after = await featureOnScreen(id);
  if (process.env.VIEWER_DEBUG) console.log('bringIntoView', JSON.stringify({ at, d, after }));
  return after;
}

// The canvas kept in the page, and how many of its pixels differ now.
const CANVAS_PIXELS = `(() => { const c = mapHost.canvas;
  const g = Object.assign(document.createElement('canvas'), { width: c.width, height: c.height }).getContext('2d');
  g.drawImage(c, 0, 0); return g.getImageData(0, 0, c.width, c.height).data; })()`;
async function keepFrame() { await page(`window.keptFrame = ${CANVAS_PIXELS}, true`); }
async function changedSinceKept() {
  return page(`(() => { const now = ${CANVAS_PIXELS}, was = window.keptFrame; let n = 0;
    for (let i = 0; i < now.length; i += 4) if (Math.abs(now[i] - was[i]) + Math.abs(now[i + 1] - was[i + 1]) + Math.abs(now[i + 2] - was[i + 2]) > 30) n++;
    return n; })()`);
}

async function shot(name) {
  await settled();
  await b.screenshot(path.join(outDir, `${name}-${view.name}.png`));
}

// The native planner's length of the same route, in metres (one decimal).
function nativeLength(from, to, stepFree) {
  const r = spawnSync(imroute, [...(stepFree ? ['--step-free'] : []), sampleBlob, from, to], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`imroute ${from} ${to}: ${r.stderr}`);
  return Number(/length: ([\d.]+) m/.exec(r.stdout)[1]);
}

const checks = [];
// VIEWER_CHECKS=WORDS runs only the checks whose names contain WORDS.
function check(name, run) {
  if (!process.env.VIEWER_CHECKS || name.includes(process.env.VIEWER_CHECKS)) checks.push({ name, run });
}

// --- 1. Routes --------------------------------------------------------------------

check('a deep link to a route shows it with the native planner\'s distance, a line per floor change, and the address keeps it', async () => {
  await open(`from=${ENTRANCE}&to=${KITE}`);
  const length = nativeLength(ENTRANCE, KITE, false);
  const status = await page('mapHost.status');
  assert.strictEqual(status.route.status, 0, status.route.message);
  assert(Math.abs(status.route.length - length) < 0.06, `page ${status.route.length} m, native ${length} m`);
  const summary = await page("document.getElementById('route-summary').textContent");
  assert(summary.startsWith(`${Math.round(length)} m · `) && /\d+ (min|s)/.test(summary), `summary "${summary}"`);
  const lines = await page("[...document.querySelectorAll('#route-steps button')].map((b) => b.textContent)");
  assert.deepStrictEqual(lines.filter((l) => l.startsWith('Take ')), ['Take the Stairs 楼梯 to 2F'], lines.join(' | '));
  assert(await page("mapHost.engine.jniGetRouteData() !== ''"), 'the engine has no route');
  assert.strictEqual(status.floor, 1);
  await shot('route-deep-link');
  // A line of the route shows its floor, with that floor's part drawn.
  await press('#route-steps li:nth-child(3) button');
  await b.waitFor('mapHost.status.floor === 2', 5000);
  const search = await page('location.search');
  assert(search.includes(`from=${ENTRANCE}`) && search.includes(`to=${KITE}`) && search.includes('floor=2'), search);
  await settled();
  await keepFrame();
  await press('#route-clear');
  await b.waitFor("mapHost.engine.jniGetRouteData() === ''", 5000);
  await settled();
  const changed = await changedSinceKept();
  assert(changed > 200 * view.ratio, `the route's part on floor 2 changed only ${changed} pixels`);
});

check('step-free routes take the lift, and the address says so', async () => {
  await open(`from=${ENTRANCE}&to=${KITE}`);
  await press('#route-stepfree');
  await b.waitFor("document.getElementById('route-stepfree').checked && location.search.includes('stepfree=1')", 5000);
  const length = nativeLength(ENTRANCE, KITE, true);
  const route = await page('mapHost.status.route');
  assert(Math.abs(route.length - length) < 0.06, `step-free: page ${route.length} m, native ${length} m`);
  const lines = await page("[...document.querySelectorAll('#route-steps button')].map((b) => b.textContent)");
  assert(lines.includes('Take the Glass Lift 观光梯 to 2F'), lines.join(' | '));
});

check('places chosen with "From here" and "To here" are routed; a route that cannot be planned says why', async () => {
  await open('');
  await press('#search');
  await type('pine hill gems');
  await key('Enter');
  await b.waitFor("mapHost.status.selectedName.startsWith('Pine Hill Gems')", 5000);
  const gems = await page('mapHost.status.selected');
  await press('#place-from');
  await press('#floors button[data-floor="2"]');
  await settled();
  const kite = await bringIntoView(KITE);
  await tap(kite.x, kite.y);
  await b.waitFor(`mapHost.status.selected === '${KITE}'`, 5000);
  await press('#place-to');
  await b.waitFor('mapHost.status.route && mapHost.status.route.status === 0', 5000);
  const length = nativeLength(gems, KITE, false);
  assert(Math.abs((await page('mapHost.status.route.length')) - length) < 0.06);
  const search = await page('location.search');
  assert(search.includes(`from=${gems}`) && search.includes(`to=${KITE}`), search);
  // A place the building lacks: the panel says so and nothing is drawn.
  await open(`from=${ENTRANCE}&to=NOWHERE`);
  await expectNoRoute(/NOWHERE/);
  // Every place of the sample reaches every other one, so the campus
  // fixture gives the route that really cannot be planned: nothing links
  // the floor of Room 101 with the floor of the Chemistry Lab.
  await dropFile('campus.zip', zipFolder(CAMPUS_DIR, 'imdf-campus/'));
  await b.waitFor("mapHost.status.building !== 'CBM0001' && mapHost.status.settled", 20000);
  for (const [end, words, name] of [['from', 'room 101', 'Room 101'], ['to', 'chemistry lab', 'Chemistry Lab']]) {
    await press('#search');
    await page("document.getElementById('search').select()");
    await type(words);
    await key('Enter');
    await b.waitFor(`mapHost.status.selectedName.startsWith(${JSON.stringify(name)})`, 5000);
    await press(`#place-${end}`);
  }
  await b.waitFor('mapHost.status.route && mapHost.status.route.status !== 0', 5000);
  await expectNoRoute(/no lift, escalator or stairs links floor 1 with floor 2/);
});

async function expectNoRoute(why) {
  const message = await page("document.getElementById('route-message').textContent");
  assert(/^No route: /.test(message) && why.test(message), `message "${message}"`);
  assert.strictEqual(await page('mapHost.engine.jniGetRouteData()'), '');
}

check('the sample\'s canned route is its example only; elsewhere Route explains how to choose places', async () => {
  await open('');
  // The planner's graph is built when the panel opens, not beside the first frames.
  assert.strictEqual(await page('mapHost.routesReady'), false, 'the graph was built before any route was asked for');
  await press('#route');
  await b.waitFor('mapHost.routesReady', 5000);
  await press('#route-example');
  await b.waitFor("mapHost.engine.jniGetRouteData() !== ''", 5000);
  assert((await page("document.getElementById('route-summary').textContent")).startsWith('134 m'));
  await dropFile('venue.zip', zipFolder(imdfDir, 'imdf-sample/'));
  await b.waitFor("mapHost.status.building !== 'CBM0001' && mapHost.status.settled", 20000);
  assert.strictEqual(await page("mapHost.engine.jniGetRouteData()"), '', 'the old route stayed');
  await press('#route');
  assert(await page("document.getElementById('route-example').hidden"), 'the sample example is offered on another building');
  const from = await page("document.getElementById('route-from').textContent");
  assert(from.includes('From here'), `the start reads "${from}"`);
});

// --- 2 and 3. Deep links and place details ----------------------------------------------

check('?place= selects, centres and names a place with its details; ?floor= opens a floor', async () => {
  await open(`place=${KITE}`);
  const status = await page('mapHost.status');
  assert.strictEqual(status.selected, KITE);
  assert.strictEqual(status.floor, 2);
  const name = await page("document.getElementById('place-name').textContent");
  assert(name.startsWith('Red Kite Audio'), name);
  const facts = await page("document.getElementById('place-facts').textContent");
  assert(facts.includes('2F') && facts.includes(KITE) && facts.includes('Category'), facts);
  const shop = await featureOnScreen(KITE);
  const canvas = await centreOf('#map');
  assert(Math.hypot(shop.x - canvas.x, shop.y - canvas.y) < 3, `the place is at ${shop.x},${shop.y}`);
  await open('floor=3');
  assert.strictEqual((await page('mapHost.status')).floor, 3);
  await open('floor=9', true);
  assert(/no floor 9/.test(await page('mapHost.status.error')));
});

check('the details panel follows floors and buildings, and the address follows the selection', async () => {
  await open('');
  const store = await featureOnScreen(STORE);
  await tap(store.x, store.y);
  await b.waitFor(`mapHost.status.selected === '${STORE}'`, 5000);
  assert((await page('location.search')).includes(`place=${STORE}`));
  assert((await page("document.getElementById('selection').textContent")).startsWith('Meridian Department Store'));
  await press('#floors button[data-floor="2"]');
  await b.waitFor("mapHost.status.floor === 2 && document.getElementById('selection').hidden", 5000);
  assert(!(await page('location.search')).includes('place='));
  // Search results belong to their building.
  await press('#search');
  await type('coffee');
  await b.waitFor("document.querySelectorAll('#results li').length > 0", 5000);
  await dropFile('venue.zip', zipFolder(imdfDir, 'imdf-sample/'));
  await b.waitFor("mapHost.status.building !== 'CBM0001' && mapHost.status.settled", 20000);
  assert.strictEqual(await page("document.querySelectorAll('#results li').length"), 0, 'the old building\'s hits are still listed');
  assert.strictEqual(await page("document.getElementById('search').value"), '');
  assert(!(await page('location.search')).includes('floor=2'));
});

// --- 4. Phones (and the desktop's controls) ----------------------------------------------

check('every control is on screen and uncovered, labels and icons have the desktop\'s CSS size, the first view frames the floor clear of the controls, the hint fits the screen', async () => {
  for (const size of view.touch ? [[360, 640], [390, 844]] : [[view.width, view.height]]) {
    await useViewport({ ...view, width: size[0], height: size[1] });
    await open('');
    const blocked = await page(`(() => { const out = [];
      for (const el of document.querySelectorAll('#bar button, #search, #floors button, #zoom button')) {
        const r = el.getBoundingClientRect(); const x = r.left + r.width / 2, y = r.top + r.height / 2;
        if (r.width === 0 || r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) { out.push(el.id || el.textContent); continue; }
        const top = document.elementFromPoint(x, y); if (!top || !(top === el || el.contains(top))) out.push(el.id || el.textContent);
      } return out; })()`);
    assert.deepStrictEqual(blocked, [], `controls off screen or covered at ${size}`);
    // The hint lets the taps through, so it is checked for overlap on its own.
    const underHint = await page(`(() => { const h = document.getElementById('hint').getBoundingClientRect(); const out = [];
      for (const el of document.querySelectorAll('#bar button, #search, #floors button, #zoom button')) {
        const r = el.getBoundingClientRect();
        if (r.left < h.right && h.left < r.right && r.top < h.bottom && h.top < r.bottom) out.push(el.id || el.textContent);
      } return out; })()`);
    assert.deepStrictEqual(underHint, [], `the hint's text runs under controls at ${size}`);
    const ratio = await page('mapHost.canvas.width / mapHost.canvas.getBoundingClientRect().width');
    assert(Math.abs(ratio - view.ratio) < 0.01, `canvas pixels per CSS pixel ${ratio}`);
    const rows = await page('[mapHost.texts.lineHeight, mapHost.texts.render("Service Desk", 0xFF333333).width, mapHost.icons.widths[0]]');
    assert(Math.abs(rows[0] / ratio - 34) <= 1, `label rows of ${rows[0] / ratio} CSS px`);
    assert(rows[1] / ratio > 140, `"Service Desk" is ${rows[1] / ratio} CSS px wide`);
    assert.strictEqual(rows[2] / ratio, 32, 'icons');
    const framed = await page(`(() => { const b = mapHost.floorBox(); const r = ${ratio};
      const f = document.getElementById('floors').getBoundingClientRect(), bar = document.getElementById('bar').getBoundingClientRect();
      const z = document.getElementById('zoom').getBoundingClientRect();
      return { x0: b.x0 / r, y0: b.y0 / r, x1: b.x1 / r, y1: b.y1 / r, floors: f.left, zoom: z.left, top: bar.bottom }; })()`);
    assert(framed.x0 >= 0 && framed.x1 <= framed.floors && framed.x1 <= framed.zoom && framed.y0 >= framed.top && framed.y1 <= size[1],
      `the floor lies at ${JSON.stringify(framed)} at ${size}`);
    assert((framed.x1 - framed.x0) > 0.6 * (framed.floors - 0) || (framed.y1 - framed.y0) > 0.5 * (size[1] - framed.top),
      `the floor fills little of the screen: ${JSON.stringify(framed)}`);
    assert.strictEqual(await page('mapHost.status.firstFrameGlide'), 0, 'the first frame was not the framed view');
    const hint = await page("document.getElementById('hint').textContent");
    assert(view.touch ? /pinch/.test(hint) && !/wheel/.test(hint) : /wheel/.test(hint), `hint "${hint}"`);
    await shot(`first-view-${size[0]}x${size[1]}`);
  }
  await useViewport(view);
});

check('turning and tilting follow CSS pixels: the same gesture turns as far at every pixel ratio', async () => {
  await open('bare=1');
  if (view.touch) {
    // Two fingers 100 CSS px apart turning a quarter and moving up 40 px.
    const at = (angle, dy) => [[195 - 50 * Math.cos(angle), 400 - 50 * Math.sin(angle) + dy],
      [195 + 50 * Math.cos(angle), 400 + 50 * Math.sin(angle) + dy]];
    const touch = (typeName, points) => b.send('Input.dispatchTouchEvent', { type: typeName,
      touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    await touch('touchStart', at(0, 0));
    for (let i = 1; i <= 5; i++) await touch('touchMove', at(0, -8 * i));
    await touch('touchEnd', []);
    const incline = await page('mapHost.engine.jniGetMapIncline()');
    assert(Math.abs(Math.abs(incline) - 0.4) < 0.05, `40 CSS px up tilted by ${incline}`);
  } else {
    const mouse = (t, x, y) => b.send('Input.dispatchMouseEvent', { type: t, x, y, button: 'right', buttons: 2 });
    await mouse('mousePressed', 600, 400);
    for (let i = 1; i <= 5; i++) await mouse('mouseMoved', 600 + 10 * i, 400 - 8 * i);
    await mouse('mouseReleased', 650, 360);
    const [rotate, incline] = await page('[mapHost.engine.jniGetMapRotate(), mapHost.engine.jniGetMapIncline()]');
    assert(Math.abs(Math.abs(rotate) - 0.5) < 0.05 && Math.abs(Math.abs(incline) - 0.4) < 0.05, `turned ${rotate}, tilted ${incline}`);
  }
});

// --- 5. Keyboard and assistive technology --------------------------------------------------

check('Tab reaches every control, each with an accessible name', async () => {
  await open(`place=${KITE}`);
  await press('#route');
  const seen = new Map();
  for (let i = 0; i < 50; i++) {
    await key('Tab');
    const el = await page(`(() => { const el = document.activeElement; if (!el || el === document.body) return null;
      const label = el.labels && el.labels.length ? el.labels[0].textContent.trim() : '';
      return { key: el.id || el.dataset.floor || el.textContent, name: el.getAttribute('aria-label') || label || el.textContent.trim() }; })()`);
    if (el) seen.set(el.key, el.name);
  }
  const wanted = ['map', 'search', 'route', 'open-button', 'zoom-in', 'zoom-out', 'reset-view', '-1', '1', '2', '3',
    'route-stepfree', 'route-swap', 'route-clear', 'route-example', 'route-close', 'place-from', 'place-to', 'place-close'];
  for (const id of wanted) {
    assert(seen.has(id), `Tab never reached ${id} (reached ${[...seen.keys()].join(', ')})`);
    assert(seen.get(id).length > 1, `${id} has no accessible name`);
  }
});

check('with the map focused, arrow keys pan, + and - zoom, Page Up and Page Down change floors; zoom and reset buttons work', async () => {
  await open('bare=1');
  await press('#map');
  await b.waitFor("document.activeElement === mapHost.canvas", 2000);
  const before = await featureOnScreen(STORE);
  await key('ArrowRight');
  await key('ArrowDown');
  const moved = await featureOnScreen(STORE);
  assert(Math.abs(moved.x - (before.x - 60)) < 2 && Math.abs(moved.y - (before.y - 60)) < 2,
    `right and down moved the store from ${before.x},${before.y} to ${moved.x},${moved.y}`);
  const scale = await page('mapHost.engine.jniGetMapScale()');
  await key('+');
  const zoomed = await page('mapHost.engine.jniGetMapScale()');
  assert(Math.abs(zoomed / scale - 1.25) < 0.01, `+ zoomed ${zoomed / scale}`);
  await key('-');
  assert(Math.abs((await page('mapHost.engine.jniGetMapScale()')) / scale - 1) < 0.01, '- did not zoom back');
  await key('PageUp');
  assert.strictEqual(await page('mapHost.status.floor'), 2);
  await key('PageDown');
  await key('PageDown');
  assert.strictEqual(await page('mapHost.status.floor'), -1);
  await press('#zoom-in');
  assert(Math.abs((await page('mapHost.engine.jniGetMapScale()')) / scale - 1.25) < 0.05, 'the zoom-in button');
  await press('#zoom-out');
  await press('#zoom-out');
  assert((await page('mapHost.engine.jniGetMapScale()')) < scale, 'the zoom-out button');
  await page('mapHost.engine.jniSetMapRotate(0.7), mapHost.engine.jniSetMapIncline(-0.5)');
  await press('#reset-view');
  const [r, t] = await page('[mapHost.engine.jniGetMapRotate(), mapHost.engine.jniGetMapIncline()]');
  assert(Math.abs(r) < 1e-3 && Math.abs(t) < 1e-3, `reset view left rotation ${r}, incline ${t}`);
});

check('search results move with the arrow keys and Enter takes the highlighted one', async () => {
  await open('');
  await press('#search');
  await type('store');
  await b.waitFor("document.querySelectorAll('#results li').length >= 2", 5000);
  const hits = await page('mapHost.searchBox.hits.map((h) => h.sourceId)');
  await key('ArrowDown');
  await key('ArrowDown');
  assert.strictEqual(await page("document.getElementById('search').getAttribute('aria-activedescendant')"), 'result-1');
  assert.strictEqual(await page("document.getElementById('result-1').getAttribute('aria-selected')"), 'true');
  await key('Enter');
  await b.waitFor(`mapHost.status.selected === ${JSON.stringify(hits[1])}`, 5000);
  assert(await page("document.getElementById('results').hidden"));
});

// --- 6. Bad data ---------------------------------------------------------------------------

function badFiles() {
  const sample = fs.readFileSync(sampleBlob);
  const corrupt = Buffer.from(sample);
  for (let i = 40; i < corrupt.length; i += 7) corrupt[i] ^= 0x5a;
  let seed = 7;
  const random = Buffer.alloc(4096, 0).map(() => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed & 255; });
  const zip = zipFolder(imdfDir, 'imdf-sample/');
  return [
    ['truncated.imb', sample.subarray(0, Math.floor(sample.length / 2))],
    ['corrupt.imb', corrupt],
    ['empty.imb', Buffer.alloc(0)],
    ['random.bin', random],
    ['broken.zip', zip.subarray(0, Math.floor(zip.length / 2))],
  ];
}

async function chooseFiles(files) {
  const { root } = await b.send('DOM.getDocument');
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#open' });
  await b.send('DOM.setFileInputFiles', { nodeId, files });
}
async function dropFile(name, bytes) {
  await page(`(() => { const bytes = Uint8Array.from(atob(${JSON.stringify(Buffer.from(bytes).toString('base64'))}), (c) => c.charCodeAt(0));
    const dt = new DataTransfer(); dt.items.add(new File([bytes], ${JSON.stringify(name)}));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true })); })()`);
}

// After a failed open: a message that closes, and the sample fully usable.
async function stillUsable(what) {
  await b.waitFor("!document.getElementById('message').hidden", 10000);
  const text = await page("document.getElementById('message-text').textContent");
  assert(text.length > 20 && /stays open/.test(text), `${what}: message "${text}"`);
  assert.strictEqual(await page('mapHost.status.building'), 'CBM0001', `${what}: the building changed`);
  await press('#message-close');
  assert(await page("document.getElementById('message').hidden"), `${what}: the message did not close`);
  await press('#search');
  await page("document.getElementById('search').select()");
  await type('kite audio');
  await key('Enter');
  await b.waitFor(`mapHost.status.selected === '${KITE}' && mapHost.status.floor === 2`, 5000);
  await press('#floors button[data-floor="1"]');
  await settled();
  const store = await featureOnScreen(STORE);
  await tap(store.x, store.y);
  await b.waitFor(`mapHost.status.selected === '${STORE}'`, 5000);
  assert((await page("document.getElementById('selection').textContent")).startsWith('Meridian'), `${what}: tap`);
}

check('a truncated, corrupt, empty or random file or a broken zip, opened or dropped, leaves the building usable; the same file again works', async () => {
  await open('');
  for (const [name, bytes] of badFiles()) {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    await chooseFiles([file]);
    await stillUsable(`${name} through Open`);
    await dropFile(name, bytes);
    await stillUsable(`${name} dropped`);
  }
  // The same file picked twice is opened twice.
  const copy = path.join(scratch, 'again.imb');
  fs.copyFileSync(sampleBlob, copy);
  for (let i = 0; i < 2; i++) {
    await page('mapHost.status.settled = false');
    await chooseFiles([copy]);
    await b.waitFor('mapHost.status.settled', 10000);
  }
  await chooseFiles([path.join(scratch, 'random.bin')]);
  await b.waitFor("!document.getElementById('message').hidden", 5000);
  await press('#message-close');
  await chooseFiles([path.join(scratch, 'random.bin')]);
  await b.waitFor("!document.getElementById('message').hidden", 5000);
});

check('a ?blob= that answers 404 or is on another site: a message and an empty state, and Open still works', async () => {
  for (const blob of ['data/missing.imb', `${crossUrl}data/sample.imb`]) {
    await open(`blob=${encodeURIComponent(blob)}`, true);
    const status = await page('mapHost.status');
    assert(/could not be loaded/.test(status.error), `${blob}: "${status.error}"`);
    assert(!(await page("document.getElementById('empty').hidden")), `${blob}: no empty state`);
    assert(/Open/.test(await page("document.getElementById('empty').textContent")));
    await press('#message-close');
    await chooseFiles([path.resolve(sampleBlob)]);
    await b.waitFor("mapHost.status.building === 'CBM0001' && mapHost.status.settled", 10000);
    assert(await page("document.getElementById('empty').hidden"));
  }
  const status = await page('mapHost.status');
  assert(status.error === '' || status.error === undefined);
});

// --- 7. Shop dividers ------------------------------------------------------------------------

// Pairs of same-coloured shops whose centres are joined by a line of their
// colour alone: two shops that read as one box.
async function mergedShops() {
  return page(`(() => {
    const e = mapHost.engine, c = mapHost.canvas;
    const g = Object.assign(document.createElement('canvas'), { width: c.width, height: c.height }).getContext('2d');
    g.drawImage(c, 0, 0);
    const img = g.getImageData(0, 0, c.width, c.height).data;
    const px = (x, y) => { const i = 4 * (Math.round(y) * c.width + Math.round(x)); return [img[i], img[i + 1], img[i + 2]]; };
    const same = (a, b) => Math.max(...a.map((v, k) => Math.abs(v - b[k]))) <= 3;
    const p = e.jniGetAllFeaturePropertyOnFloor(), ids = p.ids.split(';'), floor = px(0, 0);
    // Shops are the features whose category has an area style (facilities
    // are points with an icon and no area).
    const area = new Map(mapHost.typemap.split('\\n').map((l) => l.split(',')).filter((f) => /^\\d+$/.test(f[0]))
      .map((f) => [Number(f[0]), Number(f[1])]));
    const shops = [];
    for (let i = 0; i < p.xs.length; i++) {
      if (!(area.get(p.categories[i]) > 0)) continue;
      const [lon, lat] = e.jniMeterToLngLat(p.xs[i], p.ys[i]).split(',').map(Number);
      const [x, y] = e.jniConvertWorldToScreen(lon, lat).split(',').map(Number);
      if (x < 1 || y < 1 || x >= c.width - 1 || y >= c.height - 1) continue;
      shops.push({ id: ids[i], x, y, colour: px(x, y) });
    }
    const merged = []; let pairs = 0;
    for (let i = 0; i < shops.length; i++) for (let j = i + 1; j < shops.length; j++) {
      const a = shops[i], b = shops[j];
      if (!same(a.colour, b.colour) || same(a.colour, floor)) continue;
      pairs++;
      const n = Math.ceil(Math.hypot(b.x - a.x, b.y - a.y));
      let divided = false;
      for (let k = 0; k <= n && !divided; k++) divided = !same(px(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n), a.colour);
      if (!divided) merged.push(a.id + ' / ' + b.id);
    }
    return { pairs, merged };
  })()`);
}

check('shop dividers are at least one device pixel at every window size and pixel ratio', async () => {
  const sizes = view.touch ? [[360, 640, 3], [390, 844, 3], [412, 915, 2.625]]
    : [[1440, 900, 1], [1280, 800, 1], [1920, 1080, 1], [1366, 768, 1], [1440, 900, 2], [1536, 864, 1.25]];
  const venue = path.join(scratch, 'venue-dividers.zip');
  fs.writeFileSync(venue, zipFolder(imdfDir, 'imdf-sample/'));
  for (const [w, h, ratio] of sizes) {
    await useViewport({ ...view, width: w, height: h, ratio });
    for (const query of ['bare=1', 'bare=1&blob=venue-dividers.zip']) {
      await open(query);
      for (const floor of await page('mapHost.floorNumbers()')) {
        await page(`mapHost.switchFloor(${floor})`);
        for (const zoom of [1, 0.6]) {
          if (zoom !== 1) await page(`mapHost.zoom(${zoom})`);
          await settled();
          const r = await mergedShops();
          assert.deepStrictEqual(r.merged, [], `${w}x${h} at ${ratio}, ${query}, floor ${floor}, zoom ${zoom}: shops without a divider`);
        }
      }
    }
  }
  await useViewport(view);
});

// scripts/web's precompressed copies: one .gz (and .br where brotli was
// installed) beside every file a server sends, each unpacking to that file.
function checkPrecompressed() {
  const zlib = require('zlib');
  const files = [];
  const walk = (dir) => {
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/\.(html|js|wasm|json|txt|imb)$/.test(e.name)) files.push(p);
    }
  };
  walk(webDir);
  assert(files.some((f) => f.endsWith('indoormap.wasm')), 'no module in the web folder');
  const brotli = fs.existsSync(path.join(webDir, 'indoormap.wasm.br'));
  for (const file of files) {
    const plain = fs.readFileSync(file);
    assert(fs.existsSync(`${file}.gz`), `${file}.gz is missing`);
    assert(zlib.gunzipSync(fs.readFileSync(`${file}.gz`)).equals(plain), `${file}.gz is not ${file}`);
    if (brotli) assert(zlib.brotliDecompressSync(fs.readFileSync(`${file}.br`)).equals(plain), `${file}.br is not ${file}`);
  }
  return { files: files.length, brotli };
}

(async () => {
  let failed = 0, passed = 0;
  try {
    const r = checkPrecompressed();
    passed++;
    console.log(`ok    precompressed copies of ${r.files} files (gzip${r.brotli ? ' and brotli' : ''}) unpack to them`);
  } catch (error) {
    failed++;
    console.log(`FAIL  precompressed copies\n        ${error.message}`);
  }
  // The IMDF venue is published beside the page, as a venue owner would.
  fs.writeFileSync(path.join(webDir, 'venue-dividers.zip'), zipFolder(imdfDir, 'imdf-sample/'));
  const server = await serve(webDir);
  const other = await serve(webDir);
  url = server.url;
  // Another origin (port) that sends no CORS header.
  crossUrl = other.url.replace('127.0.0.1', 'localhost');
  b = await Browser.launch({ width: 1280, height: 800 });
  try {
    for (const v of VIEWPORTS) {
      for (const c of checks) {
        const start = Date.now();
        await useViewport(v);
        try {
          await c.run();
          passed++;
          console.log(`ok    [${v.name}] ${c.name} (${Date.now() - start} ms)`);
        } catch (error) {
          failed++;
          console.log(`FAIL  [${v.name}] ${c.name}\n        ${error.message}`);
          const log = b.console.slice(-8);
          if (log.length) console.log(`        page console: ${log.join(' | ')}`);
        }
      }
    }
  } finally {
    await b.close();
    server.close();
    other.close();
    fs.rmSync(scratch, { recursive: true, force: true });
    fs.rmSync(path.join(webDir, 'venue-dividers.zip'), { force: true });
  }
  console.log(`viewer: ${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
  console.error(error);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(1);
});
