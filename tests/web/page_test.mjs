// The page as a visitor sees it, in headless Chromium: the still mode against the capture's
// PNG pictures, then a real-time run: frames at 70 Hz, sound that is there and centred,
// Esc ending the run, and no console errors on the way.
//
// node page_test.mjs SITE_DIR KORCHID_CAPTURE WORK_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [siteDir, captureTool, workDir] = process.argv.slice(2);
if (!siteDir || !captureTool || !workDir) {
  console.error('usage: node page_test.mjs SITE_DIR KORCHID_CAPTURE WORK_DIR');
  process.exit(2);
}

const kStills = { seeds: [0, 777777], frames: [1, 150, 700] };
const kFrameRate = 70.086;
const kMeasureSeconds = 5;

// The site and the capture's pictures from one local server (the page loads its .wasm
// with fetch, which a file: address does not allow).
const kTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.png': 'image/png' };
function serve(roots) {
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const [, root, ...rest] = url.pathname.split('/');
    const file = roots[root] && path.join(roots[root], path.normalize(rest.join('/') || 'index.html'));
    if (!file || !file.startsWith(roots[root]) || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const results = [];
function check(name, ok, detail) {
  results.push({ name, ok });
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}

// The capture's pictures of every still the test looks at.
const expectedDir = path.join(workDir, 'expected');
fs.rmSync(workDir, { recursive: true, force: true });
for (const seed of kStills.seeds) {
  const dir = path.join(expectedDir, String(seed));
  fs.mkdirSync(dir, { recursive: true });
  execFileSync(captureTool, ['--png', kStills.frames.join(','), '--seed', String(seed), '--out', dir],
               { stdio: ['ignore', 'ignore', 'inherit'] });
}

const server = await serve({ site: path.resolve(siteDir), expected: path.resolve(expectedDir) });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  userDataDir: fs.mkdtempSync(path.join(workDir, 'profile-')),
  args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--autoplay-policy=no-user-gesture-required'],
});

async function openPage(address) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push('failed to load ' + request.url()));
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(origin + address);
  return { page, errors };
}

try {
  // Still mode: the canvas's pixels against the PNG's colours.
  for (const seed of kStills.seeds) {
    for (const frame of kStills.frames) {
      const { page, errors } = await openPage(`/site/index.html?still=${frame}&seed=${seed}`);
      await page.waitForFunction(() => ['done', 'error'].includes(document.body.dataset.state),
                                 { timeout: 60000 });
      const differing = await page.evaluate(async (png) => {
        const image = new Image();
        image.src = png;
        await image.decode();
        const reference = new OffscreenCanvas(320, 200).getContext('2d');
        reference.drawImage(image, 0, 0);
        const want = reference.getImageData(0, 0, 320, 200).data;
        const got = document.getElementById('screen').getContext('2d').getImageData(0, 0, 320, 200).data;
        if (document.body.dataset.state !== 'done' || image.width !== 320 || image.height !== 200) return -1;
        let count = 0;
        for (let i = 0; i < want.length; i += 4) {
          if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++count;
        }
        return count;
      }, `/expected/${seed}/frame-${frame}.png`);
      check(`still frame ${frame} seed ${seed} equals the capture's PNG`, differing === 0,
            differing < 0 ? 'no still drawn' : `${differing} pixels differ`);
      check(`still frame ${frame} seed ${seed} without console errors`, errors.length === 0, errors.join(' | '));
      await page.close();
    }
  }

  // Real time: starts on a click, keeps the VGA's frame rate, sounds, ends on Esc.
  const { page, errors } = await openPage('/site/index.html');
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 30000 });
  const prompt = await page.$eval('#message', (m) => m.textContent);
  check('the page asks for a gesture', prompt === 'click or press a key to start', prompt);
  await page.mouse.click(400, 300);
  await page.waitForFunction(() => document.body.dataset.state === 'running', { timeout: 10000 });
  await new Promise((r) => setTimeout(r, 1500));  // past the loading screen's start
  const measure = () => page.evaluate(() => ({ t: performance.now(), frames: window.korchid.frames,
                                               audio: { ...window.korchid.audio } }));
  const before = await measure();
  await new Promise((r) => setTimeout(r, kMeasureSeconds * 1000));
  const after = await measure();
  const rate = (after.frames - before.frames) / ((after.t - before.t) / 1000);
  check('frames presented at 70 Hz ± 2', Math.abs(rate - kFrameRate) <= 2, `${rate.toFixed(2)} Hz`);
  const samples = after.audio.samples - before.audio.samples;
  const mean = (after.audio.sum - before.audio.sum) / Math.max(samples, 1);
  const rms = Math.sqrt((after.audio.squares - before.audio.squares) / Math.max(samples, 1));
  check('sound from the audio output', samples > 0 && rms > 0.01,
        `${samples} samples, rms ${rms.toFixed(4)}, peak ${after.audio.peak.toFixed(3)}`);
  check('sound centred', samples > 0 && Math.abs(mean) < 0.1 * rms, `mean ${mean.toFixed(5)}`);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', { timeout: 5000 })
    .then(() => check('Esc ends the run', true), () => check('Esc ends the run', false));
  const offer = await page.$eval('#again', (b) => !b.hidden);
  check('the page offers to play again', offer);
  if (offer) {
    await page.click('#again');
    const again = await page.waitForFunction(() => document.body.dataset.state === 'running',
                                             { timeout: 5000 }).then(() => true, () => false);
    // The program reads Esc in the show, not on its loading screen, as on the PC.
    await new Promise((r) => setTimeout(r, 1500));
    await page.keyboard.press('Escape');
    const endsAgain = await page.waitForFunction(() => document.body.dataset.state === 'ended',
                                                 { timeout: 5000 }).then(() => true, () => false);
    check('it plays again, and Esc ends it again', again && endsAgain);
  }
  check('real-time run without console errors', errors.length === 0, errors.join(' | '));
} catch (error) {
  check('the page test ran to its end', false, String(error));
} finally {
  await browser.close();
  server.close();
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
