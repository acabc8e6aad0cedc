// What a user drops on the page, turned into a building: a blob (.imb) goes
// to the engine as it is; an IMDF archive (a folder, loose .geojson files or
// a .zip) is unpacked here and converted by the module's IMDF importer, the
// same code as imdf2imb (lib/imdf).
//
// Zip archives are read through their central directory; stored members are
// copied and deflated ones inflated with the browser's DecompressionStream.
'use strict';

const ImdfImport = (() => {
  const textEncoder = new TextEncoder();

  function u16(d, at) { return d[at] | (d[at + 1] << 8); }
  function u32(d, at) { return (d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (d[at + 3] << 24)) >>> 0; }

  async function inflateRaw(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // [{name, bytes}] of the archive's files; throws with the reason when the
  // archive cannot be read.
  async function unzip(data) {
    let end = -1;
    for (let at = data.length - 22; at >= Math.max(0, data.length - 22 - 65535); at--) {
      if (u32(data, at) === 0x06054b50) { end = at; break; }
    }
    if (end < 0) throw new Error('not a zip archive (no end of central directory)');
    const count = u16(data, end + 10);
    let at = u32(data, end + 16);
    const decoder = new TextDecoder();
    const files = [];
    for (let i = 0; i < count; i++) {
      if (at + 46 > data.length || u32(data, at) !== 0x02014b50) throw new Error('damaged zip central directory');
      const method = u16(data, at + 10);
      const packed = u32(data, at + 20);
      const nameLength = u16(data, at + 28), extraLength = u16(data, at + 30), commentLength = u16(data, at + 32);
      const local = u32(data, at + 42);
      const name = decoder.decode(data.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + extraLength + commentLength;
      if (name.endsWith('/')) continue;
      if (local + 30 > data.length || u32(data, local) !== 0x04034b50) throw new Error(`damaged zip member ${name}`);
      const start = local + 30 + u16(data, local + 26) + u16(data, local + 28);
      const raw = data.subarray(start, start + packed);
      if (method === 0) files.push({ name, bytes: raw.slice() });
      else if (method === 8) files.push({ name, bytes: await inflateRaw(raw) });
      else throw new Error(`zip member ${name} uses compression method ${method}`);
    }
    return files;
  }

  // Every file of a dropped folder, recursively, as [{name, bytes}].
  async function readEntry(entry, prefix, out) {
    if (entry.isFile) {
      const file = await new Promise((ok, fail) => entry.file(ok, fail));
      out.push({ name: prefix + file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
      return;
    }
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
      if (batch.length === 0) break;
      for (const child of batch) await readEntry(child, prefix + entry.name + '/', out);
    }
  }

  function isZip(bytes) { return bytes.length >= 4 && u32(bytes, 0) === 0x04034b50; }

  // The IMDF files among `files` (by base name; a folder level inside an
  // archive is dropped) converted by the module. Returns {status, blob, report}.
  let importCount = 0;
  function convert(module, files) {
    const dir = `/imdf/${++importCount}`;
    module.FS.mkdirTree(dir);
    let written = 0;
    for (const f of files) {
      const base = f.name.split('/').pop();
      if (!/\.(geo)?json$/i.test(base) || base.startsWith('.')) continue;
      module.FS.writeFile(`${dir}/${base}`, f.bytes);
      written++;
    }
    if (written === 0) return { status: 'unreadable', blob: new Uint8Array(0), report: 'no IMDF files (.geojson) were dropped' };
    return module.importImdf(dir);
  }

  // Sorts out a drop (DataTransfer) or a file list: {kind: 'blob', bytes} or
  // {kind: 'imdf', files}.
  async function readDrop(dataTransfer) {
    const items = dataTransfer.items ? Array.from(dataTransfer.items) : [];
    const entries = items.map((i) => (i.webkitGetAsEntry ? i.webkitGetAsEntry() : null)).filter(Boolean);
    if (entries.some((e) => e.isDirectory)) {
      const files = [];
      for (const e of entries) await readEntry(e, '', files);
      return { kind: 'imdf', files };
    }
    return readFiles(Array.from(dataTransfer.files));
  }

  async function readFiles(list) {
    const files = [];
    for (const f of list) files.push({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
    return classify(files);
  }

  async function classify(files) {
    if (files.length === 1 && isZip(files[0].bytes)) return { kind: 'imdf', files: await unzip(files[0].bytes) };
    if (files.length === 1 && !/\.(geo)?json$/i.test(files[0].name)) return { kind: 'blob', bytes: files[0].bytes };
    return { kind: 'imdf', files };
  }

  return { unzip, convert, readDrop, readFiles, classify, isZip, textEncoder };
})();
