// The page's address as a link to what the visitor sees: ?floor=N,
// ?place=ID (selected, centred and named), ?from=ID&to=ID (a planned route,
// &stepfree=1 for lifts only), beside ?blob=URL and the page's own settings
// (width, height, bare). The address is rewritten in place (no history
// entry per tap) whenever the visitor selects, routes or changes floor, so
// it can be copied and shared at any moment.
'use strict';

class DeepLink {
  constructor(params) {
    const number = (name) => {
      const text = params.get(name);
      return text !== null && /^-?\d+$/.test(text.trim()) ? Number(text) : null;
    };
    // What the address asked for when the page opened.
    this.floor = number('floor');
    this.place = params.get('place') || '';
    this.from = params.get('from') || '';
    this.to = params.get('to') || '';
    this.stepFree = params.get('stepfree') === '1';
    this.kept = new URLSearchParams();
    for (const name of DeepLink.KEPT) {
      if (params.has(name)) this.kept.set(name, params.get(name));
    }
  }

  // The address of this view: the kept settings, then the view's own.
  static query(kept, view) {
    const out = new URLSearchParams(kept);
    if (view.floor !== undefined && view.floor !== null) out.set('floor', String(view.floor));
    if (view.from && view.to) {
      out.set('from', view.from);
      out.set('to', view.to);
      if (view.stepFree) out.set('stepfree', '1');
    } else if (view.place) {
      out.set('place', view.place);
    }
    const text = out.toString();
    return text === '' ? '' : `?${text}`;
  }

  // Rewrites the address for {floor, place, from, to, stepFree}; a new
  // building opened from a file forgets the ?blob= of the old one.
  update(view) {
    if (view.dropBlob) this.kept.delete('blob');
    const query = DeepLink.query(this.kept, view);
    if (query === location.search) return;
    history.replaceState(null, '', `${location.pathname}${query}${location.hash}`);
  }
}

DeepLink.KEPT = ['blob', 'width', 'height', 'bare'];
