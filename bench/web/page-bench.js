// The browser benchmark: page load to the first drawn frame and to settled
// labels in headless Chromium, against the native path's figures for the
// same building and canvas size (im_web_reference time), measured
// alternately in one run; and the module's size compressed.
//
//   node bench/web/page-bench.js WEB_DIR REFERENCE STYLE_DIR ROUNDS NAME=BLOB...
//
// Each BLOB must lie inside WEB_DIR (the page fetches it). Prints one row per
// building and figure and writes them as JSON to standard error's last line.
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const { Browser } = require('../../web/test/Browser.js');
const { serve } = require('../../web/test/StaticServer.js');

const [webDir, reference, styleDir, roundText, ...buildings] = process.argv.slice(2);
const rounds = Number(roundText);
const WIDTH = 1024, HEIGHT = 768;

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
}

function nativeRun(blob) {
  const r = spawnSync(reference, ['time', blob, styleDir, String(WIDTH), String(HEIGHT)], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`native timing of ${blob}: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

async function pageRun(browser, url, blob) {
  const relative = path.relative(webDir, blob).split(path.sep).join('/');
  await browser.goto(`${url}?blob=${encodeURIComponent(relative)}&width=${WIDTH}&height=${HEIGHT}`);
  await browser.waitFor('window.mapHost && (mapHost.status.settled || mapHost.status.error)', 120000);
  const status = await browser.evaluate('mapHost.status');
  if (status.error) throw new Error(`page: ${status.error}`);
  status.texts = await browser.evaluate('mapHost.texts.texts.length');
  return status;
}

(async () => {
  const server = await serve(webDir);
  const browser = await Browser.launch({ width: WIDTH + 40, height: HEIGHT + 40 });
  const rows = [];
  try {
    for (const entry of buildings) {
      const [name, blob] = entry.split('=');
      const page = { first: [], settled: [], module: [], frames: 0 };
      const native = { first: [], settled: [], frames: 0 };
      // One warm-up of each (browser caches, GL shader caches), then rounds
      // in turn so that a slower phase of the machine hits both.
      await pageRun(browser, server.url, blob);
      nativeRun(blob);
      for (let i = 0; i < rounds; i++) {
        const p = await pageRun(browser, server.url, blob);
        page.first.push(p.firstFrameMs);
        page.settled.push(p.settledMs);
        page.module.push(p.moduleMs);
        page.frames = p.frames;
        const n = nativeRun(blob);
        // Both sides must have opened the same floor with the same labels.
        if (n.texts !== p.texts) throw new Error(`${name}: the page lists ${p.texts} label texts, the native path ${n.texts}`);
        native.first.push(n.firstFrameMs);
        native.settled.push(n.settledMs);
        native.frames = n.frames;
      }
      for (const [figure, key] of [['load to first frame', 'first'], ['load to settled labels', 'settled']]) {
        const ours = median(page[key]), base = median(native[key]);
        rows.push({ building: name, figure, pageMs: ours, nativeMs: base, ratio: ours / base,
          pageFrames: page.frames, nativeFrames: native.frames });
      }
      // Of the page's first frame, the part spent before the module was
      // compiled and started (download, compile, instantiate).
      rows.push({ building: name, figure: 'page: module started', pageMs: median(page.module), nativeMs: null, ratio: null });
    }
  } finally {
    await browser.close();
    server.close();
  }
  const size = (file) => zlib.gzipSync(fs.readFileSync(path.join(webDir, file)), { level: 9 }).length;
  const wasm = size('indoormap.wasm'), js = size('indoormap.js');
  console.log(`${'building'.padEnd(10)} ${'figure'.padEnd(24)} ${'page ms'.padStart(9)} ${'native ms'.padStart(10)} ${'ratio'.padStart(7)}`);
  for (const r of rows) {
    const native = r.nativeMs === null ? '' : r.nativeMs.toFixed(1);
    const ratio = r.ratio === null ? '' : r.ratio.toFixed(2);
    console.log(`${r.building.padEnd(10)} ${r.figure.padEnd(24)} ${r.pageMs.toFixed(1).padStart(9)} ${native.padStart(10)} ${ratio.padStart(7)}`);
  }
  console.log(`module gzipped: wasm ${(wasm / 1024).toFixed(0)} KiB + js ${(js / 1024).toFixed(0)} KiB = ${((wasm + js) / 1024).toFixed(0)} KiB`);
  console.error(JSON.stringify({ rows, moduleGzipBytes: { wasm, js } }));
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
