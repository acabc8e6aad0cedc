// Mouse, touch and keyboard on the map, turned into the engine's gestures.
// Distances the visitor moves are measured in CSS pixels, so a drag turns
// and tilts as far on a phone of pixel ratio 3 as on a desktop; pans follow
// the pointer in canvas pixels.
//
// Mouse: a drag pans, the wheel zooms at the pointer, a right drag turns
// (across) and tilts (up and down), a click selects. Touch: one finger pans
// (a tap selects), two pinch to zoom, turn by their angle and tilt when they
// move up or down together. Keyboard, with the map focused: the arrow keys
// pan, + and - zoom, Page Up and Page Down change floors.
'use strict';

class MapInput {
  constructor(host) {
    this.host = host;
    this.canvas = host.canvas;
    this.installMouse();
    this.installTouch();
    this.installKeys();
  }

  get engine() { return this.host.engine; }

  // Canvas pixels of a pointer position.
  point(event) {
    const box = this.canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * (this.canvas.width / box.width),
      (event.clientY - box.top) * (this.canvas.height / box.height)];
  }

  // Canvas pixels per CSS pixel.
  get ratio() {
    const box = this.canvas.getBoundingClientRect();
    return box.width > 0 ? this.canvas.width / box.width : 1;
  }

  usable() { return this.host.hasBuilding(); }

  installMouse() {
    const c = this.canvas;
    let drag = null;
    c.addEventListener('contextmenu', (event) => event.preventDefault());
    c.addEventListener('mousedown', (event) => {
      c.focus({ preventScroll: true });
      drag = { button: event.button, last: this.point(event), start: this.point(event), moved: false };
    });
    window.addEventListener('mousemove', (event) => {
      if (!drag || !this.usable()) return;
      const p = this.point(event);
      const dx = p[0] - drag.last[0], dy = p[1] - drag.last[1];
      if (Math.hypot(p[0] - drag.start[0], p[1] - drag.start[1]) > 4 * this.ratio) drag.moved = true;
      drag.last = p;
      if (drag.button === 0) {
        this.engine.jniMapTranslate(dx, -dy);
      } else {
        // Right drag: across turns, upwards tilts the far side away (the
        // engine's incline runs from 0, flat, to negative).
        const r = this.ratio;
        this.engine.jniMapRotate(c.width / 2, c.height / 2, (dx / r) * 0.01);
        this.engine.jniMapIncline(c.width / 2, c.height / 2, (dy / r) * 0.01);
      }
      this.host.viewChanged();
    });
    window.addEventListener('mouseup', (event) => {
      if (drag && !drag.moved && drag.button === 0 && this.usable()) this.host.selectAt(...this.point(event));
      drag = null;
    });
    c.addEventListener('wheel', (event) => {
      event.preventDefault();
      if (!this.usable()) return;
      const [x, y] = this.point(event);
      this.engine.jniMapScale(x, y, Math.exp(-event.deltaY * 0.002));
      this.host.viewChanged();
    }, { passive: false });
  }

  installTouch() {
    const c = this.canvas;
    let touches = null;
    const read = (event) => Array.from(event.touches).map((t) => this.point(t));
    c.addEventListener('touchstart', (event) => {
      event.preventDefault();
      c.focus({ preventScroll: true });
      const now = read(event);
      touches = { last: now, start: now, moved: !!touches };
    }, { passive: false });
    c.addEventListener('touchmove', (event) => {
      event.preventDefault();
      if (!touches || !this.usable()) return;
      const now = read(event);
      const was = touches.last;
      const e = this.engine;
      const r = this.ratio;
      if (now.length === 1 && was.length === 1) {
        const dx = now[0][0] - was[0][0], dy = now[0][1] - was[0][1];
        if (Math.hypot(now[0][0] - touches.start[0][0], now[0][1] - touches.start[0][1]) > 6 * r) touches.moved = true;
        e.jniMapTranslate(dx, -dy);
      } else if (now.length >= 2 && was.length >= 2) {
        touches.moved = true;
        const mid = [(now[0][0] + now[1][0]) / 2, (now[0][1] + now[1][1]) / 2];
        const wasMid = [(was[0][0] + was[1][0]) / 2, (was[0][1] + was[1][1]) / 2];
        const span = Math.hypot(now[1][0] - now[0][0], now[1][1] - now[0][1]);
        const wasSpan = Math.hypot(was[1][0] - was[0][0], was[1][1] - was[0][1]);
        const angle = Math.atan2(now[1][1] - now[0][1], now[1][0] - now[0][0]);
        const wasAngle = Math.atan2(was[1][1] - was[0][1], was[1][0] - was[0][0]);
        if (wasSpan > 0 && span > 0) e.jniMapScale(mid[0], mid[1], span / wasSpan);
        e.jniMapRotate(mid[0], mid[1], wasAngle - angle);
        e.jniMapIncline(mid[0], mid[1], ((mid[1] - wasMid[1]) / r) * 0.01);
      }
      touches.last = now;
      this.host.viewChanged();
    }, { passive: false });
    c.addEventListener('touchend', (event) => {
      event.preventDefault();
      if (touches && !touches.moved && event.touches.length === 0 && touches.last.length === 1 && this.usable()) {
        this.host.selectAt(...touches.last[0]);
      }
      if (event.touches.length === 0) touches = null;
      else touches.last = read(event);
    }, { passive: false });
  }

  installKeys() {
    this.canvas.addEventListener('keydown', (event) => {
      if (event.altKey || event.ctrlKey || event.metaKey || !this.usable()) return;
      if (this.key(event.key)) event.preventDefault();
    });
  }

  // One key's action; false for a key the map does not use.
  key(name) {
    const step = MapInput.PAN_STEP * this.ratio;
    const pans = { ArrowLeft: [step, 0], ArrowRight: [-step, 0], ArrowUp: [0, step], ArrowDown: [0, -step] };
    if (pans[name]) {
      // The view moves the way the arrow points: the map moves the other way.
      const [dx, dy] = pans[name];
      this.engine.jniMapTranslate(dx, -dy);
      this.host.viewChanged();
    } else if (name === '+' || name === '=') {
      this.host.zoom(MapInput.ZOOM_STEP);
    } else if (name === '-' || name === '_') {
      this.host.zoom(1 / MapInput.ZOOM_STEP);
    } else if (name === 'PageUp' || name === 'PageDown') {
      this.host.stepFloor(name === 'PageUp' ? 1 : -1);
    } else {
      return false;
    }
    return true;
  }
}

// CSS pixels an arrow key pans by, and the factor of one zoom step.
MapInput.PAN_STEP = 60;
MapInput.ZOOM_STEP = 1.25;
