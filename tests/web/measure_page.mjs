// Not a test: measures the real-time page in headless Chromium, the way the page test opens
// it, and prints its frames a second and the share of one core that the browser's
// processes (page, audio, compositor) spend on it. Then the same for a reference page that
// only puts a changing 320 x 200 picture on a canvas of the same size 70 times a second:
// what the browser spends on showing any such picture, whatever makes it. Optionally saves
// a screenshot of the page. KORCHID_MEASURE_DETAIL=1 also prints the share of each kind of
// process and the page's main-thread times; KORCHID_MEASURE_DETAIL=profile also samples the
// page's main thread with V8's profiler and prints where its time goes (wasm, JS, the
// browser's own work), the costliest functions first.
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

// The reference: the page's canvas and styles, a new picture 70 times a second (each pixel
// changes, as most of the intro's do), no program and no sound.
const kReference = `<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
#stage { width: 100vw; height: 100vh; display: flex; align-items: center; justify-content: center; }
#screen { width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, calc(100vw * 3 / 4));
          image-rendering: pixelated; image-rendering: crisp-edges; }
</style></head><body data-state="ready">
<div id="stage"><canvas id="screen" width="320" height="200"></canvas></div><script>
window.korchid = { frames: 0 };
const context = document.getElementById('screen').getContext('2d', { alpha: false });
const image = context.createImageData(320, 200), pixels = new Uint32Array(image.data.buffer);
window.addEventListener('pointerdown', () => {
  document.body.dataset.state = 'running';
  setInterval(() => {
    const shift = window.korchid.frames++;
    for (let i = 0; i < pixels.length; ++i) pixels[i] = 0xFF000000 | (i + shift) * 0x10101;
    context.putImageData(image, 0, 0);
  }, 1000 / 70);
});
</script></body></html>`;
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const name = new URL(request.url, 'http://127.0.0.1').pathname.slice(1) || 'index.html';
  if (name === 'reference.html') {
    return response.writeHead(200, { 'Content-Type': 'text/html' }).end(kReference);
  }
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
      if (kind === 'renderer' || kind.startsWith('utilityaudio')) {
        // Each thread of the page's and the audio service's processes, by the thread's name.
        for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
          try {
            const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
            const name = `${kind} ${stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))}`;
            const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
            byKind[name] = (byKind[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) / ticksPerSecond;
          } catch { /* the thread ended meanwhile */ }
        }
      }
      break;
    }
  }
  treeCpuSeconds.byKind = byKind;
  return total;
}

// The main thread's samples by where they were taken: each function's own time as a share of
// the wall time, grouped into wasm (the program), the page's JS, and the browser's own work
// (garbage collection, idle, what runs outside any script).
function printProfile(profile, wall) {
  const nodes = new Map(profile.nodes.map((node) => [node.id, node]));
  const own = new Map(), groups = {};
  for (let i = 0; i < profile.samples.length; ++i) {
    const frame = nodes.get(profile.samples[i]).callFrame;
    const seconds = (profile.timeDeltas[i + 1] ?? 0) / 1e6;
    const name = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}`;
    const group = frame.url.endsWith('.wasm') || frame.url.startsWith('wasm://') ? 'wasm'
      : frame.url ? 'js' : frame.functionName || 'other';
    own.set(name, (own.get(name) ?? 0) + seconds);
    groups[group] = (groups[group] ?? 0) + seconds;
  }
  const percent = (seconds) => `${(100 * seconds / wall).toFixed(2)} %`;
  for (const [group, seconds] of Object.entries(groups).sort((a, b) => b[1] - a[1])) {
    console.log(`  main thread ${group}: ${percent(seconds)}`);
  }
  for (const [name, seconds] of [...own].sort((a, b) => b[1] - a[1]).slice(0, 25)) {
    console.log(`    ${percent(seconds)}  ${name}`);
  }
}

// Opens a page, starts it with a click as a visitor would, and measures it over `seconds`
// once its start-up has passed.
async function measure(name, label, keepScreenshot) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.goto(`http://127.0.0.1:${server.address().port}/${name}`);
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000 });
  await page.mouse.click(512, 384);
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  // The loading screen and the start-up: the browser's compiler threads work on the program's
  // hot code (its optimising tiers, the module's cache) for some 6 to 9 s after the click
  // (2 % of a core between 3 and 6 s, 0.3 % between 6 and 9 s, then next to nothing).
  await new Promise((r) => setTimeout(r, 8000));
  const pid = browser.process().pid;
  const sample = async () => ({ cpu: treeCpuSeconds(pid),
    ...(await page.evaluate(() => ({ t: performance.now(), frames: window.korchid.frames }))) });
  const profiling = process.env.KORCHID_MEASURE_DETAIL === 'profile';
  const session = profiling ? await page.createCDPSession() : null;
  if (session) {
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', { interval: 200 });
    await session.send('Profiler.start');
  }
  const metricsBefore = await page.metrics();
  const before = await sample();
  const kindsBefore = treeCpuSeconds.byKind;
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await sample();
  const wall = (after.t - before.t) / 1000;
  console.log(`${label}:`);
  if (process.env.KORCHID_MEASURE_DETAIL) {
    const metricsAfter = await page.metrics();
    for (const key of ['ScriptDuration', 'TaskDuration', 'LayoutDuration', 'RecalcStyleDuration']) {
      console.log(`  page ${key}: ${(100 * (metricsAfter[key] - metricsBefore[key]) / wall).toFixed(1)} %`);
    }
    for (const [kind, time] of Object.entries(treeCpuSeconds.byKind)) {
      console.log(`  ${kind}: ${(100 * (time - (kindsBefore[kind] ?? 0)) / wall).toFixed(1)} %`);
    }
  }
  if (session) printProfile((await session.send('Profiler.stop')).profile, wall);
  const share = 100 * (after.cpu - before.cpu) / wall;
  console.log(`  frames a second: ${((after.frames - before.frames) / wall).toFixed(2)}`);
  console.log(`  share of one core: ${share.toFixed(1)} % ` +
              `(all of Chromium's processes, over ${wall.toFixed(1)} s)`);
  if (keepScreenshot && screenshot) {
    await page.screenshot({ path: screenshot });
    console.log(`  screenshot: ${screenshot}`);
  }
  await page.close();
  return share;
}

try {
  const intro = await measure('index.html', 'the page', true);
  const reference = await measure('reference.html', 'reference (a bare canvas changing 70 times a second)', false);
  console.log(`the page beyond the reference: ${(intro - reference).toFixed(1)} % of one core`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
