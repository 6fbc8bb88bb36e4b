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

// Navigation to the first frame on the canvas, and when the music engine was ready.
const firstFrames = [], engineReady = [];
for (let i = 0; i < 7; ++i) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => vask.firstFrameMs !== null);
  firstFrames.push(await page.evaluate(() => vask.firstFrameMs));
  engineReady.push(await page.evaluate(() => vask.audio.ready.then(() => performance.now())));
  await page.close();
}
console.log(`| navigation to the first frame (median of 7) | ${median(firstFrames).toFixed(0)} ms |`);
console.log(`| navigation to the music engine loaded (median of 7) | ${median(engineReady).toFixed(0)} ms |`);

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
await page.waitForFunction(() => vask.audio.node);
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
await browser.close();
server.close();
