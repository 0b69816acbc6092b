// The web version's frames in headless Chromium at a phone's size (915x412 CSS pixels, pixel density 2):
// the time each drawn animation frame takes the game on the page's thread (Module.kmFrameTimes: the
// frame's tick, drawing and handing the picture to the canvas) while the loader animates, its first
// second's rest left out, and all the page's main-thread work (CDP's TaskDuration) over the same time.
// Prints each run's figures and their medians; see bench/README.md.
//   node bench/web_frames.mjs [SITE] [RUNS]      (SITE: a build of scripts/web, build/web unless told)
// Uses tests/web's puppeteer-core and Debian's chromium, as the browser test does (scripts/deps).
import {createRequire} from 'node:module';
import {mkdtempSync, rmSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {startServer} from '../app/web/serve.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const puppeteer = createRequire(join(root, 'tests/web/package.json'))('puppeteer-core');
const site = resolve(process.argv[2] || join(root, 'build/web'));
const runs = Number(process.argv[3] || 5);
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const server = await startServer(site, 0, '127.0.0.1');
const profile = mkdtempSync(join(tmpdir(), 'km-chromium-'));
const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const chromium = process.env.KM_CHROMIUM || '/usr/bin/chromium';
const browser = await puppeteer.launch({executablePath: chromium, headless: 'new', args, pipe: true});
try {
  const all = [], tasks = [];
  for (let run = 1; run <= runs; ++run) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width: 915, height: 412, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    // No interstitial over the loader's animation.
    await page.goto(`http://127.0.0.1:${server.address().port}/?ads=off`);
    await page.waitForFunction(() => document.body.classList.contains('playing'), {timeout: 30000});
    // From the end of the loader's first second's rest, 1.5 s of its animation.
    await page.waitForFunction(() => performance.now() > Module.kmFirstFrameAt + 1000, {polling: 10});
    await page.evaluate(() => { Module.kmFrameTimes.length = 0; });
    const before = await page.metrics();
    await sleep(1500);
    const frames = await page.evaluate(() => Module.kmFrameTimes.slice());
    const after = await page.metrics();
    const drawn = frames.filter((f) => f.drawn).map((f) => f.ms);
    all.push(...drawn);
    // All the page's main-thread work over the same time (the canvas's painting too), per drawn frame.
    const task = (after.TaskDuration - before.TaskDuration) * 1000 / drawn.length;
    tasks.push(task);
    console.log(`run ${run}: ${drawn.length} of ${frames.length} frames drawn, median ${median(drawn).toFixed(2)} ms` +
                `; page's main thread ${task.toFixed(2)} ms per drawn frame`);
    await context.close();
  }
  console.log(`all runs: ${all.length} drawn frames, median ${median(all).toFixed(2)} ms per drawn frame; ` +
              `page's main thread, median of the runs ${median(tasks).toFixed(2)} ms per drawn frame`);
} finally {
  await browser.close();
  server.close();
  rmSync(profile, {recursive: true, force: true});
}
