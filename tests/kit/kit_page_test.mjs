// SPDX-License-Identifier: GPL-2.0-or-later
// The example kit's page in a real browser (Debian's chromium-headless-shell): vaskkit builds the
// page from the released one with the kit as data, in the group's name (title, icon, header line,
// device line) and with the group's own config.json keys kept; the whole interview typed as keyboard events shows
// the kit's menu as the headless package shows it and gives the download of the golden file; the
// page's config.json is the kit's submission address; a damaged kit.bin stops the page with one line.
// Exit status 77 when the browser or the released page is missing.
//   node kit_page_test.mjs <build dir> <source dir>
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, servePage, skipUnlessPageAndBrowser } from '../../web/page_server.mjs';

const [build, source] = process.argv.slice(2).map((p) => path.resolve(p));
skipUnlessPageAndBrowser(build);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vask-kit-page-'));
const deadline = 60000;
const fail = (message) => { throw new Error(message); };
const data = path.join(source, 'tests/data/kit');

// The package and the page of the example kit, built over a page whose config.json the group edited:
// the kit's keys are the kit's, a key of the group's own stays.
const out = path.join(work, 'out');
fs.mkdirSync(path.join(out, 'web'), { recursive: true });
fs.writeFileSync(path.join(out, 'web', 'config.json'),
                 '{ "sourceUrl": "https://old.example/", "board": { "nodes": [1, 2] } }\n');
const built = spawnSync(path.join(build, 'vaskkit'), ['build', path.join(source, 'kits/example'), '--out', out,
                                                      '--parts', build], { encoding: 'utf8' });
if (built.status !== 0) fail(`vaskkit build: ${built.stderr}`);
const config = JSON.parse(fs.readFileSync(path.join(out, 'web', 'config.json'), 'utf8'));
const expected = {
  sourceUrl: 'https://lumen.example/generator-source.tar.gz', board: { nodes: [1, 2] },
  title: 'Lumen Drift Application Generator', submissionUrl: 'https://lumen.example/apply',
  contact: 'the Lumen Drift staff at staff@lumen.example', musicCredit: 'Drift by quill of Lumen Drift',
};
if (JSON.stringify(config) !== JSON.stringify(expected)) fail(`config.json: ${JSON.stringify(config)}`);
// Nothing is sent from the test.
fs.writeFileSync(path.join(out, 'web', 'config.json'), JSON.stringify({ ...config, submissionUrl: '' }));

// The keys as presses, and the menu as the package shows it headless after the essay.
const script = fs.readFileSync(path.join(data, 'example.keys'), 'utf8').replace(/\n/g, '');
const names = { Enter: 'Enter', Down: 'ArrowDown', Up: 'ArrowUp', Esc: 'Escape' };
function presses(text) {
  const list = [];
  for (let i = 0; i < text.length; ++i) {
    if (text[i] === '{') {
      const end = text.indexOf('}', i);
      const name = text.slice(i + 1, end);
      list.push(names[name] || name);
      i = end;
    } else {
      list.push(text[i] === ' ' ? 'Space' : text[i]);
    }
  }
  return list;
}
const menuAt = script.indexOf('{F10}', script.indexOf('{F10}') + 1) + '{F10}'.length;
const shots = path.join(work, 'shots');
const run = path.join(work, 'run');
fs.mkdirSync(run);
fs.writeFileSync(path.join(work, 'menu.keys'), script.slice(0, menuAt));
spawnSync('sh', ['-c', `echo 4 | "${path.join(out, 'lumen')}"`], {
  cwd: run,
  env: { ...process.env, SHELL: '/bin/sh', VASK_DISPLAY: 'headless', VASK_KEYS: path.join(work, 'menu.keys'), VASK_SNAPSHOTS: shots },
});
const pngs = fs.readdirSync(shots).filter((f) => f.endsWith('.png')).sort();
if (!pngs.length) fail('no headless snapshot of the menu');
const menuShot = path.join(shots, pngs[pngs.length - 1]);

const { server, origin } = await servePage(path.join(out, 'web'));
const browser = await launchBrowser(build, ['--autoplay-policy=user-gesture-required']);
let failed = false;
try {
  const context = await browser.newContext({ viewport: { width: 1440, height: 1140 }, deviceScaleFactor: 1,
                                             acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${origin}/index.html`);
  const untilWaiting = () => page.waitForFunction(() => vask.waiting() && vask.pending() === 0, null,
                                                  { timeout: deadline });
  await untilWaiting();
  // The page in the group's name: the tab's title, its icon (drawn from the kit's header), the header
  // line with the music's credit and the source, the device line with the kit's devices only.
  const group = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="icon"]');
    const icon = new Image();
    icon.src = link.href;
    await icon.decode();
    const svg = await (await fetch(link.href)).text();
    return { title: document.title, icon: link.getAttribute('href'), iconWidth: icon.naturalWidth,
             iconHeight: icon.naturalHeight, svg,
             header: document.getElementById('about').textContent.replace(/\s+/g, ' ').trim(),
             source: document.getElementById('source-link').href,
             status: document.getElementById('status').textContent };
  });
  if (group.title !== 'Lumen Drift Application Generator') fail(`the tab's title: ${group.title}`);
  if (group.icon !== 'favicon.svg' || !(group.iconWidth > 0)) fail(`the icon: ${group.icon}, ${group.iconWidth}`);
  if (group.svg === fs.readFileSync(path.join(source, 'web/favicon.svg'), 'utf8') || group.iconWidth !== group.iconHeight) {
    fail(`the icon is not drawn from the kit's header: ${group.svg.slice(0, 200)}`);
  }
  if (!group.header.startsWith('Lumen Drift Application Generator · ') ||
      !group.header.endsWith('· music: Drift by quill of Lumen Drift')) {
    fail(`the header line: ${group.header}`);
  }
  if (group.source !== 'https://lumen.example/generator-source.tar.gz') fail(`the source link: ${group.source}`);
  if (group.status !== 'Press 1, 2 or 4 to choose the sound device (4: none).') {
    fail(`the device line: ${group.status}`);
  }
  await page.keyboard.press('1');  // the XM plays
  await page.waitForFunction(() => vask.audio && vask.audio.node, null, { timeout: deadline });
  const keys = presses(script);
  const menuPress = presses(script.slice(0, menuAt)).length;
  for (let i = 0; i < keys.length; ++i) {
    await untilWaiting();
    if (i === menuPress) {
      const compare = path.join(build, 'tests/web_shot_compare');
      const shot = path.join(work, 'canvas.png');
      let verdict = 'never compared';
      const end = Date.now() + deadline;
      for (;;) {
        const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
        fs.writeFileSync(shot, Buffer.from(url.split(',')[1], 'base64'));
        const cmp = spawnSync(compare, [menuShot, shot, '4:3', '2', '--recolour'], { encoding: 'utf8' });
        if (cmp.status === 0) break;
        verdict = cmp.stdout + cmp.stderr;
        if (Date.now() > end) fail(`the canvas never showed the kit's menu: ${verdict}`);
        await page.waitForTimeout(50);
      }
    }
    await page.keyboard.press(keys[i]);
  }
  // A key ends the closing picture; then the file is offered.
  await untilWaiting();
  const download = page.waitForEvent('download', { timeout: deadline });
  await page.keyboard.press('Space');
  const file = await download;
  if (file.suggestedFilename() !== 'IrisVale.APP') fail(`download named ${file.suggestedFilename()}`);
  const saved = path.join(work, 'download.app');
  await file.saveAs(saved);
  if (!fs.readFileSync(saved).equals(fs.readFileSync(path.join(data, 'example.app')))) {
    fail('the downloaded file differs from the golden example.app');
  }
  if (errors.length) fail(`page errors: ${errors.join('; ')}`);
  await context.close();

  // A damaged kit.bin: the page says so in one line and the program never starts.
  const kit = fs.readFileSync(path.join(out, 'web', 'kit.bin'));
  kit[kit.length - 10] ^= 0x40;
  fs.writeFileSync(path.join(out, 'web', 'kit.bin'), kit);
  const damaged = await browser.newContext();
  const second = await damaged.newPage();
  await second.goto(`${origin}/index.html`);
  await second.waitForFunction(() => vask.refused, null, { timeout: deadline });
  const status = await second.evaluate(() => document.getElementById('status').textContent);
  if (status !== "The group's kit of this page is damaged (its checksum is wrong): build the page again with vaskkit.") {
    fail(`a damaged kit.bin: ${status}`);
  }
  if (await second.evaluate(() => vask.frames) !== 0) fail('a damaged kit.bin still drew the program');
  await damaged.close();
} catch (e) {
  console.error(e.message);
  failed = true;
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
