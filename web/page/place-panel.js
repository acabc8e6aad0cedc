// The details of the selected place: its name, kind and category, floor and
// whatever else the building's data holds for it (address, brand,
// identifier), with "From here" and "To here" to start a route. The host
// clears it when the place leaves the screen (another floor or building).
'use strict';

class PlacePanel {
  // onRoute(end, place) is called with 'from' or 'to'; onClose() when the
  // visitor closes the panel.
  constructor(onRoute, onClose) {
    this.box = document.getElementById('selection');
    this.name = document.getElementById('place-name');
    this.facts = document.getElementById('place-facts');
    this.place = null;
    document.getElementById('place-from').addEventListener('click', () => onRoute('from', this.place));
    document.getElementById('place-to').addEventListener('click', () => onRoute('to', this.place));
    document.getElementById('place-close').addEventListener('click', () => onClose());
  }

  // place: {id, name, kind, category, floor, floorName, address, brandId};
  // null hides the panel.
  show(place) {
    this.place = place;
    this.box.hidden = place === null;
    if (place === null) return;
    this.name.textContent = place.name;
    const rows = [
      ['Category', place.category],
      ['Floor', place.floorName ? `${place.floorName} (floor ${place.floor})` : `floor ${place.floor}`],
      ['Address', place.address],
      ['Brand', place.brandId],
      ['Identifier', place.id],
    ];
    this.facts.replaceChildren();
    for (const [term, value] of rows) {
      if (value === undefined || value === null || value === '') continue;
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      dd.textContent = value;
      this.facts.append(dt, dd);
    }
  }
}
