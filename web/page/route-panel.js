// The route panel: a start and a destination chosen by the visitor (from
// search or the place panel's "From here" / "To here"), a step-free choice,
// and the planned route's distance, time and steps, one line per floor
// walked and one per floor change ("Take the Glass Lift to 2F"). When there
// is no route it says why. The sample building's canned route stays as its
// example, offered only on the sample.
'use strict';

class RoutePanel {
  // actions: plan(from, to, stepFree) -> the planner's answer ({status,
  // message, length, seconds, legs}); clear(); goFloor(n); example() -> the
  // canned route's summary or null; shown() once a route is listed;
  // opened() when the panel opens (routes are about to be asked for).
  constructor(actions) {
    this.actions = actions;
    this.box = document.getElementById('routepanel');
    this.toggle = document.getElementById('route');
    this.fromText = document.getElementById('route-from');
    this.toText = document.getElementById('route-to');
    this.stepFree = document.getElementById('route-stepfree');
    this.summary = document.getElementById('route-summary');
    this.steps = document.getElementById('route-steps');
    this.message = document.getElementById('route-message');
    this.exampleButton = document.getElementById('route-example');
    this.from = null;
    this.to = null;
    this.result = null;
    this.toggle.addEventListener('click', () => this.open(this.box.hidden));
    document.getElementById('route-close').addEventListener('click', () => this.open(false));
    document.getElementById('route-swap').addEventListener('click', () => {
      [this.from, this.to] = [this.to, this.from];
      this.update();
    });
    document.getElementById('route-clear').addEventListener('click', () => this.reset());
    this.stepFree.addEventListener('change', () => this.update());
    this.exampleButton.addEventListener('click', () => this.showExample());
    this.render();
  }

  open(on) {
    const was = !this.box.hidden;
    this.box.hidden = !on;
    this.toggle.setAttribute('aria-expanded', on ? 'true' : 'false');
    if (!on) this.reset();
    if (on && !was) this.actions.opened();
  }

  // The sample's example is offered only where it belongs.
  offerExample(on) { this.exampleButton.hidden = !on; }

  // end: 'from' or 'to'; place: {id, name} or null.
  set(end, place) {
    this[end] = place;
    this.open(true);
    this.update();
  }

  // Plans once both ends are chosen and draws or explains the answer.
  update() {
    this.result = null;
    if (this.from && this.to) {
      this.result = this.actions.plan(this.from.id, this.to.id, this.stepFree.checked);
    } else {
      this.actions.clear();
    }
    this.render();
    if (this.result && this.result.status === 0) this.actions.shown();
    return this.result;
  }

  reset() {
    this.from = null;
    this.to = null;
    this.result = null;
    this.actions.clear();
    this.render();
  }

  showExample() {
    const example = this.actions.example();
    if (!example) return;
    this.from = example.from;
    this.to = example.to;
    this.result = example;
    this.open(true);
    this.render();
    this.actions.shown();
  }

  static metres(m) { return `${Math.round(m)} m`; }

  static duration(seconds) {
    const s = Math.round(seconds);
    if (s < 60) return `${s} s`;
    const rest = s % 60;
    return rest === 0 ? `${Math.floor(s / 60)} min` : `${Math.floor(s / 60)} min ${rest} s`;
  }

  static connectorWord(category) {
    return { 701: 'lift', 702: 'escalator', 703: 'stairs' }[category] || 'connector';
  }

  // One line per floor walked and one per floor change; an escalator ridden
  // on through several floors is one change.
  static lines(result) {
    if (result.lines) return result.lines;
    const lines = [];
    const legs = result.legs;
    const floorName = (n) => {
      const leg = legs.find((l) => l.floor === n);
      return leg ? leg.floorName : `floor ${n}`;
    };
    legs.forEach((leg, i) => {
      const ridingOn = i > 0 && leg.viaId && leg.length < 1 && legs[i - 1].viaCategory === leg.viaCategory;
      if (ridingOn) {
        const last = lines[lines.length - 1];
        last.text = `Take ${last.what} to ${floorName(leg.nextFloor)}`;
        last.floor = leg.nextFloor;
        return;
      }
      const target = leg.viaId ? (leg.viaName || `the ${RoutePanel.connectorWord(leg.viaCategory)}`)
        : (result.toName || 'the destination');
      lines.push({ floor: leg.floor, walk: true, text: `${leg.floorName}: walk ${RoutePanel.metres(leg.length)} to ${target}` });
      if (leg.viaId) {
        const what = leg.viaName ? `the ${leg.viaName}` : `the ${RoutePanel.connectorWord(leg.viaCategory)}`;
        lines.push({ floor: leg.nextFloor, walk: false, what, text: `Take ${what} to ${floorName(leg.nextFloor)}` });
      }
    });
    return lines;
  }

  render() {
    this.fromText.textContent = this.from ? this.from.name : 'Choose a start: select a place, then "From here"';
    this.toText.textContent = this.to ? this.to.name : 'Choose a destination: select a place, then "To here"';
    this.fromText.classList.toggle('unset', !this.from);
    this.toText.classList.toggle('unset', !this.to);
    this.steps.replaceChildren();
    this.summary.textContent = '';
    this.message.textContent = '';
    const r = this.result;
    if (!r) return;
    if (r.status !== 0) {
      this.message.textContent = `No route: ${r.message || 'the planner found none'}.`;
      return;
    }
    this.summary.textContent = `${RoutePanel.metres(r.length)} · ${RoutePanel.duration(r.seconds)}` +
      (r.stepFree ? ' · step-free' : '');
    for (const line of RoutePanel.lines({ ...r, toName: this.to ? this.to.name : '' })) {
      const item = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.className = line.walk ? 'walk' : 'change';
      b.textContent = line.text;
      b.setAttribute('aria-label', `${line.text} (show floor ${line.floor})`);
      b.addEventListener('click', () => this.actions.goFloor(line.floor));
      item.append(b);
      this.steps.append(item);
    }
  }
}
