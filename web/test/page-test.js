// The browser tests of the page: WEB_DIR (out/web) is served on 127.0.0.1,
// headless Chromium opens it and the checks below drive it as a user and
// compare with the natives (im_web_reference). Exits non-zero when a check
// fails; writes the page's frames and a screenshot to OUT_DIR.
//
//   node web/test/page-test.js WEB_DIR REFERENCE SAMPLE_BLOB STYLE_DIR IMDF_DIR OUT_DIR
'use strict';

const assert = require('assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Browser } = require('./Browser.js');
const { serve } = require('./StaticServer.js');
const { zipFolder } = require('./ZipWriter.js');

const [webDir, reference, sampleBlob, styleDir, imdfDir, outDir] = process.argv.slice(2);
const WIDTH = 480, HEIGHT = 360;
fs.mkdirSync(outDir, { recursive: true });

// Colours of the style table: area code -> top colour (AARRGGBB), and the
// type map's area code per category or brand.
function readStyles() {
  const json = fs.readFileSync(path.join(styleDir, 'style.json'), 'utf8')
    .replace(/\/\*[\s\S]*?\*\//g, '').split('\n').filter((l) => !/^\s*\/\//.test(l)).join('\n');
  const top = {};
  for (const group of JSON.parse(json)) {
    for (const [code, entry] of Object.entries(group)) {
      const columns = Object.values(entry.para)[0].split(',');
      if (code.startsWith('1')) top[code] = columns[2];
    }
  }
  const areaOf = {};
  for (const line of fs.readFileSync(path.join(styleDir, 'typemap.txt'), 'utf8').split('\n')) {
    const f = line.split(',');
    if (f.length >= 2 && /^\d+$/.test(f[0]) && Number(f[1]) > 0) areaOf[f[0]] = f[1];
  }
  return { top, areaOf };
}

function rgbOf(argb) {
  const v = parseInt(argb, 16);
  return [(v >>> 16) & 255, (v >>> 8) & 255, v & 255];
}

function near(actual, expected, what) {
  const delta = Math.max(...expected.map((c, i) => Math.abs(c - actual[i])));
  assert(delta <= 16, `${what}: pixel ${actual.slice(0, 3)} is not ${expected} (difference ${delta})`);
}

// The reference's output; a failure to run it (not a differing image,
// which is exit status 1 of compare) fails the check.
function native(args) {
  const r = spawnSync(reference, args, { encoding: 'utf8' });
  if (r.status !== 0 && !(args[0] === 'compare' && r.status === 1)) {
    throw new Error(`${reference} ${args.join(' ')}: ${r.stderr || r.error}`);
  }
  return r.stdout;
}

const checks = [];
function check(name, run) { checks.push({ name, run }); }

let b, url;
const page = (expression) => b.evaluate(expression);
async function open(query) {
  await b.goto(`${url}?${query}`);
  await b.waitFor('window.mapHost && (mapHost.status.settled || mapHost.status.error)', 60000);
  const status = await page('mapHost.status');
  assert.strictEqual(status.error, '', `the page reported: ${status.error}`);
  return status;
}
async function settled() {
  await b.waitFor('!mapHost.pending && mapHost.quiet >= 3', 30000);
}
// The canvas's pixels (RGBA) and its PNG, read back from the page.
async function frame(name) {
  const png = await page("mapHost.canvas.toDataURL('image/png').split(',')[1]");
  const file = path.join(outDir, `${name}.png`);
  fs.writeFileSync(file, Buffer.from(png, 'base64'));
  return file;
}
async function pixel(x, y) {
  return page(`(() => { const c = document.createElement('canvas'); c.width = ${WIDTH}; c.height = ${HEIGHT};
    const g = c.getContext('2d'); g.drawImage(mapHost.canvas, 0, 0);
    return Array.from(g.getImageData(${Math.round(x)}, ${Math.round(y)}, 1, 1).data); })()`);
}
// Where a feature of the current floor is on the canvas, and its category.
async function featureOnScreen(id) {
  return page(`(() => { const e = mapHost.engine; const p = e.jniGetAllFeaturePropertyOnFloor();
    const i = p.ids.split(';').indexOf(${JSON.stringify(id)}); if (i < 0) return null;
    const [lon, lat] = e.jniMeterToLngLat(p.xs[i], p.ys[i]).split(',').map(Number);
    const [x, y] = e.jniConvertWorldToScreen(lon, lat).split(',').map(Number);
    return { x, y, category: p.categories[i] }; })()`);
}
async function differingPixels(a, b2) {
  const out = native(['compare', a, b2]).trim();
  return JSON.parse(out);
}

const styles = readStyles();
const STORE = 'CBM-S0025';
let bareFrame, labelledFrame;

check('the floor is drawn: background and a shop\'s top colour at its projected centre', async () => {
  await open(`bare=1&width=${WIDTH}&height=${HEIGHT}`);
  bareFrame = await frame('page-floor-1-bare');
  near(await pixel(2, 2), rgbOf(styles.top['1902']), 'background');
  const store = await featureOnScreen(STORE);
  assert(store, `${STORE} is not on floor 1`);
  const area = styles.areaOf['20020'] || styles.areaOf[String(store.category)];
  near(await pixel(store.x, store.y), rgbOf(styles.top[area]), `top of ${STORE}`);
});

// The native frame of a floor as the render tests draw it, with lines no
// wider than the page's WebGL draws them (its line width range is reported
// by the browser; the engine asks for 3-pixel floor outlines).
async function nativeFrame(floor) {
  const widest = await page('(() => { const g = document.createElement("canvas").getContext("webgl"); return g.getParameter(g.ALIASED_LINE_WIDTH_RANGE)[1]; })()');
  const file = path.join(outDir, `native-floor-${floor}-bare.png`);
  const r = spawnSync(reference, ['frame', sampleBlob, styleDir, String(WIDTH), String(HEIGHT), file, String(floor)],
    { encoding: 'utf8', env: { ...process.env, IM_WEB_MAX_LINE_WIDTH: String(widest) } });
  if (r.status !== 0) throw new Error(`native frame of floor ${floor}: ${r.stderr}`);
  return { file, widest };
}

// Held to the render tests' tolerance (16 per channel, 0.2 % of the pixels).
async function matchesNative(pageFrame, floor) {
  const { file, widest } = await nativeFrame(floor);
  const diff = await differingPixels(pageFrame, file);
  const expected = path.join(__dirname, `../../tests/render/expected/floor-${floor}-flat/expected.png`);
  const plain = await differingPixels(pageFrame, expected);
  console.log(`        floor ${floor}: ${diff.differing} pixels differ from the native frame with lines at most ${widest} px (fraction ${diff.fraction}); ` +
    `against floor-${floor}-flat with its 3-pixel outlines: fraction ${plain.fraction}`);
  assert(diff.sameSize && diff.fraction <= 0.002, `more than 0.2 % of the pixels differ from ${file}`);
}

check('the page\'s frame matches the native renderer\'s frame of the same view', async () => {
  await matchesNative(bareFrame, 1);
});

check('label texts appear after the text exchange (English, Chinese, Cyrillic)', async () => {
  const status = await open(`width=${WIDTH}&height=${HEIGHT}`);
  assert(status.labelsDelivered > 0, 'no text was delivered');
  labelledFrame = await frame('page-floor-1-labels');
  const diff = await differingPixels(labelledFrame, bareFrame);
  assert(diff.differing > 2000, `labels changed only ${diff.differing} pixels`);
  const texts = await page('mapHost.texts.texts');
  assert(texts.includes('Service Desk 服务台'), 'the floor lists no service desk text');
  // Ink of each script, measured on the blocks the exchange hands over.
  for (const text of ['Service Desk', '服务台', 'Вход и выход']) {
    const ink = await page(`(() => { const r = mapHost.texts.render(${JSON.stringify(text)}, 0xFF333333);
      let n = 0; for (let i = 3; i < r.pixels.length; i += 4) if (r.pixels[i] > 128) n++; return { w: r.width, n }; })()`);
    assert(ink.w > 12 * [...text].length && ink.n > 40 * [...text].length, `"${text}" rendered ${JSON.stringify(ink)}`);
  }
});

check('a click on a shop selects it and shows its name', async () => {
  const store = await featureOnScreen(STORE);
  await b.click(store.x, store.y);
  await b.waitFor(`mapHost.status.selected === ${JSON.stringify(STORE)}`, 5000);
  const name = await page("document.getElementById('selection').textContent");
  assert(name.startsWith('Meridian Department Store'), `the panel shows "${name}"`);
  await settled();
  await frame('page-floor-1-selected');
});

check('mouse gestures: a drag pans with the pointer, the wheel zooms, a right drag turns and tilts', async () => {
  await open(`bare=1&width=${WIDTH}&height=${HEIGHT}`);
  const mouse = (type, x, y, button = 'left', extra = {}) =>
    b.send('Input.dispatchMouseEvent', { type, x, y, button, buttons: button === 'left' ? 1 : 2, ...extra });
  const before = await featureOnScreen(STORE);
  await mouse('mousePressed', 200, 200);
  for (let i = 1; i <= 5; i++) await mouse('mouseMoved', 200 + 10 * i, 200 + 6 * i);
  await mouse('mouseReleased', 250, 230);
  const panned = await featureOnScreen(STORE);
  assert(Math.abs(panned.x - before.x - 50) < 2 && Math.abs(panned.y - before.y - 30) < 2,
    `a drag of 50,30 moved the store from ${before.x},${before.y} to ${panned.x},${panned.y}`);
  assert.strictEqual((await page('mapHost.status')).selected, '', 'a drag selected something');
  const scale = await page('mapHost.engine.jniGetMapScale()');
  await mouse('mouseWheel', panned.x, panned.y, 'none', { deltaX: 0, deltaY: -300 });
  await b.waitFor(`mapHost.engine.jniGetMapScale() > ${scale} * 1.5`, 5000);
  const zoomed = await featureOnScreen(STORE);
  assert(Math.abs(zoomed.x - panned.x) < 2 && Math.abs(zoomed.y - panned.y) < 2, 'the wheel did not zoom at the pointer');
  await mouse('mousePressed', 300, 200, 'right');
  // Across turns; upwards tilts the far side away.
  for (let i = 1; i <= 5; i++) await mouse('mouseMoved', 300 + 10 * i, 200 - 10 * i, 'right');
  await mouse('mouseReleased', 350, 150, 'right');
  const turn = await page('[mapHost.engine.jniGetMapRotate(), mapHost.engine.jniGetMapIncline()]');
  assert(Math.abs(turn[0]) > 0.3 && Math.abs(turn[1]) > 0.3, `a right drag gave rotation ${turn[0]}, incline ${turn[1]}`);
  await settled();
  await frame('page-gestures');
});

check('touch gestures: one finger pans, two fingers pinch and turn, a tap selects', async () => {
  await open(`bare=1&width=${WIDTH}&height=${HEIGHT}`);
  const touch = (type, points) => b.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  const before = await featureOnScreen(STORE);
  await touch('touchStart', [[150, 150]]);
  for (let i = 1; i <= 4; i++) await touch('touchMove', [[150 + 10 * i, 150]]);
  await touch('touchEnd', []);
  const panned = await featureOnScreen(STORE);
  assert(Math.abs(panned.x - before.x - 40) < 2 && Math.abs(panned.y - before.y) < 2,
    `a swipe of 40,0 moved the store from ${before.x},${before.y} to ${panned.x},${panned.y}`);
  const store = await featureOnScreen(STORE);
  await touch('touchStart', [[store.x, store.y]]);
  await touch('touchEnd', []);
  await b.waitFor(`mapHost.status.selected === ${JSON.stringify(STORE)}`, 5000);
  const scale = await page('mapHost.engine.jniGetMapScale()');
  await touch('touchStart', [[200, 180], [280, 180]]);
  for (let i = 1; i <= 4; i++) await touch('touchMove', [[200 - 10 * i, 180 - 5 * i], [280 + 10 * i, 180 + 5 * i]]);
  await touch('touchEnd', []);
  const after = await page('[mapHost.engine.jniGetMapScale(), mapHost.engine.jniGetMapRotate()]');
  assert(after[0] > scale * 1.5, `a pinch took the scale from ${scale} to ${after[0]}`);
  assert(Math.abs(after[1]) > 0.2, `two fingers turning gave rotation ${after[1]}`);
});

check('a search finds the same shops as the natives, and its result is centred and marked', async () => {
  await open(`width=${WIDTH}&height=${HEIGHT}`);
  const words = ['coffee', '咖啡', 'store', 'kite'];
  const expected = JSON.parse(native(['search', sampleBlob, ...words]));
  for (const w of words) {
    await page(`(() => { const i = document.getElementById('search'); i.value = ${JSON.stringify(w)};
      i.dispatchEvent(new Event('input')); })()`);
    const hits = await page(`mapHost.search(${JSON.stringify(w)}).map((h) => ({ sourceId: h.sourceId, name: h.name, floor: h.floor }))`);
    assert.deepStrictEqual(hits, expected[w], `search "${w}"`);
    const listed = await page("document.querySelectorAll('#results li').length");
    assert.strictEqual(listed, hits.length, `the result list of "${w}"`);
  }
  assert(expected.kite.length > 0, 'the native search found no "kite"');
  const hit = expected.kite[0];
  await page("document.querySelector('#results li').click()");
  await settled();
  const status = await page('mapHost.status');
  assert.strictEqual(status.selected, hit.sourceId);
  assert.strictEqual(status.floor, hit.floor);
  const shop = await featureOnScreen(hit.sourceId);
  assert(Math.abs(shop.x - WIDTH / 2) < 3 && Math.abs(shop.y - HEIGHT / 2) < 3, `the hit is at ${shop.x},${shop.y}, not centred`);
  await frame('page-search-result');
});

check('a floor switch draws the other floor', async () => {
  await open(`bare=1&width=${WIDTH}&height=${HEIGHT}`);
  await page("document.querySelector('#floors button[data-floor=\"2\"]').click()");
  await settled();
  assert.strictEqual((await page('mapHost.status')).floor, 2);
  const floor2 = await frame('page-floor-2-bare');
  await matchesNative(floor2, 2);
  const fromFloor1 = await differingPixels(floor2, bareFrame);
  assert(fromFloor1.fraction > 0.01, 'floor 2 looks like floor 1');
});

check('the route natives draw the sample\'s example route', async () => {
  await open(`width=${WIDTH}&height=${HEIGHT}`);
  const before = await frame('page-floor-1-before-route');
  // The sample's example route, from the route panel.
  await page("document.getElementById('route').click()");
  await page("document.getElementById('route-example').click()");
  await b.waitFor("mapHost.engine.jniGetRouteData() !== ''", 5000);
  await settled();
  const withRoute = await frame('page-floor-1-route');
  const diff = await differingPixels(withRoute, before);
  assert(diff.differing > 500, `the route changed only ${diff.differing} pixels`);
  await page("document.getElementById('route-clear').click()");
  await b.waitFor("mapHost.engine.jniGetRouteData() === ''", 5000);
});

check('a dropped IMDF zip is imported in the page and drawn', async () => {
  const zip = path.join(outDir, 'imdf-sample.zip');
  fs.writeFileSync(zip, zipFolder(imdfDir, 'imdf-sample/'));
  await open(`width=${WIDTH}&height=${HEIGHT}`);
  const sampleBuilding = (await page('mapHost.status')).building;
  // A drop of the archive as a file, through the page's drop handler.
  const bytes = fs.readFileSync(zip).toString('base64');
  await page(`(() => { const bytes = Uint8Array.from(atob(${JSON.stringify(bytes)}), (c) => c.charCodeAt(0));
    const dt = new DataTransfer(); dt.items.add(new File([bytes], 'imdf-sample.zip', { type: 'application/zip' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, cancelable: true })); })()`);
  await b.waitFor(`mapHost.status.building !== ${JSON.stringify(sampleBuilding)} || mapHost.status.error !== ''`, 20000);
  const status = await page('mapHost.status');
  assert.strictEqual(status.error, '', status.error);
  assert.strictEqual((await page('mapHost.lastImport.status')), 'ok');
  await settled();
  const floors = await page(`mapHost.engine.jniGetBuildingFloorIndexesString(mapHost.status.building)`);
  assert(floors.split(';').length >= 1, 'the imported building has no floors');
  const drawn = await frame('page-imdf-import');
  const diff = await differingPixels(drawn, labelledFrame);
  assert(diff.fraction > 0.01, 'the imported venue looks like the sample');
  const bg = await pixel(2, 2);
  near(bg, rgbOf(styles.top['1902']), 'background of the imported venue');
});

check('loose IMDF files opened with the file chooser are imported the same way', async () => {
  await open(`width=${WIDTH}&height=${HEIGHT}`);
  const { root } = await b.send('DOM.getDocument');
  const { nodeId } = await b.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#open' });
  const files = fs.readdirSync(imdfDir).map((f) => path.resolve(imdfDir, f));
  await b.send('DOM.setFileInputFiles', { nodeId, files });
  await b.waitFor("mapHost.lastImport && mapHost.lastImport.status === 'ok' && mapHost.status.settled", 20000);
  const dropped = await frame('page-imdf-files');
  const zipped = path.join(outDir, 'page-imdf-import.png');
  const diff = await differingPixels(dropped, zipped);
  assert(diff.sameSize && diff.fraction <= 0.002, `the two imports differ (fraction ${diff.fraction})`);
});

(async () => {
  const server = await serve(webDir);
  url = server.url;
  b = await Browser.launch({ width: 800, height: 600 });
  let failed = 0;
  try {
    for (const c of checks) {
      const start = Date.now();
      try {
        await c.run();
        console.log(`ok    ${c.name} (${Date.now() - start} ms)`);
      } catch (error) {
        failed++;
        console.log(`FAIL  ${c.name}\n        ${error.message}`);
        const log = b.console.slice(-8);
        if (log.length) console.log(`        page console: ${log.join(' | ')}`);
      }
    }
    await b.goto(`${url}?`);
    await b.waitFor('window.mapHost && mapHost.status.settled', 60000);
    await b.screenshot(path.join(outDir, 'screenshot.png'));
  } finally {
    await b.close();
    server.close();
  }
  console.log(failed === 0 ? `all ${checks.length} browser checks passed` : `${failed} of ${checks.length} browser checks failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
