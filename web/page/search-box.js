// The search box: typing lists the building's hits, the arrow keys move
// through them, Enter takes the highlighted one (or the first), Escape
// closes the list. It is a combobox over a listbox for assistive
// technology: the highlighted hit is the input's active descendant.
'use strict';

class SearchBox {
  // find(words) returns the hits; choose(hit) is called with the one taken.
  constructor(input, list, find, choose) {
    this.input = input;
    this.list = list;
    this.find = find;
    this.choose = choose;
    this.hits = [];
    this.active = -1;
    input.setAttribute('role', 'combobox');
    input.setAttribute('aria-autocomplete', 'list');
    input.setAttribute('aria-controls', list.id);
    input.setAttribute('aria-expanded', 'false');
    list.setAttribute('role', 'listbox');
    list.setAttribute('aria-label', 'Search results');
    input.addEventListener('input', () => this.update(input.value));
    input.addEventListener('keydown', (event) => this.key(event));
  }

  // Lists the hits of the words; returns them.
  update(words) {
    this.hits = words.trim() === '' ? [] : this.find(words);
    this.list.replaceChildren();
    this.hits.forEach((hit, i) => {
      const item = document.createElement('li');
      item.id = `result-${i}`;
      item.setAttribute('role', 'option');
      item.setAttribute('aria-selected', 'false');
      item.textContent = `${hit.name} · floor ${hit.floorName || hit.floor}`;
      // mousedown would take the focus from the input first.
      item.addEventListener('mousedown', (event) => event.preventDefault());
      item.addEventListener('click', () => this.take(i));
      this.list.append(item);
    });
    this.setActive(-1);
    this.open(this.hits.length > 0);
    return this.hits;
  }

  open(on) {
    this.list.hidden = !on;
    this.input.setAttribute('aria-expanded', on ? 'true' : 'false');
  }

  setActive(index) {
    this.active = index;
    const items = this.list.children;
    for (let i = 0; i < items.length; i++) {
      items[i].setAttribute('aria-selected', i === index ? 'true' : 'false');
      items[i].classList.toggle('active', i === index);
    }
    if (index >= 0 && items[index]) {
      this.input.setAttribute('aria-activedescendant', items[index].id);
      items[index].scrollIntoView({ block: 'nearest' });
    } else {
      this.input.removeAttribute('aria-activedescendant');
    }
  }

  key(event) {
    const count = this.hits.length;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (count === 0) return;
      this.open(true);
      const step = event.key === 'ArrowDown' ? 1 : -1;
      this.setActive(this.active < 0 ? (step > 0 ? 0 : count - 1) : (this.active + step + count) % count);
    } else if (event.key === 'Enter') {
      event.preventDefault();
      if (count === 0) this.update(this.input.value);
      if (this.hits.length > 0) this.take(this.active >= 0 ? this.active : 0);
    } else if (event.key === 'Escape') {
      this.open(false);
      this.setActive(-1);
    }
  }

  take(index) {
    const hit = this.hits[index];
    this.open(false);
    this.setActive(-1);
    if (hit) this.choose(hit);
  }

  // Forgets the hits and the words: they belong to the building searched.
  clear() {
    this.input.value = '';
    this.hits = [];
    this.list.replaceChildren();
    this.open(false);
    this.setActive(-1);
  }
}
