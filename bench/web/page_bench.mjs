// SPDX-License-Identifier: GPL-2.0-or-later
// Figures of the page in headless Chromium, served from a local server:
//   node page_bench.mjs <build dir>
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import { launchBrowser, servePage } from '../../web/page_server.mjs';

const build = path.resolve(process.argv[2]);
const pageDir = path.join(build, 'web');

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

// Transfer sizes, as sent plain and gzip-compressed.
const own = ['index.html', 'page.js', 'group.js', 'favicon.svg', 'vaskapp.js', 'vaskapp.wasm', 'music.mod', 'music.worklet.js'];
const engine = ['libopenmpt.worklet.js'];
function sizes(files) {
  let plain = 0, gzip = 0;
  for (const f of files) {
    const data = fs.readFileSync(path.join(pageDir, f));
    plain += data.length;
    gzip += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { plain, gzip };
}
const ownSize = sizes(own), engineSize = sizes(engine);
console.log('| figure | value |');
console.log('|---|---|');
console.log(`| the program's own part (${own.join(', ')}) | ${kb(ownSize.plain)}, ${kb(ownSize.gzip)} gzip |`);
console.log(`| the music engine (chiptune3's libopenmpt worklet) | ${kb(engineSize.plain)}, ${kb(engineSize.gzip)} gzip |`);

const { server, origin } = await servePage(pageDir);
const url = `${origin}/index.html`;
// AudioContext.playbackStats
const browser = await launchBrowser(build, ['--enable-experimental-web-platform-features']);

// Navigation to the first frame on the canvas; from the choice of the Sound Blaster to the music
// engine loaded (it is fetched only then).
const firstFrames = [], engineReady = [];
for (let i = 0; i < 7; ++i) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => vask.firstFrameMs !== null);
  firstFrames.push(await page.evaluate(() => vask.firstFrameMs));
  await page.waitForFunction(() => vask.waiting());
  const chosen = await page.evaluate(() => performance.now());
  await page.keyboard.press('1');
  await page.waitForFunction(() => vask.audio && vask.audio.ready);
  engineReady.push(await page.evaluate(() => vask.audio.ready.then(() => performance.now())) - chosen);
  await page.close();
}
console.log(`| navigation to the first frame (median of 7) | ${median(firstFrames).toFixed(0)} ms |`);
console.log(`| the Sound Blaster's key to the music engine loaded (median of 7) | ${median(engineReady).toFixed(0)} ms |`);

// The intro with the Sound Blaster: main-thread time per 70 Hz frame, the canvas's share, underruns.
const page = await browser.newPage({ viewport: { width: 1440, height: 1140 } });  // a 1440x1080 picture
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
await page.goto(url);
await page.waitForFunction(() => vask.waiting());
const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
const before = await task();
const started = Date.now();
await page.evaluate(() => { vask.presentMs = []; vask.frames = 0; });
await page.keyboard.press('1');
await page.waitForFunction(() => vask.audio && vask.audio.node);
const statsBefore = await page.evaluate(() => vask.audio.context.playbackStats.toJSON());
await page.waitForFunction(() => vask.waiting(), null, { timeout: 60000 });  // the first page
const seconds = (Date.now() - started) / 1000;
const busy = (await task()) - before;
const statsAfter = await page.evaluate(() => vask.audio.context.playbackStats.toJSON());
const present = await page.evaluate(() => ({ ms: vask.presentMs, frames: vask.frames }));
const programFrames = seconds * 70;
console.log(`| main thread per 70 Hz frame during the intro (${seconds.toFixed(1)} s) | ${(busy * 1000 / programFrames).toFixed(2)} ms (${(100 * busy / seconds).toFixed(1)}% of a core) |`);
console.log(`| rendering, scaling and drawing one changed picture at 1440x1080 (median of ${present.frames}) | ${median(present.ms).toFixed(2)} ms |`);
console.log(`| audio underruns during the intro | ${statsAfter.underrunEvents - statsBefore.underrunEvents} (${((statsAfter.underrunDuration - statsBefore.underrunDuration) * 1000).toFixed(0)} ms) |`);

// Waiting for a key at the first page: the program sleeps until a key, the page draws only the
// cursor's blinks. The whole main thread (Chromium's own painting and compositing of each blink
// included, in software here), and the page's own share (the program's picture and the canvas call).
await page.waitForFunction((until) => Date.now() >= until, Date.now() + 1000, { polling: 500 });
await page.evaluate(() => { vask.presentMs = []; });
const idleBefore = await task();
const idleStarted = Date.now();
await page.waitForFunction((until) => Date.now() >= until, idleStarted + 5000, { polling: 1000 });
const idleSeconds = (Date.now() - idleStarted) / 1000;
const idleBusy = (await task()) - idleBefore;
const idleOwn = await page.evaluate(() => ({ ms: vask.presentMs.reduce((a, b) => a + b, 0), draws: vask.presentMs.length }));
console.log(`| main thread while waiting for a key (${idleSeconds.toFixed(1)} s, ${idleOwn.draws} blinks drawn) | ${(100 * idleBusy / idleSeconds).toFixed(1)}% of a core |`);
console.log(`| of which the page's own drawing | ${(idleOwn.ms / 10 / idleSeconds).toFixed(2)}% of a core |`);
await page.close();

// Idle at the handle field for 10 s, with "None" and with the Sound Blaster, and after the end (a
// page hidden at the handle field too): this page and, side by side, the page of another build
// (VASK_BENCH_BASELINE=<build dir>, e.g. main's). The renderer's whole CPU (all its threads, the audio
// thread included) from /proc, the main thread from DevTools, whether the music engine was fetched and
// what the audio context does.
// The renderers of the browser started with `tag` among its arguments (other browsers may run here).
const renderers = (tag) => {
  const processes = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const parent = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1];
      processes.set(pid, { cmd, parent });
    } catch { /* gone */ }
  }
  const ours = (pid) => {
    for (let p = pid; p && processes.has(p); p = processes.get(p).parent) {
      if (processes.get(p).cmd.includes(tag)) return true;
    }
    return false;
  };
  return [...processes.keys()].filter((pid) => processes.get(pid).cmd.includes('--type=renderer') && ours(pid));
};
const cpuSeconds = (pids) => pids.reduce((sum, pid) => {
  try {
    const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return sum + (Number(fields[11]) + Number(fields[12])) / 100;  // utime + stime, in ticks of 10 ms
  } catch {
    return sum;
  }
}, 0);
async function idleFigures(dir, device, moment) {
  const fetched = [];  // as the server saw them (a worklet's module is no request of the page's)
  const { server: idleServer, origin: idleOrigin } = await servePage(dir, (req, res, url) => {
    fetched.push(url.pathname);
    return false;
  });
  const tag = `--vask-bench=${process.pid}-${device}-${moment}-${Date.now()}`;
  const idleBrowser = await launchBrowser(build, [tag]);
  const idleContext = await idleBrowser.newContext({ viewport: { width: 1000, height: 800 } });
  const idle = await idleContext.newPage();
  const idleCdp = await idle.context().newCDPSession(idle);
  await idleCdp.send('Performance.enable');
  await idle.goto(`${idleOrigin}/index.html`);
  await idle.waitForFunction(() => vask.waiting());
  await idle.keyboard.press(device);
  await idle.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout: 60000 });
  if (moment === 'end') {
    await idle.keyboard.type('Quinn');
    for (const key of ['F10', 'F10', 'ArrowUp', 'Enter', 'Enter']) {
      await idle.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout: 60000 });
      await idle.keyboard.press(key);
    }
    await idle.waitForFunction(() => vask.ended, null, { timeout: 60000 });
  }
  if (moment === 'hidden') {
    // Headless Chromium never hides a page (another tab in front leaves it visible): the page is
    // told, as a hidden tab tells it. A real browser also stops its animation frames then.
    await idle.evaluate(() => {
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
  }
  await idle.waitForFunction((until) => Date.now() >= until, Date.now() + 1000, { polling: 500 });
  await idle.evaluate(() => { vask.presentMs = []; vask.frames = 0; });
  const pids = renderers(tag);
  const cpuBefore = cpuSeconds(pids), mainBefore = (await idleCdp.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const started = Date.now();
  await idle.waitForFunction((until) => Date.now() >= until, started + 10000, { polling: 1000 });
  const seconds = (Date.now() - started) / 1000;
  const cpu = cpuSeconds(pids) - cpuBefore;
  const main = (await idleCdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value - mainBefore;
  const own = await idle.evaluate(() => ({
    ms: vask.presentMs.reduce((a, b) => a + b, 0), frames: vask.frames,
    audio: vask.audio ? vask.audio.context.state : 'none',
  }));
  await idleBrowser.close();
  idleServer.close();
  return {
    renderer: `${(100 * cpu / seconds).toFixed(1)}%`, main: `${(100 * main / seconds).toFixed(1)}%`,
    own: `${(own.ms / 10 / seconds).toFixed(2)}%`, draws: (own.frames / seconds).toFixed(1), audio: own.audio,
    engine: fetched.some((p) => p.endsWith('libopenmpt.worklet.js')) ? 'fetched' : 'not fetched',
  };
}
const pages = [['this page', pageDir]];
if (process.env.VASK_BENCH_BASELINE) pages.push(['baseline', path.join(path.resolve(process.env.VASK_BENCH_BASELINE), 'web')]);
console.log('');
console.log('| page | moment (10 s) | renderer CPU | main thread | page\'s own drawing | draws/s | audio context | music engine |');
console.log('|---|---|---|---|---|---|---|---|');
for (const [device, moment, label] of [['4', 'field', 'handle field, None'], ['1', 'field', 'handle field, Sound Blaster'],
                                        ['1', 'end', 'after the end, Sound Blaster'], ['4', 'hidden', 'handle field, None, tab hidden']]) {
  for (const [name, dir] of pages) {
    const f = await idleFigures(dir, device, moment);
    console.log(`| ${name} | ${label} | ${f.renderer} | ${f.main} | ${f.own} | ${f.draws} | ${f.audio} | ${f.engine} |`);
  }
}
await browser.close();
server.close();
