// Not a test: measures the real-time page in headless Chromium, the way the page test opens
// it, and prints its frames a second and the share of one core that the browser's
// processes (page, audio, compositor) spend on it. Optionally saves a screenshot.
// KORCHID_MEASURE_DETAIL=1 also prints the share of each kind of process and the page's
// main-thread times.
//
// node measure_page.mjs SITE_DIR SECONDS [SCREENSHOT.png]
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [siteDir, secondsText = '10', screenshot] = process.argv.slice(2);
const seconds = Number(secondsText);
if (!siteDir || !(seconds > 0)) {
  console.error('usage: node measure_page.mjs SITE_DIR SECONDS [SCREENSHOT.png]');
  process.exit(2);
}
const root = path.resolve(siteDir);
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
  const file = path.join(root, path.normalize(name));
  if (!file.startsWith(root) || !fs.existsSync(file)) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'korchid-measure-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: true, userDataDir: profile,
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});

// Processor time of the browser and every process under it, in seconds.
const ticksPerSecond = 100;
function treeCpuSeconds(rootPid) {
  const parents = new Map(), times = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(entry), Number(fields[1]));
      times.set(Number(entry), (Number(fields[11]) + Number(fields[12])) / ticksPerSecond);
    } catch { /* the process ended meanwhile */ }
  }
  let total = 0;
  const byKind = {};
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p !== rootPid) continue;
      total += time;
      const kind = (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--type=([a-z-]+)/) ?? [, 'browser'])[1] +
                   (fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').match(/--utility-sub-type=([a-z.]+)/) ?? [, ''])[1];
      byKind[kind] = (byKind[kind] ?? 0) + time;
      break;
    }
  }
  treeCpuSeconds.byKind = byKind;
  return total;
}

try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000 });
  await page.mouse.click(512, 384);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await new Promise((r) => setTimeout(r, 3000));  // the loading screen and the start-up
  const pid = browser.process().pid;
  const sample = async () => ({ cpu: treeCpuSeconds(pid),
    ...(await page.evaluate(() => ({ t: performance.now(), frames: window.korchid.frames }))) });
  const metricsBefore = await page.metrics();
  const before = await sample();
  const kindsBefore = treeCpuSeconds.byKind;
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await sample();
  const wall = (after.t - before.t) / 1000;
  if (process.env.KORCHID_MEASURE_DETAIL) {
    const metricsAfter = await page.metrics();
    for (const key of ['ScriptDuration', 'TaskDuration', 'LayoutDuration', 'RecalcStyleDuration']) {
      console.log(`  page ${key}: ${(100 * (metricsAfter[key] - metricsBefore[key]) / wall).toFixed(1)} %`);
    }
    for (const [kind, time] of Object.entries(treeCpuSeconds.byKind)) {
      console.log(`  ${kind}: ${(100 * (time - (kindsBefore[kind] ?? 0)) / wall).toFixed(1)} %`);
    }
  }
  console.log(`frames a second: ${((after.frames - before.frames) / wall).toFixed(2)}`);
  console.log(`share of one core: ${(100 * (after.cpu - before.cpu) / wall).toFixed(1)} % ` +
              `(all of Chromium's processes, over ${wall.toFixed(1)} s)`);
  if (screenshot) {
    await page.screenshot({ path: screenshot });
    console.log(`screenshot: ${screenshot}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
