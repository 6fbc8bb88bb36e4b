// SPDX-License-Identifier: GPL-2.0-or-later
// A picture of the page in the real browser (headless Chromium) for the README: the menu key, then a
// key script typed as keyboard events, each when the program waits for one.
//   node scripts/web_screenshot.mjs <build dir> <key script> <output.png>
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const [build, script, output] = process.argv.slice(2);
const pageDir = path.resolve(build, 'web');
const { chromium } = await import(path.resolve(build, 'npm/node_modules/playwright-core/index.mjs'));
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = new URL(req.url, 'http://localhost').pathname.slice(1) || 'index.html';
  const file = path.join(pageDir, path.normalize(name));
  if (!file.startsWith(pageDir) || !fs.existsSync(file)) return res.writeHead(404).end();
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium-headless-shell',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
});
const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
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
