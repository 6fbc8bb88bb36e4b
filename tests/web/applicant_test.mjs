// SPDX-License-Identifier: GPL-2.0-or-later
// The page as applicants meet it, in a real browser (Debian's chromium-headless-shell through
// playwright-core) with real key presses, taps and a real clipboard:
//   keys      only the program's keys are kept from the browser; Ctrl-V pastes (letters with accents
//             as their plain letters), a 1.5-million-character paste is cut to the type-ahead
//   windows   small windows show the whole picture; a phone, upright and on its side, gets the
//             program's keys beside the picture and a picture as wide as it can be
//             and a tap anywhere on the picture keeps the text box focused
//   sizes     the picture grows with the window and zoom in whole device pixels; the end panel never
//             covers it
//   phone     the whole interview typed with the touch keys and the on-screen keyboard's text: digits
//             for the device menu, what to do on the status line, F1 on the row shows the help
//   compose   a composing keyboard's words typed once each
//   leaving   the browser asks before an interview under way is left; a file that cannot be written
//             keeps the screen blinking and the status line says so
//   end       the file, its download and the submission's result beside the picture; a refused or
//             failed submission says where to send the file, a retry sends it; a server that never
//             answers times out into the same panel; broken settings are said, not kept silent; Tab
//             reaches the panel's links
//   lost      handles browsers would rename download, show and send under one safe name; a long
//             paste flows on into the essay's next lines with its typographic punctuation as ASCII
//   reader    the screen's text, the title and the question for screen readers (an essay line's
//             question and number, the menu's bar and the positions applied for, key caps by name);
//             focus in the text box at load; the links by keyboard
//             and by tap; a line for a browser without JavaScript; the favicon, no console error
//   idle      at a key wait only the changed cells go to the canvas; no music engine and a suspended
//             audio context with "None" and after the end
// Exit status 77 when the browser or the page is missing.
//   node applicant_test.mjs <build dir> <source dir>
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, servePage, skipUnlessPageAndBrowser } from '../../web/page_server.mjs';

const [build, source] = process.argv.slice(2).map((p) => path.resolve(p));
const pageDir = path.join(build, 'web');
skipUnlessPageAndBrowser(build);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vask-applicant-'));
const deadline = 60000;
const fail = (message) => { throw new Error(message); };

// The group's endpoints: /submit answers with the statuses queued in `answers` (then 201).
const submissions = [];
const answers = [];
let config = {};
const { server, origin } = await servePage(pageDir, (req, res, url) => {
  if (req.method === 'POST' && url.pathname === '/submit') {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
      const answer = answers.length ? answers.shift() : 201;
      if (answer < 300) submissions.push({ name: req.headers['x-application-file'], body: Buffer.concat(chunks) });
      res.writeHead(answer).end();
    });
    return true;
  }
  if (req.method === 'POST' && url.pathname === '/never') {
    req.resume();  // a server that takes the file and never answers
    return true;
  }
  if (url.pathname === '/config.json') {
    res.writeHead(200, { 'Content-Type': 'application/json' })
      .end(typeof config === 'string' ? config : JSON.stringify(config));
    return true;
  }
  return false;
});
// Another origin that answers everything but allows no page to read it (no CORS headers).
const foreign = http.createServer((req, res) => { req.resume(); res.writeHead(200).end('ok'); });
await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
const foreignUrl = `http://127.0.0.1:${foreign.address().port}/submit`;
// A port nothing listens on.
const closed = http.createServer();
await new Promise((resolve) => closed.listen(0, '127.0.0.1', resolve));
const closedUrl = `http://127.0.0.1:${closed.address().port}/submit`;
await new Promise((resolve) => closed.close(resolve));

const browser = await launchBrowser(build);

async function openPage(options = {}) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 }, acceptDownloads: true, ...options });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(`console: ${m.text()}`); });
  await page.goto(`${origin}/index.html`);
  if (options.javaScriptEnabled !== false) {
    await page.waitForFunction(() => window.vask && vask.firstFrameMs !== null, null, { timeout: deadline });
  }
  return { context, page, errors };
}

const untilWaiting = (page) =>
  page.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout: deadline });
const screenText = (page) => page.evaluate(() => vask.screenText());
async function untilScreenHas(page, pattern) {
  await page.waitForFunction((source) => new RegExp(source).test(vask.screenText()), pattern.source,
                             { timeout: deadline }).catch(async () => fail(`the screen never showed ${pattern}:\n${await screenText(page)}`));
}

// Key scripts ({Name} keys, plain text) as key presses, each when the program waits for a key.
const keyNames = { Enter: 'Enter', Esc: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', F1: 'F1', F10: 'F10' };
function scriptSteps(text) {
  const steps = [];
  for (const part of text.replace(/\n/g, '').split(/(\{[A-Za-z0-9]+\})/)) {
    if (!part) continue;
    const name = part.match(/^\{(.+)\}$/);
    steps.push(name ? { key: keyNames[name[1]] || fail(`key ${part}`) } : { text: part });
  }
  return steps;
}
async function typeScript(page, text) {
  for (const step of scriptSteps(text)) {
    if (step.key) {
      await untilWaiting(page);
      await page.keyboard.press(step.key);
    } else {
      for (const c of step.text) {
        await untilWaiting(page);
        await page.keyboard.press(c === ' ' ? 'Space' : c);
      }
    }
  }
}
const quitOnly = fs.readFileSync(path.join(source, 'tests/data/e2e/quit_only.keys'), 'utf8');
const quitOnlyApp = fs.readFileSync(path.join(source, 'tests/data/e2e/quit_only.app'));

// Where an element is on the screen, in CSS pixels.
const box = (page, selector) => page.evaluate((s) => {
  const r = document.querySelector(s).getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
}, selector);
const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.top >= outer.top - 0.5 &&
                                 inner.right <= outer.right + 0.5 && inner.bottom <= outer.bottom + 0.5;

// A check of the layout, repeated at animation frames until it holds (the picture follows a change
// of its space at the next frame).
async function eventually(page, check) {
  const end = Date.now() + deadline;
  for (;;) {
    try {
      return await check();
    } catch (error) {
      if (Date.now() > end) throw error;
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    }
  }
}

const scenarios = {
  async keys() {
    const { context, page, errors } = await openPage();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    // Keys the browser keeps: seen after the page's handler, then stopped so the test page stays.
    await page.evaluate(() => {
      vask.browserKeys = [];
      window.addEventListener('keydown', (e) => {
        if (!vask.browserKeys) return;
        vask.browserKeys.push({ key: e.key, kept: e.defaultPrevented });
        e.preventDefault();
      });
    });
    const prompt = await page.textContent('#status');
    if (!/1, 2, 3 or 4.*sound device/.test(prompt)) fail(`the first screen's status line says "${prompt}"`);
    await page.keyboard.press('4');
    await untilWaiting(page);
    await untilScreenHas(page, /general information/);
    if ((await page.textContent('#status')) !== '') fail('the device prompt stays after the choice');
    await page.evaluate(() => { vask.browserKeys = []; });
    const browserKeys = ['Control+v', 'Control+r', 'F5', 'F11', 'F12', 'Control+l', 'Alt+ArrowLeft', 'Control+Equal',
                         'Shift+Tab'];
    for (const key of browserKeys) await page.keyboard.press(key);
    const kept = await page.evaluate(() => vask.browserKeys.filter((k) => k.kept).map((k) => k.key));
    if (kept.length) fail(`the page kept browser keys from the browser: ${kept.join(' ')}`);
    // The program's own keys are kept (the handle field takes the letters).
    await page.evaluate(() => { vask.browserKeys = []; });
    for (const key of ['a', 'Backspace', 'Home', 'End', 'ArrowLeft', 'ArrowRight', 'Insert', 'Insert', 'Delete']) {
      await untilWaiting(page);
      await page.keyboard.press(key);
    }
    const leaked = await page.evaluate(() => vask.browserKeys.filter((k) => !k.kept).map((k) => k.key));
    if (leaked.length) fail(`program keys reached the browser: ${leaked.join(' ')}`);
    await page.evaluate(() => { vask.browserKeys = null; });

    // A real paste: Ctrl-V with text on the clipboard; letters with accents come as plain letters.
    await page.evaluate(() => navigator.clipboard.writeText('Zoë Ørsted'));
    await untilWaiting(page);
    await page.keyboard.press('Control+V');
    await untilScreenHas(page, /handle \(Zoe Orsted/);
    // Typed letters with accents too (a French layout's key 2, through the browser's input).
    await untilWaiting(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'é', code: 'Digit2', text: 'é' });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'é', code: 'Digit2' });
    await untilScreenHas(page, /handle \(Zoe Orstede/);

    // A paste of 1.5 million characters: cut to the type-ahead, the page goes on.
    await untilWaiting(page);
    await page.evaluate(() => {
      // What the paste left waiting, before the program can take any of it.
      window.addEventListener('paste', () => { vask.afterPaste = vask.pending(); });
      return navigator.clipboard.writeText('x'.repeat(1500000));
    });
    await page.keyboard.press('Control+V');
    await page.waitForFunction(() => vask.afterPaste !== undefined, null, { timeout: deadline });
    const pending = await page.evaluate(() => vask.afterPaste);
    if (pending < 16000 || pending > 16384) fail(`a long paste left ${pending} keys waiting`);
    const frames = await page.evaluate(() => vask.frames);
    await page.waitForFunction((f) => vask.frames > f, frames, { timeout: deadline });
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  },

  async windows() {
    // Small windows: the whole picture inside the window, as large as the space between the lines.
    for (const [width, height] of [[320, 240], [640, 480], [719, 539]]) {
      const { context, page } = await openPage({ viewport: { width, height } });
      await untilScreenHas(page, /SoundBlaster/);
      await eventually(page, async () => {
        const canvas = await box(page, '#screen'), stage = await box(page, '#stage');
        if (!inside(canvas, { left: 0, top: 0, right: width, bottom: height }) || !inside(canvas, stage)) {
          fail(`at ${width}x${height} the picture ${JSON.stringify(canvas)} is not all in ${JSON.stringify(stage)}`);
        }
        if (canvas.width < stage.width - 2 && canvas.height < stage.height - 2) {
          fail(`at ${width}x${height} the picture ${JSON.stringify(canvas)} does not fill ${JSON.stringify(stage)}`);
        }
      });
      await context.close();
    }
    // A phone upright and on its side: the keys beside the picture, the picture as wide as it fits.
    for (const [width, height] of [[390, 844], [844, 390]]) {
      const { context, page } = await openPage({ viewport: { width, height }, deviceScaleFactor: 3, isMobile: true,
                                                  hasTouch: true });
      await eventually(page, async () => {
        const canvas = await box(page, '#screen'), pad = await box(page, '#pad');
        const screen = { left: 0, top: 0, right: width, bottom: height };
        if (!inside(canvas, screen) || !inside(pad, screen)) fail(`at ${width}x${height} the picture or the keys are off-screen`);
        if (canvas.right > pad.left + 0.5 && canvas.bottom > pad.top + 0.5) fail(`at ${width}x${height} the keys cover the picture`);
        if (width < height && canvas.width < width - 2) fail(`upright the picture is ${canvas.width} of ${width} wide`);
        if (width > height && canvas.height < (height - 60) * 0.9) fail(`on its side the picture is ${canvas.height} of ${height} tall`);
      });
      const labels = await page.$$eval('#pad button', (b) => b.map((e) => e.textContent));
      for (const label of ['F10 save', 'Esc', 'Enter', 'F1 help']) {
        if (!labels.includes(label)) fail(`no touch key ${label}: ${labels}`);
      }
      await context.close();
    }
    // A tap anywhere on the picture (touch events, as a finger sends them) leaves the text box
    // focused, which keeps a phone's keyboard up.
    for (const [width, height] of [[390, 844], [768, 1024]]) {
      const { context, page } = await openPage({ viewport: { width, height }, deviceScaleFactor: 2, isMobile: true,
                                                  hasTouch: true });
      const picture = await box(page, '#screen');
      for (const [fx, fy] of [[0.5, 0.5], [0.05, 0.05], [0.95, 0.9]]) {
        await page.touchscreen.tap(picture.left + picture.width * fx, picture.top + picture.height * fy);
        const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
        if (focused !== 'typing') fail(`at ${width}x${height} a tap at ${fx},${fy} of the picture left the focus on ${focused}`);
      }
      await context.close();
    }
  },

  async sizes() {
    // The picture grows with the window and with zoom (a 1920x1080 window at 200% is 960x540 CSS
    // pixels of 2 device pixels), in whole device pixels; at the end the panel never covers it.
    const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    for (const [width, height, scale] of [[1920, 1080, 1], [960, 540, 2], [800, 600, 1], [320, 240, 1]]) {
      const { context, page } = await openPage({ viewport: { width, height }, deviceScaleFactor: scale });
      await eventually(page, async () => {
        const picture = await box(page, '#screen'), stage = await box(page, '#stage');
        if (!inside(picture, stage)) fail(`at ${width}x${height}@${scale} the picture ${JSON.stringify(picture)} leaves ${JSON.stringify(stage)}`);
        if (picture.height < stage.height * 0.9 && picture.width < stage.width * 0.9) {
          fail(`at ${width}x${height}@${scale} the picture ${JSON.stringify(picture)} does not grow into ${JSON.stringify(stage)}`);
        }
        for (const side of [picture.width, picture.height]) {
          if (Math.abs(side * scale - Math.round(side * scale)) > 0.01) fail(`at ${width}x${height}@${scale} the picture is ${side * scale} device pixels`);
        }
      });
      await page.keyboard.press('4');
      const download = page.waitForEvent('download', { timeout: deadline });
      download.catch(() => {});
      await typeScript(page, quitOnly);
      await download;
      await eventually(page, async () => {
        const picture = await box(page, '#screen'), result = await box(page, '#result');
        if (overlap(picture, result)) fail(`at ${width}x${height}@${scale} the end panel ${JSON.stringify(result)} covers the picture ${JSON.stringify(picture)}`);
        if (picture.width < width / 3 && picture.height < height / 3) fail(`at ${width}x${height}@${scale} the end panel leaves the picture ${JSON.stringify(picture)}`);
        if (!inside(picture, { left: 0, top: 0, right: width, bottom: height })) fail(`at ${width}x${height}@${scale} the picture leaves the window at the end`);
      });
      await context.close();
    }
  },

  async phone() {
    // The whole interview on a phone: the touch keys and the on-screen keyboard's text.
    config = { submissionUrl: `${origin}/submit` };
    const { context, page, errors } = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                                       isMobile: true, hasTouch: true });
    // The device menu asks for a tap on a digit; then the status line says how to go on.
    if (!/^Tap 1, 2, 3 or 4/.test(await page.textContent('#status'))) fail(`the first status line is "${await page.textContent('#status')}"`);
    await page.tap('#pad button[data-key="1"]');
    await untilWaiting(page);
    if (!/Tap the picture to type/.test(await page.textContent('#status'))) fail(`after the menu the status line is "${await page.textContent('#status')}"`);
    if (await page.isVisible('#pad button[data-key="1"]')) fail('the digits stay after the device menu');
    const picture = await box(page, '#screen');
    await page.touchscreen.tap(picture.left + picture.width / 2, picture.top + picture.height / 2);
    const script = fs.readFileSync(path.join(source, 'tests/data/e2e/full.keys'), 'utf8');
    const download = page.waitForEvent('download', { timeout: deadline * 4 });
    download.catch(() => {});  // awaited below unless a step fails first
    for (const step of scriptSteps(script)) {
      await untilWaiting(page);
      if (step.key === 'F1') {
        // F1 on the row opens the page's help, and closes it; the program's F1 changes nothing.
        await page.tap('#help-key');
        if (!(await page.isVisible('#help'))) fail('F1 on the row shows no help');
        await page.tap('#help-key');
        if (await page.isVisible('#help')) fail('F1 on the row does not close the help');
      } else if (step.key) {
        await page.tap(`#pad button[data-key="${step.key}"]`);
      } else {
        await page.keyboard.insertText(step.text);
      }
      const focused = await page.evaluate(() => document.activeElement.id || document.activeElement.tagName);
      if (focused !== 'typing') fail(`after ${JSON.stringify(step)} the focus is on ${focused}`);
    }
    const file = await download;
    const saved = path.join(work, 'phone.app');
    await file.saveAs(saved);
    if (!fs.readFileSync(saved).equals(fs.readFileSync(path.join(source, 'tests/data/e2e/full.app')))) {
      fail('the file typed on the phone differs from full.app');
    }
    await page.waitForFunction(() => /received/.test(document.getElementById('result').textContent), null,
                               { timeout: deadline });
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  },

  async compose() {
    // A phone's composing keyboard, as Android's sends a word: the composition grows letter by
    // letter, then the word is committed; each word must be typed once.
    const { context, page, errors } = await openPage({ viewport: { width: 390, height: 844 }, isMobile: true,
                                                       hasTouch: true });
    await page.tap('#pad button[data-key="4"]');
    await untilWaiting(page);
    const picture = await box(page, '#screen');
    await page.touchscreen.tap(picture.left + picture.width / 2, picture.top + picture.height / 2);
    const cdp = await context.newCDPSession(page);
    const composeWord = async (word) => {
      for (let i = 1; i <= word.length; ++i) {
        const text = word.slice(0, i);
        await cdp.send('Input.imeSetComposition', { text, selectionStart: i, selectionEnd: i });
      }
      await cdp.send('Input.insertText', { text: word });
    };
    await composeWord('Quill');
    await untilWaiting(page);
    await page.tap('#pad button[data-key="Enter"]');
    await untilWaiting(page);
    await composeWord('Jo');
    await cdp.send('Input.insertText', { text: ' ' });
    await composeWord('Marsh');
    await untilWaiting(page);
    await page.waitForFunction(() => vask.pending() === 0, null, { timeout: deadline });
    const text = await screenText(page);
    if (!/handle \(Quill[·\s]*\)/.test(text) || !/\(Jo Marsh[·\s]*\)/.test(text)) fail(`after composing, the screen shows:\n${text}`);
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  },

  async leaving() {
    // Leaving during the interview asks first.
    {
      const { context, page } = await openPage();
      const dialog = page.waitForEvent('dialog', { timeout: deadline });
      await page.keyboard.press('4');
      await untilWaiting(page);
      await page.keyboard.press('N');
      await untilWaiting(page);
      await page.close({ runBeforeUnload: true });
      const asked = await dialog;
      const dialogs = [asked.type()];
      await asked.dismiss();
      if (!dialogs.includes('beforeunload')) fail(`leaving an interview asked nothing (${dialogs})`);
      await context.close();
    }
  },

  async end() {
    // A refused submission first, then one that fails and is sent again: the contact, the retry.
    const cases = [
      { url: foreignUrl, expect: /refused.*CORS/, notExpect: /could not be reached/ },
      { url: closedUrl, expect: /could not be reached/ },
      { url: `${origin}/submit`, answers: [500], expect: /answered 500/, retry: true },
      { url: `${origin}/never`, timeout: 1, expect: /did not answer within 1 seconds/ },
    ];
    for (const c of cases) {
      config = { submissionUrl: c.url, contact: 'apply@vask.example', submissionTimeoutSeconds: c.timeout };
      answers.splice(0, answers.length, ...(c.answers || []));
      const { context, page } = await openPage();
      await page.keyboard.press('4');
      const download = page.waitForEvent('download', { timeout: deadline });
      download.catch(() => {});  // awaited below unless a step fails first
      await typeScript(page, quitOnly);
      await download;
      await page.waitForFunction(() => /failed/.test(document.getElementById('result').textContent), null,
                                 { timeout: deadline });
      const text = await page.textContent('#result');
      if (!c.expect.test(text) || (c.notExpect && c.notExpect.test(text))) fail(`after sending to ${c.url}: "${text}"`);
      if (!/Quinn\.APP/.test(text) || !/apply@vask\.example/.test(text)) fail(`the end names no file or contact: "${text}"`);
      await eventually(page, async () => {
        const picture = await box(page, '#screen'), result = await box(page, '#result');
        if (!inside(result, { left: 0, top: 0, right: 1000, bottom: 800 }) || result.width < 200 ||
            (picture.right > result.left && picture.bottom > result.top)) {
          fail(`the result ${JSON.stringify(result)} is not beside the picture ${JSON.stringify(picture)}`);
        }
      });
      if (!(await page.isVisible('#download'))) fail('no download button at the end');
      // The panel's links by keyboard: Tab reaches them once the program has ended.
      const reached = new Set();
      for (let i = 0; i < 8; ++i) {
        await page.keyboard.press('Tab');
        reached.add(await page.evaluate(() => document.activeElement.id));
      }
      if (!reached.has('download') || (c.retry && !reached.has('retry'))) fail(`Tab at the end reaches only ${[...reached]}`);
      if (c.retry) {
        await page.click('#retry');
        await page.waitForFunction(() => /received/.test(document.getElementById('result').textContent), null,
                                   { timeout: deadline });
        const sent = submissions.pop();
        if (!sent || sent.name !== 'Quinn.APP' || !sent.body.equals(quitOnlyApp)) fail('the retry did not send the file');
      }
      await context.close();
    }
    config = {};
    // Settings that cannot be read: an error in the console, a line for the visitor at once and at
    // the end, with the contact where it can still be found.
    for (const [raw, expect] of [['{ "submissionUrl": "/submit", "contact": "apply@vask.example", }',
                                  /settings are broken; save your file and send it to apply@vask\.example\./],
                                 ['[1, 2', /settings are broken; save your file\.$/]]) {
      config = raw;
      const { context, page, errors } = await openPage();
      await page.waitForFunction(() => !document.getElementById('notice').hidden, null, { timeout: deadline });
      const notice = await page.textContent('#notice');
      if (!expect.test(notice)) fail(`with config.json "${raw}" the notice says "${notice}"`);
      if (!errors.some((e) => /console: config\.json/.test(e))) fail(`with config.json "${raw}" the console says nothing`);
      await page.keyboard.press('4');
      const download = page.waitForEvent('download', { timeout: deadline });
      download.catch(() => {});
      await typeScript(page, quitOnly);
      await download;
      const sending = await page.textContent('#result .sending');
      if (!expect.test(sending)) fail(`with config.json "${raw}" the end says "${sending}"`);
      await context.close();
    }
    config = {};
  },

  async lost() {
    // Handles that browsers would not save under as they are: the download, the panel and the
    // group's copy all carry the same safe name, and the bytes are the program's.
    config = { submissionUrl: `${origin}/submit` };
    for (const handle of ['AC/DC', 'x:y', 'a\\b', '..']) {
      const { context, page } = await openPage();
      await page.keyboard.press('4');
      const download = page.waitForEvent('download', { timeout: deadline });
      download.catch(() => {});  // awaited below unless a step fails first
      await typeScript(page, `${handle}{F10}{F10}{Up}{Enter}{Enter}`);
      const file = await download;
      await page.waitForFunction(() => /received/.test(document.getElementById('result').textContent), null,
                                 { timeout: deadline });
      const shown = await page.textContent('#result .file');
      const sent = submissions.pop();
      if (file.suggestedFilename() !== shown || !sent || sent.name !== shown) {
        fail(`handle ${handle}: downloaded as "${file.suggestedFilename()}", shown as "${shown}", sent as "${sent && sent.name}"`);
      }
      const saved = path.join(work, 'lost.app');
      await file.saveAs(saved);
      if (!fs.readFileSync(saved).equals(sent.body) || !fs.readFileSync(saved).includes(`Application for ${handle}`)) {
        fail(`handle ${handle}: the file is not the application`);
      }
      await context.close();
    }
    config = {};
    // A paragraph pasted into the essay's first line flows on into its next lines, word by word;
    // typographic punctuation arrives as its plain signs.
    const { context, page, errors } = await openPage();
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin });
    await page.keyboard.press('4');
    await typeScript(page, 'Nyx{F10}');
    await untilScreenHas(page, /essay/i);
    await untilWaiting(page);
    const paragraph = 'I’ve drawn ANSI for years – mostly logos and a few full-screen pieces… I’d like to ' +
                      'join because your art packs taught me shading, and I want to learn music trackers too.';
    await page.evaluate((text) => navigator.clipboard.writeText(text), paragraph);
    await page.keyboard.press('Control+V');
    await untilWaiting(page);
    const download = page.waitForEvent('download', { timeout: deadline });
    download.catch(() => {});
    await typeScript(page, '{F10}{Up}{Enter}{Enter}');
    const saved = path.join(work, 'essay.app');
    await (await download).saveAs(saved);
    const lines = fs.readFileSync(saved, 'latin1').split('\r\n');
    const essay = lines.slice(lines.findIndex((l) => /Essay/.test(l)) + 3).filter((l) => l.startsWith('> ')).slice(0, 7);
    const joined = essay.map((l) => l.slice(2)).filter((l) => l !== 'omitted question').join(' ');
    const plainText = paragraph.replace(/’/g, "'").replace(/–/g, '-').replace(/…/g, '...');
    if (joined !== plainText) fail(`the essay's lines hold:\n${essay.join('\n')}`);
    if (errors.length) fail(`page errors: ${errors.join('; ')}`);
    await context.close();
  },

  async reader() {
    const { context, page, errors } = await openPage();
    // The labelled text box has the focus from the start.
    const first = await page.evaluate(() => document.activeElement.id);
    if (first !== 'typing') fail(`at load the focus is on "${first}"`);
    // The links by keyboard before the program has a key: Shift-Tab reaches them, Enter follows.
    let focused = '';
    for (let i = 0; i < 6 && focused !== 'licence-link'; ++i) {
      await page.keyboard.press('Shift+Tab');
      focused = await page.evaluate(() => document.activeElement.id);
    }
    if (focused !== 'licence-link') fail('Shift-Tab never reached the licence link');
    if (!(await page.isVisible('#source-link'))) fail('the source link is hidden');
    await Promise.all([page.waitForURL(/LICENSE\.txt$/, { timeout: deadline }), page.keyboard.press('Enter')]);
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => vask.firstFrameMs !== null, null, { timeout: deadline });
    // The screen as text: the device menu, then the page's title and the question with its answer.
    const region = await page.$eval('#reader', (e) => e.getAttribute('aria-live'));
    if (region !== 'polite') fail('no live region');
    await page.waitForFunction(() => /SoundBlaster/.test(document.getElementById('page-text').textContent), null,
                               { timeout: deadline });
    await page.keyboard.press('4');
    await untilWaiting(page);
    await page.keyboard.type('Nyx');
    await page.waitForFunction(() => /general information.*handle: Nyx/.test(document.getElementById('reader').textContent),
                               null, { timeout: deadline })
      .catch(async () => fail(`the live region says "${await page.textContent('#reader')}"`));
    const tree = await page.locator('body').ariaSnapshot();
    if (!/handle: Nyx/.test(tree) || !/general information/.test(tree)) fail(`the accessibility tree lacks the question:\n${tree}`);
    // Key caps by their names; an essay line by its question and number; the position menu by the
    // entry under the bar and the positions applied for.
    const says = async (pattern, where = '#reader') => {
      await page.waitForFunction(([source, selector]) => new RegExp(source).test(document.querySelector(selector).textContent),
                                 [pattern.source, where], { timeout: deadline })
        .catch(async () => fail(`${where} never said ${pattern}: "${await page.textContent(where)}"`));
    };
    await says(/F10 to save answers Esc to abort answers/, '#page-text');
    await untilWaiting(page);
    await page.keyboard.press('F10');
    await says(/essay\. essay, line 1 of 7: empty/);
    await untilWaiting(page);
    await page.keyboard.press('Enter');
    await untilWaiting(page);
    await page.keyboard.type('Hi');
    await says(/essay, line 2 of 7: Hi/);
    await untilWaiting(page);
    await page.keyboard.press('F10');
    await says(/Menu: ARTIST, 1 of 8\. None applied for yet\./);
    await untilWaiting(page);
    await page.keyboard.press('ArrowDown');
    await untilWaiting(page);
    await page.keyboard.press('Enter');
    await says(/musician application\. what do you usually compose \(MOD,S3M,MTM,etc\)\?: empty/);
    await untilWaiting(page);
    await page.keyboard.press('Enter');
    await says(/explain the style of music you compose in \(2 lines\), line 1 of 2: empty/);
    await untilWaiting(page);
    await page.keyboard.press('F10');
    await says(/Menu: MUSICIAN, applied for, 2 of 8\. Applied for: MUSICIAN\./);
    const menuTree = await page.locator('body').ariaSnapshot();
    if (!/Menu: MUSICIAN, applied for/.test(menuTree)) fail(`the accessibility tree lacks the menu's bar:\n${menuTree}`);
    // The favicon is there; no console error on the way.
    const icon = await page.$eval('link[rel="icon"]', (l) => fetch(l.href).then((r) => r.ok));
    if (!icon) fail('no favicon');
    if (errors.length) fail(`console or page errors: ${errors.join('; ')}`);
    await context.close();
    // A tap follows a link on a phone.
    {
      const phone = await openPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
      await Promise.all([phone.page.waitForURL(/source\.tar\.gz$|LICENSE\.txt$/, { timeout: deadline }).catch(() => {}),
                         phone.page.tap('#licence-link')]);
      if (!/LICENSE\.txt$/.test(phone.page.url())) fail(`a tap on the licence link went to ${phone.page.url()}`);
      await phone.context.close();
    }
    // Without JavaScript: a line that says so, not "Loading" forever.
    const off = await openPage({ javaScriptEnabled: false });
    const body = await off.page.textContent('body');
    if (!/allow JavaScript/.test(body) || /Loading/.test(body)) fail(`without JavaScript the page says "${body.trim()}"`);
    await off.context.close();
  },

  async idle() {
    // At a key wait the cursor blinks: each change puts a cell's worth on the canvas, not the picture.
    const { context, page } = await openPage({ viewport: { width: 1440, height: 1140 } });
    await page.keyboard.press('4');
    await untilWaiting(page);
    await untilScreenHas(page, /general information/);
    await page.evaluate(() => { vask.drawn = []; });
    await page.waitForFunction(() => vask.drawn.length >= 4, null, { timeout: deadline });
    const drawn = await page.evaluate(() => vask.drawn);
    const whole = 1440 * 1080;
    if (drawn.some((pixels) => pixels > whole / 100)) fail(`blinks redraw ${drawn.join(', ')} of ${whole} pixels`);
    await context.close();
    // Sound costs nothing when there is none: with "None" the music engine and the module are never
    // fetched and the audio context stays suspended, beeps aside; with music it runs until the end.
    for (const device of ['4', '1']) {
      const opened = await openPage();
      const fetched = [];
      opened.page.on('request', (r) => fetched.push(new URL(r.url()).pathname));
      await opened.page.keyboard.press(device);
      await untilWaiting(opened.page);
      const engine = fetched.filter((p) => /libopenmpt|music\.mod/.test(p));
      const state = await opened.page.evaluate(() => vask.audio.context.state);
      if (device === '4' && (engine.length || state !== 'suspended')) fail(`with None: ${engine} fetched, audio ${state}`);
      if (device === '1') {
        await opened.page.waitForFunction(() => vask.audio.node && vask.audio.context.state === 'running', null, { timeout: deadline });
      }
      const download = opened.page.waitForEvent('download', { timeout: deadline });
      download.catch(() => {});
      await typeScript(opened.page, quitOnly);
      await download;
      await opened.page.waitForFunction(() => vask.ended && vask.audio.context.state === 'suspended', null, { timeout: deadline })
        .catch(async () => fail(`after the end with device ${device} the audio is ${await opened.page.evaluate(() => vask.audio.context.state)}`));
      await opened.context.close();
    }
  },
};

const only = process.env.VASK_SCENARIOS ? process.env.VASK_SCENARIOS.split(',') : Object.keys(scenarios);
let failed = false;
try {
  for (const name of only) {
    try {
      await scenarios[name]();
      console.log(`${name}: ok`);
    } catch (error) {
      console.error(`${name}: ${error.message}`);
      failed = true;
    }
  }
} finally {
  await browser.close();
  server.close();
  foreign.close();
  if (!failed) fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
