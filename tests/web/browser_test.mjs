// The web version played by touch in headless Chromium at a phone's size (pixel density 2, touch, portrait
// and landscape): the scenario files that drive the headless game are replayed here through real touch
// events, with the page's probe telling where each tap lands and whether each check holds.
//   node --test tests/web/browser_test.mjs      (after scripts/web; shots go to $KM_WEB_SHOTS)
import {after, before, describe, test} from 'node:test';
import assert from 'node:assert/strict';
import {accessSync, constants, mkdirSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';
import {startServer} from '../../app/web/serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = process.env.KM_WEB_SITE || join(root, 'build/web');
const shots = process.env.KM_WEB_SHOTS || join(root, 'build/web-shots');
const scenarios = join(root, 'tests/scenarios');
// Real time in a shared machine's browser runs behind the virtual clock: checks get this much longer.
const slack = 3;

const phones = {
  landscape: {width: 915, height: 412},
  portrait: {width: 412, height: 915},
};

let server, origin, browser, profile;

before(async () => {
  server = await startServer(site, 0, '127.0.0.1');
  origin = `http://127.0.0.1:${server.address().port}/`;
  profile = mkdtempSync(join(tmpdir(), 'km-chromium-'));
  mkdirSync(shots, {recursive: true});
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  browser = await puppeteer.launch({executablePath: chromium(), headless: 'new', args,
                                    pipe: true});
});

after(async () => {
  await browser?.close();
  server?.close();
  if (profile) rmSync(profile, {recursive: true, force: true});
});

// Debian's chromium as PATH finds it: puppeteer-core never brings a browser of its own.
function chromium() {
  if (process.env.KM_CHROMIUM) return process.env.KM_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    try {
      accessSync(join(dir, 'chromium'), constants.X_OK);
      return join(dir, 'chromium');
    } catch {}
  }
  throw new Error('chromium is not on PATH (scripts/deps installs it)');
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// One phone's tab on the game.
class Phone {
  constructor(page, name) {
    this.page = page;
    this.name = name;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
    page.on('console', (m) => { if (/content error|warning/.test(m.text())) this.errors.push(m.text()); });
  }

  // In a browser context of its own: its own storage, service worker and history.
  static async open(name, {query = ''} = {}) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({...phones[name], deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    const phone = new Phone(page, name);
    await phone.load(origin + query);
    return phone;
  }

  async load(url) {
    await this.page.goto(url);
    await this.page.waitForFunction(() => document.body.classList.contains('playing'), {timeout: 30000});
  }

  async probe(line) {
    return JSON.parse(await this.page.evaluate((l) => Module.ccall('km_probe', 'string', ['string'], [l]), line));
  }

  // The probe's answer with its design points already in the page's CSS pixels (the canvas fills the
  // viewport), in one round trip: a tap right after a check lands while the game still shows what held.
  async locate(line) {
    return JSON.parse(await this.page.evaluate((l) => {
      const a = JSON.parse(Module.ccall('km_probe', 'string', ['string'], [l]));
      const b = document.getElementById('game').getBoundingClientRect();
      for (const k of ['point', 'from', 'to'])
        if (a[k]) a[k] = [b.left + a[k][0] * b.width / 800, b.top + a[k][1] * b.height / 480];
      return JSON.stringify(a);
    }, line));
  }

  // A point of the 800x480 design in the page's CSS pixels.
  async toPage([x, y]) {
    const r = await this.page.evaluate(() => {
      const b = document.getElementById('game').getBoundingClientRect();
      return {left: b.left, top: b.top, width: b.width, height: b.height};
    });
    return [r.left + x * r.width / 800, r.top + y * r.height / 480];
  }

  async where(line) {
    const answer = await this.locate(line);
    assert.ok(!answer.problem, `${line}: ${answer.problem}`);
    return answer;
  }

  // Taps and drags at points of the page (CSS pixels).
  async tap([x, y]) {
    await this.page.touchscreen.tap(x, y);
  }

  async drag([x0, y0], [x1, y1], frames = 10) {
    await this.page.touchscreen.touchStart(x0, y0);
    for (let i = 1; i <= frames; ++i) {
      await sleep(34);
      await this.page.touchscreen.touchMove(x0 + (x1 - x0) * i / frames, y0 + (y1 - y0) * i / frames);
    }
    await sleep(34);
    await this.page.touchscreen.touchEnd();
  }

  // Polls a check until it holds; false (with the last answer) after `ms`.
  async until(check, ms) {
    const end = Date.now() + ms;
    for (;;) {
      const answer = await this.probe('expect ' + check);
      if (answer.unsupported || answer.holds) return answer;
      if (Date.now() > end) return answer;
      await sleep(10);
    }
  }

  async expect(check, ms = 1500) {
    const answer = await this.until(check, ms);
    assert.ok(answer.holds || answer.skipped, `${this.name}: ${check}: ${answer.problem || 'is ' + answer.actual}`);
  }

  // A screenshot, and the check that the canvas, which gets only the boxes of each frame that changed, shows
  // the game's whole last frame, pixel for pixel.
  async shot(file) {
    await this.page.screenshot({path: join(shots, `${this.name}-${file}`)});
    assert.equal(await this.canvasDifference(), 0, `${file}: pixels of the canvas that differ from the last frame`);
  }

  async nextFrames() {
    await this.page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok))));
  }

  async canvasDifference() {
    return this.page.evaluate(() => {
      const canvas = document.getElementById('game');
      const shown = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const size = Module._malloc(8);
      const frame = Module._km_last_frame(size) >> 2;
      const width = Module.HEAP32[size >> 2], height = Module.HEAP32[(size >> 2) + 1];
      Module._free(size);
      if (width !== canvas.width || height !== canvas.height) return `a ${width}x${height} frame`;
      let differ = 0;
      for (let i = 0; i < width * height; ++i) {
        const p = Module.HEAPU32[frame + i];
        if (shown[4 * i] !== ((p >>> 16) & 255) || shown[4 * i + 1] !== ((p >>> 8) & 255) ||
            shown[4 * i + 2] !== (p & 255))
          ++differ;
      }
      return differ;
    });
  }

  // Replays scenario commands by touch. `stopAt` ends before the first line that matches it.
  async play(file, {from = 0, stopAt} = {}) {
    const lines = readFileSync(join(scenarios, file), 'utf8').split('\n');
    let skipped = 0;
    // The last commands played, by line index: a tap that must land while something lasts (the automaton's
    // bird is out for a moment) can come too late on a loaded machine. The game goes on in real time, round
    // after round, so the replay waits for the next round and taps again, as a player would.
    const played = [];
    let retries = 0;
    for (let n = from; n < lines.length; ++n) {
      const line = lines[n].replace(/#.*/, '').trim();
      if (!line) continue;
      if (stopAt && stopAt.test(line)) return n;
      const [verb, ...rest] = line.split(/\s+/);
      played.push({n, verb});
      const at = `${file}:${n + 1}: ${line}`;
      const where = async () => {
        const a = await this.locate(line);
        assert.ok(!a.problem, `${at}: ${a.problem}`);
        return a;
      };
      switch (verb) {
        case 'tap':
        case 'close-ad': {
          const a = verb === 'close-ad' ? await this.waitForAd(at) : await where();
          await this.tap(a.point);
          break;
        }
        case 'tapat':
          await this.tap(await this.toPage([Number(rest[0]), Number(rest[1])]));
          break;
        case 'press': {
          const [x, y] = (await where()).point;
          await this.page.touchscreen.touchStart(x, y);
          break;
        }
        case 'release':
          await this.page.touchscreen.touchEnd();
          break;
        case 'drag': {
          const a = await where();
          await this.drag(a.from, a.to);
          break;
        }
        case 'wait':
          await sleep(Number(rest[0]));
          break;
        case 'until': {
          const m = /^until (.*?)(?: within (\d+))?$/.exec(line);
          const answer = await this.until(m[1], slack * Number(m[2] || 20000));
          const [before, tapped] = played.slice(-3, -1);
          if (!answer.holds && !answer.unsupported && tapped?.verb === 'tap' && before?.verb === 'until' &&
              retries < 3) {
            ++retries;
            n = before.n - 1;
            continue;
          }
          if (answer.holds) retries = 0;
          if (answer.unsupported) ++skipped;
          else assert.ok(answer.holds, `${at}: ${answer.problem || 'is ' + answer.actual}`);
          break;
        }
        case 'expect': {
          const answer = await this.until(rest.join(' '), 1500);
          if (answer.unsupported) ++skipped;
          else assert.ok(answer.holds, `${at}: ${answer.problem || 'is ' + answer.actual}`);
          break;
        }
        case 'shot':
          await this.shot(rest[0]);
          break;
        default:
          throw new Error(`${at}: not a command the browser replays`);
      }
    }
    this.skipped = skipped;
    return lines.length;
  }

  async waitForAd(at) {
    const end = Date.now() + 5000 * slack;
    for (;;) {
      const a = await this.locate('close-ad');
      if (!a.problem) return a;
      assert.ok(Date.now() < end, `${at}: ${a.problem}`);
      await sleep(50);
    }
  }
}

for (const orientation of ['landscape', 'portrait']) {
  describe(`a phone in ${orientation}`, () => {
    test('from the loader through the level select into level 1, a close-up, an item picked up and dragged ' +
         'onto its target; hidden, reloaded and continued; the back gesture; offline', async () => {
      const phone = await Phone.open(orientation);
      // Up to the first drag of an item onto its target, and that drag.
      const dragAt = await phone.play('level1/walkthrough.scn', {stopAt: /^drag /});
      await phone.shot('before-drag.png');
      const lines = readFileSync(join(scenarios, 'level1/walkthrough.scn'), 'utf8').split('\n');
      const drag = lines[dragAt].trim();
      const {from, to} = await phone.where(drag);
      await phone.drag(from, to);
      const next = lines.slice(dragAt + 1).find((l) => /^(expect|until) /.test(l.trim()));
      await phone.expect(next.trim().replace(/^(expect|until) /, '').replace(/ within \d+$/, ''), 3000 * slack);
      await phone.shot('after-drag.png');

      // The page hidden: the game saves the running level at once, into the browser's storage. Reloaded,
      // the saved game continues.
      const live = (await phone.where('print level.HIT_ID_ARR')).value;
      const other = await phone.page.browserContext().newPage();
      await other.bringToFront();
      await phone.page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
      const saved = JSON.parse(await phone.page.evaluate(() => localStorage.getItem('kestrelmoor:Kestrelmoor-01')));
      assert.deepEqual(saved.HIT_ID_ARR, live);
      await other.close();
      await phone.page.bringToFront();
      await phone.load(phone.page.url());
      await phone.expect('main.label = a2', 5000 * slack);
      await phone.tap((await phone.waitForAd('reload')).point);
      for (const step of ['tap play_btn', 'tap next_btns', 'tap L1']) await phone.tap((await phone.where(step)).point);
      await phone.expect('Loadpan_mc.label = a1', 3000 * slack);
      await phone.expect('@level.LOADBTN.frame = 2');  // the play page offers to continue
      await phone.shot('continue-offer.png');
      await phone.tap((await phone.where('tap @level.LOADBTN')).point);
      await phone.expect('gate = open', 3000 * slack);
      assert.deepEqual((await phone.where('print level.HIT_ID_ARR')).value, live);
      await phone.shot('continued.png');

      // The phone turned, and a canvas that lost its pixels: the next frames show the whole picture again.
      const turned = orientation === 'landscape' ? 'portrait' : 'landscape';
      for (const viewport of [phones[turned], phones[orientation]]) {
        await phone.page.setViewport({...viewport, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
        await phone.nextFrames();
        assert.equal(await phone.canvasDifference(), 0, `turned to ${viewport.width}x${viewport.height}`);
      }
      await phone.page.evaluate(() => {
        const canvas = document.getElementById('game');
        const ctx = canvas.getContext('2d');
        ctx.fillStyle = '#00ff00';
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        canvas.dispatchEvent(new Event('contextrestored'));
      });
      await phone.nextFrames();
      assert.equal(await phone.canvasDifference(), 0, 'after the canvas was restored');

      // The back gesture is the back key: an interstitial, then the exit dialog.
      await phone.page.goBack();
      await phone.tap((await phone.waitForAd('back')).point);
      await phone.expect('ext_level.y = 0', 2000 * slack);
      await phone.shot('exit-dialog.png');
      await phone.tap((await phone.where('tap ext_level.exNo')).point);
      await phone.expect('ext_level.y = -800');

      // Offline in a room: the offline notice.
      await phone.page.setOfflineMode(true);
      await phone.expect('@level.popUp.y = 0', 3000 * slack);
      await phone.shot('offline.png');
      await phone.page.setOfflineMode(false);
      assert.deepEqual(phone.errors, []);
      await phone.page.browserContext().close();
    });
  });
}

test('level 1 from the loader to its final page by touch (the walkthrough)', async () => {
  const phone = await Phone.open('landscape', {query: '?walkthrough'});
  await phone.play('level1/walkthrough.scn');
  await phone.expect('@level.label = FinalPage');
  assert.deepEqual(phone.errors, []);
  await phone.page.browserContext().close();
});
