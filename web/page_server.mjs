// SPDX-License-Identifier: GPL-2.0-or-later
// The page served from its build folder on a local port, and headless Chromium driven by
// playwright-core: shared by the browser test, the page's figures and its screenshot.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export const browserPath = '/usr/bin/chromium-headless-shell';
export const playwrightPath = (build) => path.join(path.resolve(build), 'npm/node_modules/playwright-core/index.mjs');

// A test of the page ends as skipped (77) when the browser, the built page or playwright is missing.
export function skipUnlessPageAndBrowser(build) {
  for (const needed of [browserPath, path.join(path.resolve(build), 'web', 'vaskapp.wasm'), playwrightPath(build)]) {
    if (!fs.existsSync(needed)) {
      console.log(`skipped: ${needed} is missing`);
      process.exit(77);
    }
  }
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/json', '.svg': 'image/svg+xml', '.txt': 'text/plain; charset=utf-8' };

// Serves pageDir on 127.0.0.1 at a free port; `handle(req, res, url)` may answer a request first
// (returning true). Resolves to { server, origin }.
export async function servePage(pageDir, handle = () => false) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    if (handle(req, res, url)) return;
    const file = path.join(pageDir, url.pathname === '/' ? 'index.html' : path.normalize(url.pathname));
    if (!file.startsWith(pageDir) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

// Chromium without the background traffic a closed network refuses.
export async function launchBrowser(build, extraArgs = []) {
  const { chromium } = await import(playwrightPath(build));
  return chromium.launch({
    executablePath: browserPath,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
           '--no-first-run', ...extraArgs],
  });
}
