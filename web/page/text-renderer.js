// Renders the engine's label texts as the Java SDK's LabelTexts and
// Java2DLabelPainter do: the engine asks for texts by number after each frame, the page draws each one
// into a block of one text row and hands the blocks back, packed where the
// engine packs them in its text texture.
//
// Each label is one line: Latin and Cyrillic runs in DejaVu Sans, Chinese
// runs in WenQuanYi Micro Hei, in the style's text colour with a white halo.
// Call loadFloor() after every floor load and answer() after every frame.
//
// On a screen of pixel ratio above 1 the texts are drawn that many times
// larger (rows, fonts and halo), so a label is as large in CSS pixels as on
// a desktop; the text texture grows to 4096 pixels to hold them.
'use strict';

class TextRenderer {
  constructor(engine, scale = 1) {
    this.engine = engine;
    this.scale = scale > 0 ? scale : 1;
    this.lineHeight = Math.round(TextRenderer.LINE_HEIGHT * this.scale);
    this.halo = TextRenderer.HALO * this.scale;
    this.latin = TextRenderer.font(TextRenderer.LATIN, this.scale);
    this.chinese = TextRenderer.font(TextRenderer.CHINESE, this.scale);
    this.textureSide = this.scale > 1 ? TextRenderer.LARGE_TEXTURE : TextRenderer.TEXTURE_WIDTH;
    this.texts = [];
    this.colours = new Uint32Array(0);
    this.cursorX = 0;
    this.cursorY = 0;
    this.delivered = 0;
    this.scratch = document.createElement('canvas');
    this.scratch.height = this.lineHeight;
    this.context = this.scratch.getContext('2d', { willReadFrequently: true });
  }

  // Every name followed by " ;", as jniLoadFeatureNames lists them.
  static parseNames(list) {
    const names = [];
    let at = 0;
    while (at < list.length) {
      const end = list.indexOf(' ;', at);
      if (end < 0) break;
      names.push(list.substring(at, end));
      at = end + 2;
    }
    return names;
  }

  loadFloor() {
    const e = this.engine;
    this.texts = TextRenderer.parseNames(e.jniLoadFeatureNames());
    this.colours = new Uint32Array(e.jniLoadFeatureAttrib().colours);
    e.jniSetTextureParas(this.lineHeight, this.textureSide, this.textureSide);
    this.cursorX = 0;
    this.cursorY = 0;
    this.delivered = 0;
  }

  static isChinese(codePoint) {
    return (codePoint >= 0x2E80 && codePoint <= 0x9FFF) || // radicals, CJK symbols, kana, Han
      (codePoint >= 0xF900 && codePoint <= 0xFAFF) || // compatibility ideographs
      (codePoint >= 0xFF00 && codePoint <= 0xFFEF) || // halfwidth and fullwidth forms
      (codePoint >= 0x20000 && codePoint <= 0x3FFFF); // supplementary ideographs
  }

  // A font of the base size times scale.
  static font(base, scale) {
    return base.replace(/(\d+)px/, (m, size) => `${Number(size) * scale}px`);
  }

  // The text cut into runs, each with the font that has its glyphs.
  static runs(text, fonts = { latin: TextRenderer.LATIN, chinese: TextRenderer.CHINESE }) {
    const runs = [];
    for (const ch of text) {
      const chinese = TextRenderer.isChinese(ch.codePointAt(0));
      const last = runs[runs.length - 1];
      if (last && last.chinese === chinese) last.text += ch;
      else runs.push({ text: ch, chinese });
    }
    return runs.map((r) => ({ text: r.text, font: r.chinese ? fonts.chinese : fonts.latin }));
  }

  // One block of LINE_HEIGHT rows holding the text: {width, pixels (RGBA)}.
  render(name, argb) {
    const g = this.context;
    const halo = this.halo;
    const runs = TextRenderer.runs(name === '' ? ' ' : name, this);
    let advance = 0, ascent = 0, descent = 0;
    for (const run of runs) {
      g.font = run.font;
      const m = g.measureText(run.text);
      run.x = advance;
      advance += m.width;
      ascent = Math.max(ascent, m.fontBoundingBoxAscent);
      descent = Math.max(descent, m.fontBoundingBoxDescent);
    }
    const w = Math.ceil(advance + 2 * halo);
    const h = this.lineHeight;
    if (this.scratch.width < w) this.scratch.width = w;
    g.clearRect(0, 0, this.scratch.width, h);
    const y = (h - (ascent + descent)) / 2 + ascent;
    const r = (argb >>> 16) & 255, gr = (argb >>> 8) & 255, b = argb & 255;
    g.lineJoin = 'round';
    g.lineCap = 'round';
    g.lineWidth = halo;
    g.textBaseline = 'alphabetic';
    for (const run of runs) {
      g.font = run.font;
      g.strokeStyle = 'rgba(255,255,255,0.92)';
      g.strokeText(run.text, halo + run.x, y);
    }
    for (const run of runs) {
      g.font = run.font;
      g.fillStyle = `rgb(${r},${gr},${b})`;
      g.fillText(run.text, halo + run.x, y);
    }
    return { width: w, pixels: g.getImageData(0, 0, w, h).data };
  }

  // Renders the requested texts (text numbers) and delivers them; returns
  // how many were delivered.
  answer(requests) {
    const count = requests.length;
    if (count === 0) return 0;
    const widths = new Float32Array(count);
    const rects = new Int32Array(3 * count);
    const blocks = [];
    let bytes = 0;
    for (let i = 0; i < count; i++) {
      const text = requests[i];
      const name = text >= 0 && text < this.texts.length ? this.texts[text] : '';
      const colour = text >= 0 && text < this.colours.length ? this.colours[text] : 0xFF333333;
      const block = this.render(name, colour);
      if (this.cursorX + block.width > this.textureSide) {
        this.cursorX = 0;
        this.cursorY += this.lineHeight;
      }
      widths[i] = block.width;
      rects[3 * i] = this.cursorX;
      rects[3 * i + 1] = this.cursorY;
      rects[3 * i + 2] = block.width;
      this.cursorX += block.width;
      bytes += block.pixels.length;
      blocks.push(block.pixels);
    }
    const pixels = new Uint8Array(bytes);
    let at = 0;
    for (const block of blocks) {
      pixels.set(block, at);
      at += block.length;
    }
    this.engine.jniUpdateTextTexture(pixels, widths, rects);
    this.delivered += count;
    return count;
  }
}

// Height of one text row in the text texture; the engine scales by size / 30.
TextRenderer.LINE_HEIGHT = 34;
TextRenderer.TEXTURE_WIDTH = 2048;
TextRenderer.TEXTURE_HEIGHT = 2048;
TextRenderer.HALO = 4;
// The texture side on screens of pixel ratio above 1 (the engine's limit).
TextRenderer.LARGE_TEXTURE = 4096;
TextRenderer.LATIN = 'bold 22px "DejaVu Sans", sans-serif';
TextRenderer.CHINESE = 'bold 23px "WenQuanYi Micro Hei", sans-serif';
