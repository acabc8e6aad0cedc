// The icons of the sample style, drawn with canvas 2D exactly as the Java
// host's SampleIcons draws them with Java2D: white pictograms on coloured
// discs, and the marker images of the location point, the selection, search
// results and route ends. No image file is read.
//
// sampleAtlas() lays them out the way jniSetIconsImage takes them: RGBA bytes
// of each icon one after another, their widths and heights, and the names
// separated by ';'.
'use strict';

const IconPainter = (() => {
  const ICON_SIZE = 32;

  const SAMPLE_NAMES = [
    'ic_fashion', 'ic_shoes', 'ic_jewellery', 'ic_beauty', 'ic_electronics', 'ic_home',
    'ic_kids', 'ic_sports', 'ic_books', 'ic_supermarket', 'ic_restaurant', 'ic_cafe',
    'ic_fastfood', 'ic_cinema', 'ic_arcade', 'ic_ktv', 'ic_escape', 'ic_fitness', 'ic_services',
    'ic_department',
    'ic_brand_freshway', 'ic_brand_meridian', 'ic_toilet', 'ic_accessible', 'ic_nursery',
    'ic_info', 'ic_atm', 'ic_lift', 'ic_escalator', 'ic_stairs', 'ic_entrance', 'ic_parking',
    'ic_marker', 'ic_zone', 'LocationUI', 'SelectedUI', 'SearchResult', 'RouteStart', 'RouteStop',
  ];

  const DISC_COLOURS = [
    [['ic_fashion', 'ic_shoes', 'ic_jewellery', 'ic_beauty'], '#D81B60'],
    [['ic_electronics', 'ic_home', 'ic_books'], '#3949AB'],
    [['ic_kids', 'ic_sports', 'ic_fitness'], '#FB8C00'],
    [['ic_supermarket', 'ic_brand_freshway'], '#2E7D32'],
    [['ic_restaurant', 'ic_cafe', 'ic_fastfood'], '#E65100'],
    [['ic_cinema', 'ic_arcade', 'ic_ktv', 'ic_escape', 'ic_department', 'ic_brand_meridian'],
      '#6A1B9A'],
    [['ic_toilet', 'ic_accessible', 'ic_nursery', 'ic_info'], '#00838F'],
    [['ic_atm', 'ic_services'], '#546E7A'],
    [['ic_lift', 'ic_escalator', 'ic_stairs', 'ic_entrance', 'ic_parking'], '#1565C0'],
  ];

  function discColour(name) {
    for (const [names, colour] of DISC_COLOURS) if (names.includes(name)) return colour;
    return '#757575';
  }

  // The drawings are in the icons' own pixels; on a screen of pixel ratio
  // above 1 they are drawn that many times larger, so an icon is as large
  // in CSS pixels as on a desktop.
  let drawScale = 1;

  // Canvases kept in memory rather than on the GPU: the atlas reads every
  // icon back, and a read from a GPU canvas costs milliseconds each.
  function canvas(w, h) {
    const c = document.createElement('canvas');
    c.width = Math.round(w * drawScale);
    c.height = Math.round(h * drawScale);
    if (drawScale !== 1) c.getContext('2d', { willReadFrequently: true }).scale(drawScale, drawScale);
    return c;
  }

  function path(g, xy, close) {
    g.beginPath();
    g.moveTo(xy[0], xy[1]);
    for (let i = 2; i + 1 < xy.length; i += 2) g.lineTo(xy[i], xy[i + 1]);
    if (close) g.closePath();
  }
  const fillPath = (g, ...xy) => { path(g, xy, true); g.fill(); };
  const strokePath = (g, ...xy) => { path(g, xy, false); g.stroke(); };
  function ellipse(g, x, y, w, h) {
    g.beginPath();
    g.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, 0, 2 * Math.PI);
  }
  const fillEllipse = (g, x, y, w, h) => { ellipse(g, x, y, w, h); g.fill(); };
  const strokeEllipse = (g, x, y, w, h) => { ellipse(g, x, y, w, h); g.stroke(); };
  function roundRect(g, x, y, w, h, arc) {
    const r = arc / 2;
    g.beginPath();
    g.moveTo(x + r, y);
    g.arcTo(x + w, y, x + w, y + h, r);
    g.arcTo(x + w, y + h, x, y + h, r);
    g.arcTo(x, y + h, x, y, r);
    g.arcTo(x, y, x + w, y, r);
    g.closePath();
  }
  const line = (g, x1, y1, x2, y2) => strokePath(g, x1, y1, x2, y2);
  // Java2D's Arc2D: start and extent in degrees, counter-clockwise, on the
  // ellipse inside the box; chord closes it with a straight line.
  function arc(g, x, y, w, h, start, extent, mode) {
    const a0 = (-start * Math.PI) / 180;
    const a1 = (-(start + extent) * Math.PI) / 180;
    g.beginPath();
    g.ellipse(x + w / 2, y + h / 2, w / 2, h / 2, 0, a0, a1, extent > 0);
    if (mode === 'chord') {
      g.closePath();
      g.fill();
    } else {
      g.stroke();
    }
  }
  function letter(g, text, size) {
    g.font = `bold ${size}px "DejaVu Sans", sans-serif`;
    const m = g.measureText(text);
    const ascent = m.fontBoundingBoxAscent, descent = m.fontBoundingBoxDescent;
    g.fillText(text, 16 - m.width / 2, 16 + (ascent - descent) / 2);
  }

  function drawGlyph(g, name) {
    switch (name) {
      case 'ic_fashion': fillPath(g, 11, 8, 7, 11, 9, 15, 11, 14, 11, 24, 21, 24, 21, 14, 23, 15, 25, 11, 21, 8, 19, 10, 13, 10); break;
      case 'ic_shoes': fillPath(g, 7, 12, 7, 22, 25, 22, 25, 19, 17, 16, 13, 12); break;
      case 'ic_jewellery': fillPath(g, 10, 11, 22, 11, 26, 15, 16, 25, 6, 15); break;
      case 'ic_beauty':
        roundRect(g, 12, 17, 8, 9, 2); g.fill();
        fillPath(g, 13, 17, 13, 10, 19, 7, 19, 17);
        break;
      case 'ic_electronics':
        roundRect(g, 11, 6, 10, 20, 3); g.stroke();
        fillEllipse(g, 15, 22, 2, 2);
        break;
      case 'ic_home': fillPath(g, 6, 16, 16, 7, 26, 16, 23, 16, 23, 25, 9, 25, 9, 16); break;
      case 'ic_kids':
        fillEllipse(g, 10, 6, 12, 14);
        line(g, 16, 20, 15, 27);
        break;
      case 'ic_sports':
        strokeEllipse(g, 8, 8, 16, 16);
        line(g, 8, 16, 24, 16);
        arc(g, 11, 8, 10, 16, 90, 180, 'open');
        break;
      case 'ic_books':
        fillPath(g, 16, 11, 7, 9, 7, 23, 16, 25);
        fillPath(g, 16, 11, 25, 9, 25, 23, 16, 25);
        break;
      case 'ic_supermarket':
        strokePath(g, 6, 9, 9, 9, 12, 20, 23, 20, 25, 12, 10, 12);
        fillEllipse(g, 12, 22, 3.5, 3.5);
        fillEllipse(g, 20, 22, 3.5, 3.5);
        break;
      case 'ic_restaurant':
        line(g, 12, 7, 12, 25);
        strokePath(g, 9, 7, 9, 13, 15, 13, 15, 7);
        fillPath(g, 20, 7, 23, 9, 23, 17, 21, 17, 21, 25, 20, 25);
        break;
      case 'ic_cafe':
        roundRect(g, 8, 12, 13, 12, 4); g.fill();
        strokeEllipse(g, 19, 14, 6, 6);
        line(g, 12, 6, 12, 9);
        line(g, 17, 6, 17, 9);
        break;
      case 'ic_fastfood':
        arc(g, 7, 8, 18, 12, 0, 180, 'chord');
        g.fillRect(7, 16, 18, 3);
        roundRect(g, 7, 21, 18, 4, 3); g.fill();
        break;
      case 'ic_cinema':
        g.strokeRect(8, 9, 16, 14);
        for (let i = 0; i < 3; i++) {
          g.fillRect(9.5 + 5 * i, 10.5, 3, 2);
          g.fillRect(9.5 + 5 * i, 19.5, 3, 2);
        }
        break;
      case 'ic_arcade':
        roundRect(g, 6, 11, 20, 11, 8); g.fill();
        g.fillStyle = discColour(name);
        g.fillRect(9.5, 15.5, 6, 2);
        g.fillRect(11.5, 13.5, 2, 6);
        fillEllipse(g, 19, 13.5, 2.5, 2.5);
        fillEllipse(g, 21.5, 17, 2.5, 2.5);
        g.fillStyle = '#FFFFFF';
        break;
      case 'ic_ktv':
        roundRect(g, 12.5, 6, 7, 12, 7); g.fill();
        arc(g, 9.5, 9, 13, 13, 180, 180, 'open');
        line(g, 16, 22, 16, 26);
        line(g, 12, 26, 20, 26);
        break;
      case 'ic_escape':
        strokeEllipse(g, 7, 9, 9, 9);
        line(g, 16, 13.5, 26, 13.5);
        line(g, 22, 13.5, 22, 18);
        line(g, 25, 13.5, 25, 17);
        break;
      case 'ic_fitness':
        g.fillRect(6, 11, 4, 10);
        g.fillRect(22, 11, 4, 10);
        g.fillRect(10, 15, 12, 2);
        break;
      case 'ic_services':
        g.lineWidth = 3.5;
        line(g, 10, 22, 19, 13);
        arc(g, 16, 7, 9, 9, 200, 250, 'open');
        break;
      case 'ic_department':
        roundRect(g, 9, 13, 14, 13, 2); g.fill();
        arc(g, 12, 7, 8, 10, 0, 180, 'open');
        break;
      case 'ic_brand_freshway':
        g.beginPath();
        g.moveTo(8, 24);
        g.quadraticCurveTo(8, 8, 25, 7);
        g.quadraticCurveTo(24, 24, 8, 24);
        g.fill();
        break;
      case 'ic_brand_meridian':
        g.beginPath();
        for (let i = 0; i < 10; i++) {
          const r = i % 2 === 0 ? 10 : 4.2;
          const a = Math.PI / 2 + (i * Math.PI) / 5;
          const x = 16 + r * Math.cos(a), y = 17 - r * Math.sin(a);
          if (i === 0) g.moveTo(x, y); else g.lineTo(x, y);
        }
        g.closePath();
        g.fill();
        break;
      case 'ic_toilet':
        fillEllipse(g, 9, 6, 4, 4);
        g.fillRect(9, 11, 4, 13);
        fillEllipse(g, 19, 6, 4, 4);
        fillPath(g, 21, 11, 25, 20, 17, 20);
        g.fillRect(19.5, 20, 3, 4);
        line(g, 16, 7, 16, 25);
        break;
      case 'ic_accessible':
        fillEllipse(g, 13, 5, 4, 4);
        strokePath(g, 15, 11, 15, 18, 21, 18, 23, 24);
        arc(g, 8, 14, 12, 12, 110, 260, 'open');
        break;
      case 'ic_nursery':
        roundRect(g, 11, 12, 10, 14, 4); g.fill();
        g.fillRect(12, 9, 8, 3);
        fillEllipse(g, 14, 5, 4, 5);
        break;
      case 'ic_info': letter(g, 'i', 22); break;
      case 'ic_atm': letter(g, '$', 20); break;
      case 'ic_lift':
        g.strokeRect(9, 7, 14, 18);
        fillPath(g, 13, 14, 16, 10, 19, 14);
        fillPath(g, 13, 18, 16, 22, 19, 18);
        break;
      case 'ic_escalator':
        g.lineWidth = 2.6;
        strokePath(g, 6, 23, 11, 23, 21, 11, 26, 11);
        fillEllipse(g, 14, 8, 4, 4);
        break;
      case 'ic_stairs': fillPath(g, 7, 25, 7, 21, 12, 21, 12, 16, 17, 16, 17, 11, 22, 11, 22, 7, 26, 7, 26, 25); break;
      case 'ic_entrance':
        g.strokeRect(16, 7, 9, 18);
        line(g, 6, 16, 14, 16);
        fillPath(g, 11, 12, 15, 16, 11, 20);
        break;
      case 'ic_parking': letter(g, 'P', 20); break;
      case 'ic_zone':
        g.lineWidth = 2;
        g.lineCap = 'butt';
        g.lineJoin = 'miter';
        g.setLineDash([3, 2]);
        g.strokeRect(8, 8, 16, 16);
        break;
      default: fillEllipse(g, 11, 11, 10, 10); break;
    }
  }

  function pictogram(name) {
    const c = canvas(ICON_SIZE, ICON_SIZE);
    const g = c.getContext('2d', { willReadFrequently: true });
    g.fillStyle = 'rgba(255,255,255,0.902)';
    fillEllipse(g, 0, 0, 32, 32);
    g.fillStyle = discColour(name);
    fillEllipse(g, 1.5, 1.5, 29, 29);
    g.fillStyle = '#FFFFFF';
    g.strokeStyle = '#FFFFFF';
    g.lineWidth = 2.2;
    g.lineCap = 'round';
    g.lineJoin = 'round';
    drawGlyph(g, name);
    return c;
  }

  // Java's Color.darker(): every channel times 0.7.
  function darker(hex) {
    const v = parseInt(hex.slice(1), 16);
    const ch = (s) => Math.floor(((v >> s) & 255) * 0.7);
    return `rgb(${ch(16)},${ch(8)},${ch(0)})`;
  }

  function pinBody(g) {
    g.beginPath();
    g.moveTo(18, 47);
    g.bezierCurveTo(10, 34, 2, 27, 2, 17);
    g.bezierCurveTo(2, 7, 9, 1, 18, 1);
    g.bezierCurveTo(27, 1, 34, 7, 34, 17);
    g.bezierCurveTo(34, 27, 26, 34, 18, 47);
    g.closePath();
  }

  // A map pin standing on its lower tip, where the engine anchors popups.
  function pin(colour, flag) {
    const c = canvas(36, 48);
    const g = c.getContext('2d', { willReadFrequently: true });
    g.fillStyle = darker(colour);
    pinBody(g);
    g.fill();
    g.save();
    g.fillStyle = colour;
    g.translate(1.5, 1.5);
    g.scale(33 / 36, 44 / 48);
    pinBody(g);
    g.fill();
    g.restore();
    g.fillStyle = '#FFFFFF';
    if (flag) {
      g.fillRect(12, 8, 2.5, 18);
      fillPath(g, 14, 8, 25, 12, 14, 16);
    } else {
      fillEllipse(g, 11, 10, 14, 14);
    }
    return c;
  }

  function locationDot() {
    const c = canvas(28, 28);
    const g = c.getContext('2d', { willReadFrequently: true });
    g.fillStyle = 'rgba(30,136,229,0.275)';
    fillEllipse(g, 0, 0, 28, 28);
    g.fillStyle = '#FFFFFF';
    fillEllipse(g, 6, 6, 16, 16);
    g.fillStyle = '#1E88E5';
    fillEllipse(g, 8.5, 8.5, 11, 11);
    return c;
  }

  function paint(name) {
    switch (name) {
      case 'LocationUI': return locationDot();
      case 'SelectedUI': return pin('#E53935', false);
      case 'SearchResult': return pin('#1E88E5', false);
      case 'RouteStart': return pin('#43A047', false);
      case 'RouteStop': return pin('#F4511E', true);
      default: return pictogram(name);
    }
  }

  // RGBA bytes of the images one after another, as the engine reads them.
  function pack(images, names) {
    let total = 0;
    for (const image of images) total += image.width * image.height;
    const pixels = new Uint8Array(4 * total);
    const widths = [], heights = [];
    let at = 0;
    for (const image of images) {
      const data = image.getContext('2d', { willReadFrequently: true }).getImageData(0, 0, image.width, image.height).data;
      pixels.set(data, at);
      at += data.length;
      widths.push(image.width);
      heights.push(image.height);
    }
    return { pixels, widths, heights, names, count: images.length };
  }

  // The sample's icons at scale times their size (the pixel ratio).
  function sampleAtlas(scale = 1) {
    drawScale = scale > 0 ? scale : 1;
    try {
      return pack(SAMPLE_NAMES.map(paint), SAMPLE_NAMES.join(';'));
    } finally {
      drawScale = 1;
    }
  }

  return { ICON_SIZE, SAMPLE_NAMES, paint, pack, sampleAtlas };
})();
