// A small client of Chromium's DevTools protocol over --remote-debugging-pipe
// (file descriptors 3 and 4, one JSON message per NUL-terminated record):
// enough to open a page, evaluate script in it, send input and take
// screenshots, without any package from a registry.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Browser {
  // Starts headless Chromium with WebGL on SwiftShader. The sandbox is left
  // out only when running as root, where Chromium refuses to start with it.
  static async launch(options = {}) {
    const executable = options.executable || process.env.CHROMIUM || '/usr/bin/chromium';
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'im-chromium-'));
    const args = [
      '--headless=new', '--remote-debugging-pipe', '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader', '--no-first-run', '--no-default-browser-check',
      '--disable-gpu-vsync', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--hide-scrollbars', '--mute-audio', `--user-data-dir=${profile}`,
      `--window-size=${options.width || 1024},${options.height || 768}`, '--force-device-scale-factor=1',
    ];
    if (process.geteuid && process.geteuid() === 0) args.push('--no-sandbox');
    args.push('about:blank');
    const child = spawn(executable, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    child.stderr.on('data', (d) => { browser.stderr += d.toString(); });
    const target = await browser.firstPage();
    await browser.attach(target);
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.stderr = '';
    this.nextId = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.buffer = '';
    this.out = child.stdio[3];
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
    child.on('exit', (code) => {
      for (const { fail } of this.waiting.values()) fail(new Error(`chromium exited (${code}): ${this.stderr.slice(-2000)}`));
      this.waiting.clear();
    });
  }

  receive(chunk) {
    this.buffer += chunk.toString();
    let end;
    while ((end = this.buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(this.buffer.slice(0, end));
      this.buffer = this.buffer.slice(end + 1);
      if (message.id && this.waiting.has(message.id)) {
        const { ok, fail } = this.waiting.get(message.id);
        this.waiting.delete(message.id);
        if (message.error) fail(new Error(`${message.error.message} ${message.error.data || ''}`));
        else ok(message.result);
      } else if (message.method) {
        for (const l of this.listeners) l(message);
      }
    }
  }

  // One protocol command; session is the page's once attached.
  send(method, params = {}, sessionId = this.session) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.out.write(JSON.stringify(message) + '\0');
    return new Promise((ok, fail) => this.waiting.set(id, { ok, fail }));
  }

  async firstPage() {
    for (let i = 0; i < 100; i++) {
      const { targetInfos } = await this.send('Target.getTargets', {}, null);
      const page = targetInfos.find((t) => t.type === 'page');
      if (page) return page.targetId;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('chromium opened no page');
  }

  async attach(targetId) {
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true }, null);
    this.session = sessionId;
    this.console = [];
    this.listeners.push((m) => {
      if (m.method === 'Runtime.consoleAPICalled') {
        this.console.push(m.params.args.map((a) => a.value !== undefined ? a.value : a.description).join(' '));
      } else if (m.method === 'Log.entryAdded') {
        this.console.push(`${m.params.entry.level}: ${m.params.entry.text}`);
      } else if (m.method === 'Runtime.exceptionThrown') {
        this.console.push(`exception: ${m.params.exceptionDetails.exception ? m.params.exceptionDetails.exception.description : m.params.exceptionDetails.text}`);
      }
    });
    await this.send('Page.enable');
    await this.send('Runtime.enable');
    await this.send('Log.enable');
  }

  async goto(url) {
    const loaded = new Promise((ok) => {
      const l = (m) => { if (m.method === 'Page.loadEventFired') { this.listeners.splice(this.listeners.indexOf(l), 1); ok(); } };
      this.listeners.push(l);
    });
    await this.send('Page.navigate', { url });
    await loaded;
  }

  // The value of an expression in the page (promises are awaited).
  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`in page: ${d.exception ? d.exception.description : d.text}`);
    }
    return r.result.value;
  }

  // Polls the expression until it is truthy; fails after timeoutMs.
  async waitFor(expression, timeoutMs = 20000) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > until) throw new Error(`timed out waiting for ${expression}; console: ${this.console.slice(-10).join(' | ')}`);
      await new Promise((r) => setTimeout(r, 25));
    }
  }

  async click(x, y, button = 'left') {
    for (const type of ['mousePressed', 'mouseReleased']) {
      await this.send('Input.dispatchMouseEvent', { type, x, y, button, clickCount: 1 });
    }
  }

  async screenshot(file) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    fs.writeFileSync(file, Buffer.from(data, 'base64'));
  }

  async close() {
    try { await Promise.race([this.send('Browser.close', {}, null), new Promise((r) => setTimeout(r, 2000))]); } catch (e) { /* gone already */ }
    if (this.child.exitCode === null) {
      const exited = new Promise((r) => this.child.once('exit', r));
      this.child.kill();
      await exited;
    }
    // Chromium's helper processes may still write into the profile for a
    // moment after the browser exits.
    for (let i = 0; i < 20; i++) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (error) {
        await new Promise((r) => setTimeout(r, 100));
      }
    }
  }
}

module.exports = { Browser };
