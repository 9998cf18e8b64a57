// The page as a visitor sees it, in headless Chromium: the still mode against the capture's
// PNG pictures, then a real-time run: frames at 70 Hz, sound that is there and centred,
// Esc ending the run, and no console errors on the way. Then the keys the page keeps for
// itself (pause, volume, mute, screenshot, look) and what it remembers across a reload, a
// hidden page, a phone's touch screen in both orientations, and a browser without sound.
//
// node page_test.mjs SITE_DIR KORCHID_CAPTURE WORK_DIR
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { installOutputTap } from './output_tap.mjs';
import { readPng } from './png_reader.mjs';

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

async function openPage(address, { viewport = { width: 800, height: 600 }, before } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push('failed to load ' + request.url()));
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(installOutputTap);
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(origin + address);
  return { page, errors };
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const stateIs = (page, state, timeout = 10000) =>
  page.waitForFunction((s) => document.body.dataset.state === s, { timeout }, state).then(() => true, () => false);
// What the page says of itself: presents, the PC's frame, its clock, the sound's statistics.
const snapshot = (page) => page.evaluate(() => ({
  frames: window.korchid.frames, frame: window.korchid.frame, clock: window.korchid.soundClock(),
  firstAfterPause: window.korchid.firstAfterPause, audio: { ...window.korchid.audio },
  status: document.getElementById('status').hidden ? '' : document.getElementById('status').textContent }));
const rms = (a, b) => Math.sqrt((b.audio.squares - a.audio.squares) / Math.max(1, b.audio.samples - a.audio.samples));
// A started real-time page, past the loading screen.
async function startedPage(address = '/site/index.html', options = {}) {
  const opened = await openPage(address, options);
  await stateIs(opened.page, 'ready', 30000);
  await opened.page.mouse.click(400, 300);
  opened.running = await stateIs(opened.page, 'running');
  await sleep(1500);
  return opened;
}

// Pauses (by a key, or by hiding the page), checks that everything stands, then resumes and
// checks that the PC goes on with the very next frame, without catching up.
async function checkPause(page, name, pause, resume) {
  await pause();
  await sleep(500);  // the pause reaches the program at its next wait, the sound after its fade
  const still = await snapshot(page);
  await sleep(1000);
  const later = await snapshot(page);
  check(`${name}: no frame, no clock, no sound while paused`,
        later.frames === still.frames && later.frame === still.frame && later.clock === still.clock &&
        later.audio.played === still.audio.played,
        `frames ${still.frames}->${later.frames}, clock ${still.clock.toFixed(0)}->${later.clock.toFixed(0)}, ` +
        `played ${still.audio.played}->${later.audio.played}`);
  await resume();
  await page.waitForFunction(() => window.korchid.firstAfterPause >= 0, { timeout: 5000 }).catch(() => {});
  await sleep(500);
  const after = await snapshot(page);
  check(`${name}: resumes with the next frame`, after.firstAfterPause === later.frame + 1,
        `paused at frame ${later.frame}, resumed with ${after.firstAfterPause}`);
  // Half a second on: about 35 frames further, not the pause's worth of catching up.
  check(`${name}: no catching up after the pause`, after.frame - later.frame < 50,
        `${after.frame - later.frame} frames in the half second after`);
  return after;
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
  await page.close();

  await testKeysAndSettings();
  await testScreenshot();
  await testHiddenPage();
  await testTouch();
  await testNoSound();
} catch (error) {
  check('the page test ran to its end', false, String(error));
} finally {
  await browser.close();
  server.close();
}

// P pauses and resumes; - lowers the volume, M mutes, and both are there after a reload,
// shown in the corner; C and ?look=crt give the CRT look.
async function testKeysAndSettings() {
  const { page, errors, running } = await startedPage();
  check('keys: the run started', running);
  await checkPause(page, 'P', () => page.keyboard.press('KeyP'), () => page.keyboard.press('KeyP'));
  const shown = await snapshot(page);
  await page.keyboard.press('KeyP');
  await sleep(100);
  const pausedStatus = (await snapshot(page)).status;
  await page.keyboard.press('KeyP');
  check('keys: the corner says paused while paused, nothing after', pausedStatus === 'paused' && shown.status === '',
        `'${pausedStatus}', then '${shown.status}'`);

  await page.keyboard.press('Minus');
  await page.keyboard.press('Minus');
  await sleep(300);
  const quieter = await snapshot(page);
  await sleep(1000);
  const loud = await snapshot(page);
  check('keys: - twice lowers the volume to 80 %', quieter.status === 'volume 80%', quieter.status);
  await page.keyboard.press('KeyM');
  await sleep(600);  // heard 0.4 s later; the tap's statistics come every 93 ms
  const muted = await snapshot(page);
  await sleep(1000);
  const silent = await snapshot(page);
  check('keys: M mutes', muted.status === 'muted' && rms(muted, silent) < 1e-4 && rms(quieter, loud) > 0.01,
        `'${muted.status}', rms ${rms(quieter, loud).toFixed(4)} before, ${rms(muted, silent).toFixed(6)} muted`);
  await page.keyboard.press('KeyC');
  const look = await page.evaluate(() => document.body.dataset.look);
  check('keys: C gives the CRT look', look === 'crt', look);
  check('keys: without console errors', errors.length === 0, errors.join(' | '));

  await page.reload();
  await stateIs(page, 'ready', 30000);
  const remembered = await page.evaluate(() => ({ status: document.getElementById('status').textContent,
    look: document.body.dataset.look, volume: localStorage.getItem('korchid.volume') }));
  check('settings: mute, volume and look remembered across a reload',
        remembered.status === 'muted' && remembered.look === 'crt' && remembered.volume === '80',
        JSON.stringify(remembered));
  await page.mouse.click(400, 300);
  await stateIs(page, 'running');
  await page.keyboard.press('KeyM');
  await sleep(600);
  const unmuted = await snapshot(page);
  await sleep(1000);
  const sounding = await snapshot(page);
  check('settings: M again gives the sound back at 80 %', unmuted.status === 'volume 80%' && rms(unmuted, sounding) > 0.01,
        `'${unmuted.status}', rms ${rms(unmuted, sounding).toFixed(4)}`);
  await page.evaluate(() => localStorage.clear());
  await page.close();

  // The CRT look: the picture at the canvas's size, its rows in the scanlines' levels (the
  // rows of one VGA row differ, where the sharp look repeats them); C gives 320 x 200 back.
  const crt = await startedPage('/site/index.html?look=crt');
  await sleep(1500);  // into the show, where the picture is bright
  const rows = () => crt.page.evaluate(() => {
    const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const means = [];
    for (let y = 0; y < canvas.height; ++y) {
      let sum = 0;
      for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
      means.push(sum / canvas.width);
    }
    let differing = 0, lit = 0;
    for (let y = 1; y < means.length; ++y) {
      if (means[y] > 4 || means[y - 1] > 4) ++lit;
      if (Math.abs(means[y] - means[y - 1]) > 0.1 * Math.max(means[y], means[y - 1], 4)) ++differing;
    }
    return { w: canvas.width, h: canvas.height, cssW: Math.round(box.width), cssH: Math.round(box.height),
             look: document.body.dataset.look, share: differing / Math.max(lit, 1) };
  });
  const crtRows = await rows();
  fs.mkdirSync(path.join(workDir, 'screenshots'), { recursive: true });
  await crt.page.screenshot({ path: path.join(workDir, 'screenshots', 'desktop-crt.png') });
  check('?look=crt: the picture at the canvas\'s size with scanlines',
        crtRows.look === 'crt' && crtRows.w === crtRows.cssW && crtRows.h === crtRows.cssH && crtRows.share > 0.4,
        JSON.stringify(crtRows));
  await crt.page.keyboard.press('KeyC');
  await sleep(200);
  const sharpRows = await rows();
  check('C gives the sharp look back: 320 x 200', sharpRows.look === 'sharp' && sharpRows.w === 320 && sharpRows.h === 200,
        JSON.stringify(sharpRows));
  check('the CRT look without console errors', crt.errors.length === 0, crt.errors.join(' | '));
  await crt.page.evaluate(() => localStorage.clear());
  await crt.page.close();
}

// S in still mode downloads korchid-0001.png: the capture's picture of that frame, indexed,
// with the 5:6 pixel shape.
async function testScreenshot() {
  const downloads = fs.mkdtempSync(path.join(workDir, 'downloads-'));
  const { page, errors } = await openPage('/site/index.html?still=150&seed=777777');
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.waitForFunction(() => document.body.dataset.state === 'done', { timeout: 60000 });
  await page.keyboard.press('KeyS');
  const file = path.join(downloads, 'korchid-0001.png');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await sleep(100);
  if (!fs.existsSync(file)) {
    check('S saves korchid-0001.png', false, fs.readdirSync(downloads).join(', ') || 'nothing downloaded');
  } else {
    const got = readPng(fs.readFileSync(file));
    const want = readPng(fs.readFileSync(path.join(expectedDir, '777777', 'frame-150.png')));
    const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
    check('screenshot: indexed 320 x 200, the capture\'s palette and pixels',
          got.width === 320 && got.height === 200 && got.colourType === 3 && got.bitDepth === 8 &&
          same(got.palette, want.palette) && same(got.pixels, want.pixels),
          `${got.width}x${got.height} type ${got.colourType}`);
    check('screenshot: the 5:6 pixel shape', got.aspect && got.aspect.x === 5 && got.aspect.y === 6 &&
          got.aspect.unit === 0, JSON.stringify(got.aspect));
  }
  check('screenshot: without console errors', errors.length === 0, errors.join(' | '));
  await page.close();
}

// The page hidden by another tab brought to the front, and shown again, three times: each
// time the PC stands and goes on with its next frame, no sample is missing, and the output
// plays the run's sound on the clock that paces the picture.
async function testHiddenPage() {
  const { page, errors } = await startedPage();
  const other = await browser.newPage();
  await page.bringToFront();
  const setHidden = async (hidden) => {
    await (hidden ? other : page).bringToFront();
    const state = await page.evaluate(() => document.visibilityState);
    if (state !== (hidden ? 'hidden' : 'visible')) throw new Error(`the page stayed ${state}`);
  };
  const before = await snapshot(page);
  for (let i = 1; i <= 3; ++i) {
    await checkPause(page, `hidden page ${i}`, () => setHidden(true), () => setHidden(false));
  }
  await sleep(1000);
  const after = await snapshot(page);
  check('hidden page: no sample came too late', after.audio.missing === before.audio.missing,
        `${after.audio.missing - before.audio.missing} samples missing`);
  // What was heard half a second ago against what the page made for that moment of the
  // run: the same samples on the same output frames, on the clock that paces the picture.
  const heard = await page.evaluate(async () => {
    const k = window.korchid, rate = window.korchidOutputRate, count = 4096;
    const first = Math.floor(k.audio.played / (3579545 / 72) * rate) - Math.round(rate / 2);
    const made = k.soundAt(first, count);
    if (!made) return { error: 'the page no longer keeps those frames' };
    const output = await window.korchidOutput(made.frame, count);
    if (!output) return { error: 'the tap no longer keeps those frames' };
    let worst = 0, peak = 0;
    for (let i = 0; i < count; ++i) {
      worst = Math.max(worst, Math.abs(output[i] - made.samples[i]));
      peak = Math.max(peak, Math.abs(output[i]));
    }
    return { worst, peak };
  });
  check('hidden page: the run\'s sound heard on the picture\'s clock after the hides',
        !heard.error && heard.worst < 1e-6 && heard.peak > 0.01,
        heard.error || `largest difference ${heard.worst}, peak ${heard.peak.toFixed(3)}`);
  check('hidden page: sound again after the hides', rms(before, after) > 0.01, rms(before, after).toFixed(4));
  check('hidden page: without console errors', errors.length === 0, errors.join(' | '));
  await other.close();
  await page.close();
}

// A phone: the page asks for a tap, a tap starts it with sound, the picture fills the
// screen's width (upright) or height (across) at 4:3 with sharp pixels, a double tap turns
// fullscreen on and off.
async function testTouch() {
  const shots = path.join(workDir, 'screenshots');
  fs.mkdirSync(shots, { recursive: true });
  for (const [name, width, height] of [['upright', 390, 844], ['across', 844, 390]]) {
    const viewport = { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };
    const { page, errors } = await openPage('/site/index.html', { viewport });
    await stateIs(page, 'ready', 30000);
    const prompt = await page.$eval('#message', (m) => m.textContent);
    check(`touch ${name}: the page asks for a tap`, prompt === 'tap to start', prompt);
    await page.touchscreen.tap(width / 2, height / 2);
    const running = await stateIs(page, 'running');
    await sleep(1500);
    const a = await snapshot(page);
    await sleep(1000);
    const b = await snapshot(page);
    check(`touch ${name}: a tap starts it with sound`, running && b.frames > a.frames && rms(a, b) > 0.01,
          `rms ${rms(a, b).toFixed(4)}`);
    const box = await page.$eval('#screen', (c) => {
      const r = c.getBoundingClientRect();
      return { w: r.width, h: r.height, rendering: getComputedStyle(c).imageRendering };
    });
    const fills = Math.abs(box.w / box.h - 4 / 3) < 0.01 &&
                  (Math.abs(box.w - width) < 1 || Math.abs(box.h - height) < 1);
    check(`touch ${name}: the picture fills the screen at 4:3, sharp`, fills && ['pixelated', 'crisp-edges'].includes(box.rendering),
          JSON.stringify(box));
    await page.screenshot({ path: path.join(shots, `phone-${name}.png`) });
    const fullscreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.touchscreen.tap(width / 2, height / 2);
    await sleep(80);
    await page.touchscreen.tap(width / 2, height / 2);
    await sleep(300);
    const on = await fullscreen();
    await sleep(500);
    await page.touchscreen.tap(width / 2, height / 2);
    await sleep(80);
    await page.touchscreen.tap(width / 2, height / 2);
    await sleep(300);
    const off = !(await fullscreen());
    check(`touch ${name}: a double tap turns fullscreen on and off`, on && off, `on ${on}, off ${off}`);
    check(`touch ${name}: without console errors`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
  const { page } = await startedPage();
  await page.screenshot({ path: path.join(shots, 'desktop.png') });
  await page.close();
}

// A browser that has no audio output or refuses to start it: one line says so, and the
// intro runs silent at its frame rate.
async function testNoSound() {
  const refusals = {
    'no audio device': () => {
      window.AudioContext = class { constructor() { throw new DOMException('no audio device', 'NotSupportedError'); } };
    },
    'an output that never starts': () => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real { resume() { return new Promise(() => {}); } get state() { return 'suspended'; } };
    },
  };
  for (const [name, refuse] of Object.entries(refusals)) {
    const { page, errors, running } = await startedPage('/site/index.html', { before: refuse });
    const line = await page.$eval('#nosound', (l) => (l.hidden ? '' : l.textContent));
    const a = await snapshot(page);
    await sleep(1000);
    const b = await snapshot(page);
    check(`${name}: one line says there is no sound`, line.startsWith('no sound:') && !line.includes('\n'), line);
    check(`${name}: the intro runs silent`, running && b.frames - a.frames > 60 && b.frame > a.frame,
          `${b.frames - a.frames} frames in a second`);
    check(`${name}: without console errors`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
}

const failed = results.filter((r) => !r.ok).length;
console.log(`${results.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
