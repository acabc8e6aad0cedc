// What the page tells the visitor outside the map: a message that says what
// went wrong (with a button that closes it) and, while no building is open,
// an empty state that says how to open one.
'use strict';

class Notice {
  constructor() {
    this.box = document.getElementById('message');
    this.text = document.getElementById('message-text');
    this.empty = document.getElementById('empty');
    document.getElementById('message-close').addEventListener('click', () => this.hide());
  }

  show(text) {
    this.text.textContent = text;
    this.box.hidden = text === '';
  }

  hide() { this.show(''); }

  get current() { return this.box.hidden ? '' : this.text.textContent; }

  // The empty state is shown exactly while no building is open.
  showEmpty(on) {
    this.empty.hidden = !on;
    document.body.classList.toggle('empty', on);
  }
}
