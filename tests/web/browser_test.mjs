// SPDX-License-Identifier: GPL-2.0-or-later
// The page in a real browser (Debian's chromium-headless-shell through playwright-core), served by a
// small local server that also takes the application file's POST:
//   1. device 1: music plays; the general-information page and the position menu on the canvas equal
//      the headless snapshots of the same moment (scaled as the page scales them); the whole interview
//      typed as keyboard events (Ctrl-S for one F10) gives the download and the POST of the golden file;
//      F1, F10 and Ctrl-S never reach the browser.
//   2. device 4: no music, silence; pasted text is typed into the first field.
// Exit status 77 when the browser or the page is missing.
//   node browser_test.mjs <build dir> <source dir>
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, servePage, skipUnlessPageAndBrowser } from '../../web/page_server.mjs';

const [build, source] = process.argv.slice(2).map((p) => path.resolve(p));
const pageDir = path.join(build, 'web');
skipUnlessPageAndBrowser(build);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vask-web-'));
const deadline = 60000;

function fail(message) {
  throw new Error(message);
}

// Key scripts as keyboard presses: {Name} keys and plain characters.
const scriptNames = {
  Enter: 'Enter', Esc: 'Escape', BS: 'Backspace', Tab: 'Tab', Space: 'Space', Up: 'ArrowUp',
  Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home', End: 'End', Ins: 'Insert',
  Del: 'Delete',
};
function scriptKeys(text) {
  const presses = [];
  text = text.replace(/\n/g, '');
  for (let i = 0; i < text.length; ++i) {
    if (text.startsWith('{{', i)) {
      presses.push('{');
      ++i;
    } else if (text[i] === '{') {
      const end = text.indexOf('}', i);
      const name = text.slice(i + 1, end);
      presses.push(scriptNames[name] || (/^F([1-9]|10)$/.test(name) ? name : fail(`key {${name}}`)));
      i = end;
    } else {
      presses.push(text[i] === ' ' ? 'Space' : text[i]);
    }
  }
  return presses;
}

// The headless program's VGA picture at the last key wait of a key script.
function headlessSnapshot(name, keys) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, 'keys'), keys);
  spawnSync(path.join(build, 'appgen'), [], {
    cwd: dir,
    env: { ...process.env, VASK_DISPLAY: 'headless', VASK_KEYS: path.join(dir, 'keys'),
           VASK_SNAPSHOTS: path.join(dir, 'shots') },
  });
  const shots = fs.readdirSync(path.join(dir, 'shots')).filter((f) => f.endsWith('.png')).sort();
  if (!shots.length) fail(`no headless snapshot for ${name}`);
  return path.join(dir, 'shots', shots[shots.length - 1]);
}

// The local server: the page's folder, config.json when a submission is wanted, and the endpoint.
const submissions = [];
let config = null;
const { server, origin } = await servePage(pageDir, (req, res, url) => {
  if (req.method === 'POST' && url.pathname === '/submit') {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      submissions.push({ name: req.headers['x-application-file'], body: Buffer.concat(chunks) });
      res.writeHead(201).end();
    });
    return true;
  }
  if (url.pathname === '/config.json' && config) {
    res.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(config));
    return true;
  }
  return false;
});

const browser = await launchBrowser(build, ['--autoplay-policy=user-gesture-required']);

// A fresh page at 4:3 scale 2 (a 1440x1080 picture between the header and the status line), with a record of special keys that reached the browser.
async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1140 }, deviceScaleFactor: 1,
                                             acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('dialog', (d) => errors.push(`dialog: ${d.message()}`));
  await page.goto(`${origin}/index.html`);
  await page.evaluate(() => {
    vask.leaked = [];
    window.addEventListener('keydown', (e) => {
      const special = ['F1', 'F10', 'Tab', 'Backspace', 'ArrowUp', 'ArrowDown'].includes(e.key) ||
                      (e.ctrlKey && e.code === 'KeyS');
      if (special && !e.defaultPrevented) vask.leaked.push(e.key);
    });
  });
  return { context, page, errors };
}

async function untilWaiting(page) {
  await page.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout: deadline });
}

async function press(page, key) {
  await untilWaiting(page);
  await page.keyboard.press(key);
}

// Polls the canvas until it shows the snapshot (the cursor and blinking run on their own clock).
async function awaitPicture(page, snapshot, extra = []) {
  const compare = path.join(build, 'tests/web_shot_compare');
  const shot = path.join(work, 'canvas.png');
  let verdict = '';
  const end = Date.now() + deadline;
  while (Date.now() < end) {
    const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
    fs.writeFileSync(shot, Buffer.from(url.split(',')[1], 'base64'));
    const run = spawnSync(compare, [snapshot, shot, '4:3', '2', ...extra], { encoding: 'utf8' });
    if (run.status === 0) return;
    verdict = run.stdout + run.stderr;
    await page.waitForTimeout(50);  // between polls only
  }
  fs.copyFileSync(shot, path.join(os.tmpdir(), 'vask-web-last-canvas.png'));
  fail(`the canvas never showed ${snapshot}: ${verdict}`);
}

async function peakLevel(page) {
  return page.evaluate(() => {
    const samples = new Float32Array(vask.audio.analyser.fftSize);
    vask.audio.analyser.getFloatTimeDomainData(samples);
    return samples.reduce((m, s) => Math.max(m, Math.abs(s)), 0);
  });
}

const golden = fs.readFileSync(path.join(source, 'tests/data/e2e/full.app'));
const fullScript = fs.readFileSync(path.join(source, 'tests/data/e2e/full.keys'), 'utf8').replace(/\n/g, '');
const menuAt = fullScript.indexOf('Thanks.{F1}{F10}') + 'Thanks.{F1}{F10}'.length;
const generalShot = headlessSnapshot('general', '');
const menuShot = headlessSnapshot('menu', fullScript.slice(0, menuAt));
const pastedShot = headlessSnapshot('pasted', 'Nyx Ray');

let failed = false;
try {
  // 1. Sound Blaster, the whole interview, the file.
  config = { submissionUrl: `${origin}/submit` };
  {
    const { context, page, errors } = await openPage();
    await press(page, '1');
    await page.waitForFunction(() => vask.audio && vask.audio.node, null, { timeout: deadline });
    await page.waitForFunction(() => {
      const samples = new Float32Array(vask.audio.analyser.fftSize);
      vask.audio.analyser.getFloatTimeDomainData(samples);
      return samples.some((s) => Math.abs(s) > 0.01);
    }, null, { timeout: deadline });
    await untilWaiting(page);
    await awaitPicture(page, generalShot);

    const presses = scriptKeys(fullScript);
    const menuPress = scriptKeys(fullScript.slice(0, menuAt)).length;
    const firstF10 = presses.indexOf('F10');
    presses[firstF10] = 'Control+s';
    const url = page.url();
    for (let i = 0; i < presses.length; ++i) {
      if (i === menuPress) await untilWaiting(page).then(() => awaitPicture(page, menuShot, ['--recolour']));
      if (i === presses.length - 1) {
        // The last key ends the closing picture; the file is offered and sent.
        const download = page.waitForEvent('download', { timeout: deadline });
        await press(page, presses[i]);
        const file = await download;
        if (file.suggestedFilename() !== 'NyxRay.APP') fail(`download named ${file.suggestedFilename()}`);
        const saved = path.join(work, 'download.app');
        await file.saveAs(saved);
        if (!fs.readFileSync(saved).equals(golden)) fail('the downloaded file differs from the golden full.app');
      } else {
        await press(page, presses[i]);
      }
    }
    await page.waitForFunction(() => /received/.test(document.getElementById('status').textContent), null,
                               { timeout: deadline });
    if (submissions.length !== 1 || submissions[0].name !== 'NyxRay.APP' || !submissions[0].body.equals(golden)) {
      fail(`the POST did not carry the file: ${JSON.stringify(submissions.map((s) => [s.name, s.body.length]))}`);
    }
    const leaked = await page.evaluate(() => vask.leaked);
    if (leaked.length) fail(`keys reached the browser: ${leaked.join(' ')}`);
    if (page.url() !== url || context.pages().length !== 1) fail('the page was left');
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  }

  // 2. No music: silence, and paste types into the first field.
  config = null;
  {
    const { context, page, errors } = await openPage();
    await press(page, '4');
    await untilWaiting(page);
    await awaitPicture(page, generalShot);
    if (await page.evaluate(() => vask.audio.node !== null)) fail('device 4 started the music');
    if ((await peakLevel(page)) !== 0) fail('device 4 is not silent');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', 'Nyx Ray');
      document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
    });
    await awaitPicture(page, pastedShot);
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  }
  console.log('the page ran the interview, gave the file and the POST; music for 1, silence for 4');
} catch (error) {
  console.error(error.message);
  failed = true;
} finally {
  await browser.close();
  server.close();
  if (!failed) fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
