// SPDX-License-Identifier: GPL-2.0-or-later
// A picture of the page in the real browser (headless Chromium) for the docs: the menu key, then a
// key script typed as keyboard events, each when the program waits for one.
//   node scripts/web_screenshot.mjs <build dir> <key script> <output.png>
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, servePage } from '../web/page_server.mjs';

const [build, script, output] = process.argv.slice(2);
const { server, origin } = await servePage(path.resolve(build, 'web'));
const browser = await launchBrowser(build);
const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
await page.goto(`${origin}/index.html`);
const waiting = () => page.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout: 60000 });
const keys = ['1', ...script.split(/(\{[A-Za-z0-9]+\})/).flatMap((part) =>
  part.startsWith('{') ? [{ Enter: 'Enter', Down: 'ArrowDown', Up: 'ArrowUp' }[part.slice(1, -1)] || part.slice(1, -1)]
                       : [...part].map((c) => (c === ' ' ? 'Space' : c)))];
for (const key of keys) {
  await waiting();
  await page.keyboard.press(key);
}
await waiting();
// Straight from the compositor: playwright's own screenshot waits for web fonts the page never asks for.
const cdp = await page.context().newCDPSession(page);
const { data } = await cdp.send('Page.captureScreenshot', { format: 'png' });
fs.writeFileSync(output, Buffer.from(data, 'base64'));
await browser.close();
server.close();
