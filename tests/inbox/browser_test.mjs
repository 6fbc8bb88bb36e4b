// SPDX-License-Identifier: GPL-2.0-or-later
// The page served by vaskinbox in a real Chromium: an applicant types a whole interview, the page
// sends the file to the inbox, which keeps it byte for byte (database and OUTDIR, as a headless run
// writes it); a reviewer logs in with the form, finds it in the list and reads it.
//   node browser_test.mjs BUILD SOURCE
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launchBrowser, skipUnlessPageAndBrowser } from '../../web/page_server.mjs';
import { typeScript, untilWaiting } from '../web/key_script.mjs';

const [build, source] = process.argv.slice(2).map((p) => path.resolve(p));
skipUnlessPageAndBrowser(build);
const deadline = 60000;
const fail = (message) => { throw new Error(message); };
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vask-inbox-page-'));
const [data, out] = ['data', 'out'].map((name) => path.join(work, name));
fs.mkdirSync(out);
const inboxProgram = path.join(build, 'vaskinbox');
const password = 'correct horse battery';
const added = spawnSync(inboxProgram, ['user', 'add', 'alice', '--data', data], { input: `${password}\n` });
if (added.status !== 0) fail(`user add: ${added.stderr}`);

const inbox = spawn(inboxProgram, ['serve', '--data', data, '--web', path.join(build, 'web'), '--out', out,
                                   '--listen', '127.0.0.1:0'], { stdio: ['ignore', 'ignore', 'pipe'] });
let log = '';
const origin = await new Promise((resolve, reject) => {
  inbox.stderr.on('data', (chunk) => {
    log += chunk;
    const found = log.match(/listening on (http:\/\/127\.0\.0\.1:\d+)\//);
    if (found) resolve(found[1]);
  });
  inbox.on('exit', () => reject(new Error(`vaskinbox ended: ${log}`)));
});

const browser = await launchBrowser(build);
try {
  const golden = fs.readFileSync(path.join(source, 'tests/data/e2e/full.app'));
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  await page.waitForFunction(() => window.vask && vask.firstFrameMs !== null, null, { timeout: deadline });
  // A file the inbox refuses: the page's own sender shows the inbox's reason.
  const refused = await page.evaluate(async () => {
    const { submitApplication } = await import('./group.js');
    return submitApplication('applications', 'X.APP', new TextEncoder().encode('<script>\r\n'));
  });
  if (refused.ok || !/answered 422.*not an application/.test(refused.why)) fail(`refused as ${JSON.stringify(refused)}`);
  await page.keyboard.press('4');
  await untilWaiting(page, deadline);
  await typeScript(page, fs.readFileSync(path.join(source, 'tests/data/e2e/full.keys'), 'utf8'), deadline);
  await page.waitForFunction(() => /received/.test(document.getElementById('result').textContent), null,
                             { timeout: deadline * 2 })
    .catch(async () => fail(`the page did not say received: "${await page.textContent('#result')}"\n${log}`));
  if (!fs.readFileSync(path.join(out, 'NyxRay.APP')).equals(golden)) fail('OUTDIR holds another file than full.app');

  // The reviewer: the login form, the list, the application as the VGA text, the original file.
  await page.goto(`${origin}/review`);
  await page.fill('input[name=user]', 'alice');
  await page.fill('input[name=password]', password);
  await page.click('button');
  await page.waitForURL(`${origin}/review`);
  const row = await page.textContent('table');
  if (!/Nyx Ray/.test(row) || !/MUSICIAN, PROGRAMMER/.test(row) || !/web/.test(row)) fail(`the list shows: ${row}`);
  await page.click('text=Nyx Ray');
  const shown = await page.textContent('pre.vga');
  if (!shown.includes(`┌${'─'.repeat(70)}---∙·.`) || !shown.includes('> I draw ANSI and write code.')) {
    fail(`the application shows as: ${shown.slice(0, 400)}`);
  }
  // The page's VGA text is drawn in the VGA font, loaded as a web font.
  const loaded = await page.evaluate(() => document.fonts.load('16px vga', '┌─').then((faces) => faces.length));
  if (loaded !== 1) fail('the VGA web font did not load');
  const file = await page.request.get(`${origin}/review/a/1/file`);
  if (!Buffer.from(await file.body()).equals(golden)) fail('the stored file differs from full.app');
  await context.close();
} finally {
  await browser.close();
  inbox.kill('SIGTERM');
  await new Promise((resolve) => inbox.on('exit', resolve));
  fs.rmSync(work, { recursive: true, force: true });
}
