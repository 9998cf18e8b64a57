// The page's side of the browser host (page.h): the canvas, Web Audio, the keys and touches
// the page keeps for itself (pause, volume, mute, screenshot, look, fullscreen), and the
// page's state. Everything else, the program, the PC and the chip, is the C++ side's.
mergeInto(LibraryManager.library, {
  $korchidPage__deps: ['$korchidPng'],
  $korchidPage: {
    chipRate: 0,             // the chip's samples a second, from the program at the start
    // The output's latency asked for, in seconds. The browser's audio threads wake once a
    // buffer of about this length: at 0.1 s they cost a third of what its default for
    // playback (about 0.02 s) costs. The sound is timed by the output's clock, so the
    // latency does not part it from the picture; a pause or a volume change is heard that
    // much later.
    latency: 0.1,
    fadeFrames: 128,         // a pause fades the sound out (and the resume in) over these
    marginSeconds: 0.02,     // what is scheduled is scheduled this far past the audio thread
    volumeStep: 10,
    canvas: null,
    context2d: null,
    shown: null,             // { address, image }: the ImageData over the program's memory
    audio: null,             // AudioContext, while the page has sound
    fade: null,              // GainNode: the pause's fades
    volume: null,            // GainNode: volume and mute
    silent: false,           // no audio output: the page's own clock paces the PC
    // The run's sound on the output's timeline: run frame f (at the output's rate) plays at
    // context frame baseFrame + f. The chip's samples come in batches and are stepped to
    // the output's rate here; each batch becomes one AudioBufferSourceNode started on its
    // very frame, so that the browser's audio thread only plays them (no thread of ours).
    rate: 0,                 // the output's frames a second
    step: 0,                 // chip samples a frame
    baseFrame: 0,
    clockBase: 0,            // context (or page) seconds at sample 0 of the run
    batches: [],             // { start: run frame, data: Float32Array, source }
    filled: 0,               // chip samples 0 .. filled - 1 have been pushed
    nextFrame: 0,            // the run frame the next batch starts with
    lastSample: 0,           // chip sample filled - 1, for the frames between two batches
    fadeEnd: 0,              // context frame where the last fade-in ends
    soundStop: Infinity,     // run frame where a pause's fade-out ended: nothing from it is heard
    lastClock: 0,
    // Paused by the visitor (P, Pause) or by the page being hidden. The PC's clock runs on
    // to stopAt, the sample where the sound's fade-out ends (what was made before the pause
    // is still heard), then stands (halted) at frozenClock until the pause ends.
    pausedByKey: false,
    pausedByHiding: false,
    stopAt: Infinity,
    halted: false,
    frozenClock: 0,
    resumeWaiters: [],
    settings: { volume: 100, muted: false, look: 'sharp' },
    // What the page shows of itself to its tests: presents, the PC's frame of the last one,
    // the first frame after the last pause, and the sound's: played, the chip sample now
    // heard; missing, frames that came too late to be played (a gap). soundAt(f, n) gives
    // run frames f .. f + n - 1 as they were made and the context frame the page's clock
    // gives the first, for a test to compare with what the output played.
    stats: { frames: 0, frame: -1, firstAfterPause: -1, clock: 0,
             audio: { played: 0, missing: 0 } },

    screen: function() {
      if (!korchidPage.canvas) {
        korchidPage.canvas = document.getElementById('screen');
        korchidPage.context2d = korchidPage.canvas.getContext('2d', { alpha: false });
        window.korchid = korchidPage.stats;
        korchidPage.stats.soundClock = () => korchidPage.clock();
        korchidPage.stats.soundAt = (first, count) => korchidPage.soundAt(first, count);
        korchidPage.loadSettings();
        document.body.dataset.look = korchidPage.settings.look;
        korchidPage.bind();
        korchidPage.status();
      }
      return korchidPage.context2d;
    },

    // Volume, mute and look as the visitor left them; ?look=crt or ?look=sharp wins.
    loadSettings: function() {
      const s = korchidPage.settings;
      try {
        const volume = Number(localStorage.getItem('korchid.volume'));
        if (localStorage.getItem('korchid.volume') !== null && volume >= 0 && volume <= 100) {
          s.volume = Math.round(volume / korchidPage.volumeStep) * korchidPage.volumeStep;
        }
        s.muted = localStorage.getItem('korchid.muted') === '1';
        if (localStorage.getItem('korchid.look') === 'crt') s.look = 'crt';
      } catch (e) { /* storage refused: the defaults */ }
      const look = new URLSearchParams(window.location.search).get('look');
      if (look === 'crt' || look === 'sharp') s.look = look;
    },
    saveSettings: function() {
      const s = korchidPage.settings;
      try {
        localStorage.setItem('korchid.volume', String(s.volume));
        localStorage.setItem('korchid.muted', s.muted ? '1' : '0');
        localStorage.setItem('korchid.look', s.look);
      } catch (e) { /* storage refused: remembered until the page closes */ }
    },

    // The volume as the ear hears it: the square of the percentage, as in the window.
    gain: function() {
      const s = korchidPage.settings;
      return s.muted ? 0 : (s.volume / 100) * (s.volume / 100);
    },
    sendGain: function() {
      const audio = korchidPage.audio;
      if (!audio) return;
      korchidPage.volume.gain.cancelScheduledValues(audio.currentTime);
      korchidPage.volume.gain.setTargetAtTime(korchidPage.gain(), audio.currentTime, 0.003);
    },

    // The small line in a corner: paused and muted stay, a volume change shows a moment.
    status: function(flash) {
      const element = document.getElementById('status');
      if (!element) return;
      const s = korchidPage.settings, parts = [];
      if (korchidPage.pausedByKey) parts.push('paused');
      if (s.muted) parts.push('muted');
      else if (flash === 'volume' || s.volume !== 100) parts.push('volume ' + s.volume + '%');
      if (flash === 'look') parts.push(s.look === 'crt' ? 'CRT look' : 'sharp look');
      if (korchidPage.silent) parts.push('no sound');
      element.textContent = parts.join(' · ');
      element.hidden = parts.length === 0;
      clearTimeout(korchidPage.statusTimer);
      if (flash) korchidPage.statusTimer = setTimeout(() => korchidPage.status(), 2000);
    },

    // The audio output, started within the visitor's gesture. Throws when the browser has
    // none or refuses it; the caller then runs the intro silent.
    openAudio: async function() {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) throw new Error('this browser has no Web Audio');
      const audio = new Context({ latencyHint: korchidPage.latency });
      korchidPage.audio = audio;
      const fade = audio.createGain(), volume = audio.createGain();
      volume.gain.value = korchidPage.gain();
      fade.connect(volume);
      volume.connect(audio.destination);
      // A browser without an output device leaves the context suspended.
      await Promise.race([audio.resume(), new Promise((resolve) => setTimeout(resolve, 2000))]);
      if (audio.state !== 'running') throw new Error('the browser did not start the audio output');
      korchidPage.fade = fade;
      korchidPage.volume = volume;
      korchidPage.rate = audio.sampleRate;
      korchidPage.step = korchidPage.chipRate / audio.sampleRate;
    },

    // The first context frame that can still be scheduled: a little past the audio thread.
    soonestFrame: function() {
      return Math.ceil((korchidPage.audio.currentTime + korchidPage.marginSeconds) * korchidPage.rate);
    },

    // The chip's samples first .. first + count - 1 (16-bit) as frames at the output's rate,
    // each the straight line between the two chip samples around it; then played on time.
    pushSound: function(samples, first) {
      const p = korchidPage, count = samples.length;
      if (first !== p.filled) {
        // Samples that were never pushed (the page was held up) are silence.
        p.lastSample = 0;
        p.nextFrame = Math.max(p.nextFrame, Math.ceil(first / p.step));
      }
      const last = first + count - 1;
      const end = Math.floor(last / p.step) + 1;  // frames up to the last sample
      const data = new Float32Array(Math.max(0, end - p.nextFrame));
      for (let i = 0; i < data.length; ++i) {
        const position = (p.nextFrame + i) * p.step, n = Math.floor(position), t = position - n;
        const a = n < first ? p.lastSample : samples[n - first] / 32768;
        data[i] = t > 0 ? a * (1 - t) + (samples[n + 1 - first] / 32768) * t : a;
      }
      const batch = { start: p.nextFrame, data, source: null };
      p.batches.push(batch);
      p.nextFrame = Math.max(p.nextFrame, end);
      p.lastSample = samples[count - 1] / 32768;
      p.filled = first + count;
      if (p.soundStop === Infinity) p.play(batch, batch.start);
      // Kept a while after they were heard: a test compares them with the output.
      const heard = Math.min(p.soundStop, (p.contextTime() - p.clockBase) * p.rate) - 2 * p.rate;
      while (p.batches.length > 1 && p.batches[0].start + p.batches[0].data.length < heard) p.batches.shift();
    },

    // A batch from run frame `from` on, started on its frame; what is already too late for
    // the audio thread is left out and counted.
    play: function(batch, from) {
      const p = korchidPage;
      let offset = Math.max(0, from - batch.start);
      const late = Math.ceil(p.audio.currentTime * p.rate) - (p.baseFrame + batch.start + offset);
      if (late > 0) {
        p.stats.audio.missing += Math.min(late, batch.data.length - offset);
        offset += late;
      }
      if (offset >= batch.data.length) return;
      const buffer = p.audio.createBuffer(1, batch.data.length - offset, p.rate);
      buffer.copyToChannel(batch.data.subarray(offset), 0);
      const source = p.audio.createBufferSource();
      source.buffer = buffer;
      source.connect(p.fade);
      source.start((p.baseFrame + batch.start + offset) / p.rate);
      source.onended = () => { if (batch.source === source) batch.source = null; };
      batch.source = source;
    },

    // The pause's fade-out, from a moment past the audio thread (and past a fade-in still
    // under way); every batch stops where it ends. The clock runs on to there.
    pauseSound: function() {
      const p = korchidPage, gain = p.fade.gain;
      const start = Math.max(p.soonestFrame(), p.fadeEnd), end = start + p.fadeFrames;
      gain.cancelScheduledValues(start / p.rate);
      gain.setValueAtTime(1, start / p.rate);
      gain.linearRampToValueAtTime(0, end / p.rate);
      for (const batch of p.batches) {
        if (batch.source) batch.source.stop(end / p.rate);
        batch.source = null;
      }
      p.soundStop = end - p.baseFrame;
      p.stopAt = p.soundStop * p.step;
    },

    // The sound goes on from the frame where the fade-out ended, a moment from now (never
    // before the fade-out is over), fading in; the run's timeline moves by the pause.
    resumeSound: function() {
      const p = korchidPage, gain = p.fade.gain;
      const start = Math.max(p.soonestFrame(), p.baseFrame + p.soundStop);
      p.baseFrame = start - p.soundStop;
      p.clockBase = p.baseFrame / p.rate;
      gain.cancelScheduledValues(start / p.rate);
      gain.setValueAtTime(0, start / p.rate);
      gain.linearRampToValueAtTime(1, (start + p.fadeFrames) / p.rate);
      p.fadeEnd = start + p.fadeFrames;
      const from = p.soundStop;
      p.soundStop = Infinity;
      for (const batch of p.batches) {
        if (batch.start + batch.data.length > from) p.play(batch, from);
      }
    },

    // Run frames first .. first + count - 1 as they were made, and the context frame the
    // picture's clock gives the first; null when they are not all kept.
    soundAt: function(first, count) {
      const p = korchidPage, out = new Float32Array(count);
      let found = 0;
      for (const batch of p.batches) {
        for (let f = Math.max(first, batch.start); f < Math.min(first + count, batch.start + batch.data.length); ++f) {
          out[f - first] = batch.data[f - batch.start];
          ++found;
        }
      }
      return found === count ? { frame: Math.round(p.clockBase * p.rate) + first, samples: Array.from(out) } : null;
    },

    // Seconds on the clock that paces the PC: the audio output's, carried forward on the
    // page's clock between the output's timestamps (currentTime moves in whole audio
    // blocks), never past what the audio thread has made; the page's own without sound.
    // The output's timestamp is asked for once a wake-up (the program reads the clock several
    // times a frame, within a millisecond, and the timestamp only moves with the audio
    // thread's blocks).
    contextTime: function() {
      const audio = korchidPage.audio;
      if (!audio || korchidPage.silent) return performance.now() / 1000;
      if (!audio.getOutputTimestamp) return audio.currentTime;
      const now = performance.now();
      let taken = korchidPage.taken;
      if (!taken || now - taken.at > 1) {
        taken = korchidPage.taken = { at: now, stamp: audio.getOutputTimestamp(), made: audio.currentTime };
      }
      const stamp = taken.stamp;
      if (!(stamp.contextTime > 0 || stamp.performanceTime > 0)) return taken.made;
      return Math.min(taken.made, stamp.contextTime + (now - stamp.performanceTime) / 1000);
    },

    // The PC's clock in chip samples: never backwards; while paused it runs on to stopAt
    // and stands there.
    clock: function() {
      if (korchidPage.stopped()) return korchidPage.frozenClock;
      let now = (korchidPage.contextTime() - korchidPage.clockBase) * korchidPage.chipRate;
      if (korchidPage.paused()) now = Math.min(now, korchidPage.stopAt);
      korchidPage.lastClock = Math.max(korchidPage.lastClock, now, 0);
      if (korchidPage.paused() && korchidPage.lastClock >= korchidPage.stopAt) {
        korchidPage.halted = true;
        korchidPage.frozenClock = korchidPage.lastClock;
      }
      return korchidPage.lastClock;
    },

    paused: function() { return korchidPage.pausedByKey || korchidPage.pausedByHiding; },
    // Whether the program has to wait: the clock stands.
    stopped: function() { return korchidPage.halted; },

    // Pauses or resumes the PC. Pausing, the sound fades out a moment from now; the clock
    // runs on to where the fade ends, in step with what is still heard, and stands; the
    // program waits at its next retrace wait (korchid_wait_while_paused). Resuming, the sound
    // fades in from the very next frame and the clock goes on from where it stood.
    setPaused: function(byKey, byHiding) {
      const p = korchidPage, was = p.paused();
      p.pausedByKey = byKey;
      p.pausedByHiding = byHiding;
      const now = p.paused();
      document.body.dataset.paused = now ? 'yes' : 'no';
      p.status();
      if (was === now) return;
      if (now) {
        if (p.audio) {
          p.pauseSound();
        } else {
          p.stopAt = p.clock();
        }
        p.clock();
        return;
      }
      if (p.audio) {
        p.resumeSound();
      } else if (p.halted) {
        p.clockBase = p.contextTime() - p.frozenClock / p.chipRate;
      }
      if (p.halted) p.lastClock = p.frozenClock;
      p.halted = false;
      p.stopAt = Infinity;
      p.stats.firstAfterPause = -1;
      p.watchFirst = true;
      const waiters = p.resumeWaiters;
      p.resumeWaiters = [];
      for (const wake of waiters) wake();
    },

    // The screen as it stands, as the window's F12 saves it: an indexed PNG with the DAC's
    // palette and the 5:6 pixel shape, named korchid-NNNN.png, counted on in this browser.
    screenshot: async function() {
      const address = Module._korchid_shown_picture();
      if (!address) return;
      const pixels = HEAPU8.slice(address, address + 320 * 200);
      const palette = HEAPU8.slice(address + 320 * 200, address + 320 * 200 + 768);
      const blob = await korchidPng.encode(pixels, palette);
      let number = 1;
      try {
        number = (Number(localStorage.getItem('korchid.screenshots')) || 0) + 1;
        localStorage.setItem('korchid.screenshots', String(number));
      } catch (e) { /* storage refused: every name is the first */ }
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = 'korchid-' + String(number).padStart(4, '0') + '.png';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      korchidPage.stats.screenshots = (korchidPage.stats.screenshots || 0) + 1;
    },

    toggleFullscreen: function() {
      const stage = document.getElementById('stage');
      if (document.fullscreenElement) document.exitFullscreen();
      else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    },

    setLook: function(look) {
      korchidPage.settings.look = look;
      document.body.dataset.look = look;
      korchidPage.saveSettings();
      korchidPage.applyLook();
    },
    // The CRT look is made at the canvas's size in device pixels (the sharp look is the
    // VGA's 320 x 200, enlarged by the browser); the program draws the picture again.
    applyLook: function() {
      if (!korchidPage.canvas) return;
      const box = korchidPage.canvas.getBoundingClientRect(), ratio = window.devicePixelRatio || 1;
      Module._korchid_set_look(korchidPage.settings.look === 'crt' ? 1 : 0,
                               Math.round(box.width * ratio), Math.round(box.height * ratio));
    },
    // The canvas at the size of the picture it gets.
    canvasSize: function(w, h) {
      const canvas = korchidPage.canvas;
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        korchidPage.context2d = canvas.getContext('2d', { alpha: false });
      }
      return korchidPage.context2d;
    },
    // The program draws each picture at the same address (a new one only when the look's
    // size changes), and its memory never grows: one view serves every frame.
    imageAt: function(address, w, h) {
      const shown = korchidPage.shown;
      if (shown && shown.address === address && shown.image.width === w && shown.image.height === h) {
        return shown.image;
      }
      const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, address, w * h * 4), w, h);
      korchidPage.shown = { address, image };
      return image;
    },
    presented: function(frame) {
      const stats = korchidPage.stats;
      ++stats.frames;
      stats.frame = frame;
      if (korchidPage.watchFirst) {
        stats.firstAfterPause = frame;
        korchidPage.watchFirst = false;
      }
    },

    // The keys the page keeps for itself, as the window keeps them: the PC never sees them.
    hostKeys: {
      Pause: 'pause', KeyP: 'pause', Equal: 'volumeUp', NumpadAdd: 'volumeUp',
      Minus: 'volumeDown', NumpadSubtract: 'volumeDown', KeyM: 'mute', KeyS: 'screenshot',
      KeyC: 'look',
    },
    // + and - where a keyboard has them elsewhere than the = and - keys.
    hostCharacters: { '+': 'volumeUp', '-': 'volumeDown' },
    hostKey: function(action, repeat) {
      const s = korchidPage.settings;
      if (action === 'pause' && !repeat) {
        korchidPage.setPaused(!korchidPage.pausedByKey, korchidPage.pausedByHiding);
      } else if (action === 'volumeUp' || action === 'volumeDown') {
        const step = action === 'volumeUp' ? korchidPage.volumeStep : -korchidPage.volumeStep;
        s.volume = Math.min(100, Math.max(0, s.volume + step));
        s.muted = false;
        korchidPage.sendGain();
        korchidPage.saveSettings();
        korchidPage.status('volume');
      } else if (action === 'mute' && !repeat) {
        s.muted = !s.muted;
        korchidPage.sendGain();
        korchidPage.saveSettings();
        korchidPage.status();
      } else if (action === 'screenshot' && !repeat) {
        korchidPage.screenshot();
      } else if (action === 'look' && !repeat) {
        korchidPage.setLook(s.look === 'crt' ? 'sharp' : 'crt');
        korchidPage.status('look');
      }
    },

    // The buttons, the keys, double taps and the page being hidden, once the program is there.
    bind: function() {
      const touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
      document.body.dataset.input = touch ? 'touch' : 'keys';
      const click = (id, action) => {
        const button = document.getElementById(id);
        if (button) button.addEventListener('click', (event) => { event.stopPropagation(); action(); });
      };
      click('fullscreen', () => korchidPage.toggleFullscreen());
      click('shot', () => korchidPage.screenshot());
      const onKey = (event, down) => {
        if (event.code === 'F11' || event.code === 'F12' || event.ctrlKey || event.altKey || event.metaKey) return;
        const state = document.body.dataset.state;
        const action = korchidPage.hostKeys[event.code] || korchidPage.hostCharacters[event.key];
        if (action) {
          if (state === 'ready' || state === 'error') return;
          if (action === 'pause' && state !== 'running') return;
          event.preventDefault();
          if (down) korchidPage.hostKey(action, event.repeat);
          return;
        }
        if (state !== 'running') return;
        if (event.code === 'Escape' && korchidPage.pausedByKey) {
          korchidPage.setPaused(false, korchidPage.pausedByHiding);  // Esc ends a paused run too
        }
        if (Module.ccall('korchid_key', 'number', ['string', 'number'], [event.code, down ? 1 : 0])) {
          event.preventDefault();
        }
      };
      window.addEventListener('keydown', (event) => onKey(event, true));
      window.addEventListener('keyup', (event) => onKey(event, false));
      // Two taps in a moment, close together: fullscreen on or off.
      let lastTap = { t: -1e9, x: 0, y: 0 }, lastTouch = -1e9;
      window.addEventListener('pointerdown', (event) => {
        if (event.pointerType !== 'touch' || event.target.closest('button')) return;
        const t = performance.now();
        lastTouch = t;
        if (t - lastTap.t < 350 && Math.hypot(event.clientX - lastTap.x, event.clientY - lastTap.y) < 40) {
          korchidPage.toggleFullscreen();
          lastTap = { t: -1e9, x: 0, y: 0 };
        } else {
          lastTap = { t, x: event.clientX, y: event.clientY };
        }
      });
      // A double click does the same; the one a browser makes of a double tap is not taken twice.
      window.addEventListener('dblclick', (event) => {
        if (performance.now() - lastTouch > 1000 && !event.target.closest('button')) korchidPage.toggleFullscreen();
      });
      window.addEventListener('resize', () => korchidPage.applyLook());
      // A hidden page (another tab, a minimised window) stops the PC until it is shown.
      document.addEventListener('visibilitychange', () => {
        korchidPage.setPaused(korchidPage.pausedByKey, document.visibilityState === 'hidden');
      });
    },

    // Resolves on the first click, tap or key press after now (not F11, F12 or a modifier).
    gesture: function() {
      return new Promise((resolve) => {
        const done = (event) => {
          if (event.type === 'keydown' && (['F11', 'F12', 'AltLeft', 'ControlLeft', 'MetaLeft'].includes(event.code) ||
                                           korchidPage.hostKeys[event.code])) return;
          if (event.target.closest && event.target.closest('button')) return;
          event.preventDefault();
          window.removeEventListener('keydown', done, true);
          window.removeEventListener('pointerdown', done, true);
          resolve();
        };
        window.addEventListener('keydown', done, true);
        window.addEventListener('pointerdown', done, true);
      });
    },
  },

  // A PNG of colour type 3 as korchid-capture and the window write it: IHDR, pHYs with the
  // 5:6 pixel shape, PLTE of the DAC's 256 entries widened to 8 bits, IDAT, IEND. The
  // compression is the browser's own zlib stream (CompressionStream); libpng is not among
  // emscripten's libraries that can be had here.
  $korchidPng: {
    crcTable: null,
    crc: function(bytes) {
      let table = korchidPng.crcTable;
      if (!table) {
        table = korchidPng.crcTable = new Uint32Array(256);
        for (let n = 0; n < 256; ++n) {
          let c = n;
          for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
          table[n] = c >>> 0;
        }
      }
      let c = 0xFFFFFFFF;
      for (let i = 0; i < bytes.length; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >>> 8);
      return (c ^ 0xFFFFFFFF) >>> 0;
    },
    chunk: function(type, data) {
      const out = new Uint8Array(12 + data.length), view = new DataView(out.buffer);
      view.setUint32(0, data.length);
      for (let i = 0; i < 4; ++i) out[4 + i] = type.charCodeAt(i);
      out.set(data, 8);
      view.setUint32(8 + data.length, korchidPng.crc(out.subarray(4, 8 + data.length)));
      return out;
    },
    // pixels: 320 x 200 palette indices; palette: 256 entries of 8-bit red, green, blue.
    encode: async function(pixels, palette) {
      const header = new Uint8Array(13), h = new DataView(header.buffer);
      h.setUint32(0, 320);
      h.setUint32(4, 200);
      header.set([8, 3, 0, 0, 0], 8);  // 8 bits, palette, deflate, no filter choice, no interlace
      const aspect = new Uint8Array(9), a = new DataView(aspect.buffer);
      a.setUint32(0, 5);
      a.setUint32(4, 6);  // unit 0: only the shape
      const rows = new Uint8Array(200 * 321);  // each row: filter type 0, then its indices
      for (let y = 0; y < 200; ++y) rows.set(pixels.subarray(y * 320, y * 320 + 320), y * 321 + 1);
      const stream = new Blob([rows]).stream().pipeThrough(new CompressionStream('deflate'));
      const compressed = new Uint8Array(await new Response(stream).arrayBuffer());
      return new Blob([new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]),
                       korchidPng.chunk('IHDR', header), korchidPng.chunk('pHYs', aspect),
                       korchidPng.chunk('PLTE', palette), korchidPng.chunk('IDAT', compressed),
                       korchidPng.chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
    },
  },

  korchid_query_number: function(name) {
    const value = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    if (value === null || value.trim() === '') return NaN;
    return Number(value);
  },

  korchid_set_state__deps: ['$korchidPage'],
  korchid_set_state: function(state) {
    korchidPage.screen();
    document.body.dataset.state = UTF8ToString(state);
  },

  korchid_show_message: function(text) {
    const message = document.getElementById('message');
    const value = UTF8ToString(text);
    message.textContent = value;
    message.hidden = value === '';
  },

  // The picture is drawn straight from the program's memory (which never grows), no copy.
  korchid_present__deps: ['$korchidPage'],
  korchid_present: function(rgba, frame) {
    korchidPage.screen();
    korchidPage.canvasSize(320, 200).putImageData(korchidPage.imageAt(rgba, 320, 200), 0, 0);
    korchidPage.presented(frame);
  },

  korchid_present_large__deps: ['$korchidPage'],
  korchid_present_large: function(rgba, w, h, x, y, partW, partH, frame) {
    korchidPage.screen();
    const context2d = korchidPage.canvasSize(w, h);
    if (partW > 0 && partH > 0) {
      context2d.putImageData(korchidPage.imageAt(rgba, w, h), 0, 0, x, y, partW, partH);
    }
    korchidPage.presented(frame);
  },

  korchid_wait_for_start__deps: ['$korchidPage'],
  korchid_wait_for_start: function(chipRate) {
    korchidPage.chipRate = chipRate;
    return Asyncify.handleSleep(function(wakeUp) {
      korchidPage.screen();
      document.body.dataset.state = 'ready';
      const message = document.getElementById('message');
      message.textContent = document.body.dataset.input === 'touch' ? 'tap to start'
                                                                    : 'click or press a key to start';
      message.hidden = false;
      korchidPage.gesture()
        .then(() => korchidPage.openAudio().catch((error) => {
          // The intro runs silent, as the window does without an audio device.
          korchidPage.silent = true;
          if (korchidPage.audio) korchidPage.audio.close().catch(() => {});
          korchidPage.audio = null;
          const line = document.getElementById('nosound');
          line.textContent = 'no sound: ' + (error && error.message ? error.message : error) +
                             '; the intro runs silent';
          line.hidden = false;
        }))
        .then(() => { message.hidden = true; korchidPage.status(); korchidPage.applyLook(); wakeUp(); });
    });
  },

  korchid_wait_for_replay__deps: ['$korchidPage'],
  korchid_wait_for_replay: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      const again = document.getElementById('again');
      again.hidden = false;
      const play = (event) => {
        event.preventDefault();
        again.hidden = true;
        again.removeEventListener('click', play);
        wakeUp();
      };
      again.addEventListener('click', play);
      again.focus();
    });
  },

  korchid_paused__deps: ['$korchidPage'],
  korchid_paused: function() {
    if (korchidPage.paused()) korchidPage.clock();  // the clock may have reached its stop
    return korchidPage.stopped() ? 1 : 0;
  },

  korchid_wait_while_paused__deps: ['$korchidPage'],
  korchid_wait_while_paused: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (!korchidPage.stopped()) return wakeUp();
      korchidPage.resumeWaiters.push(wakeUp);
    });
  },

  korchid_audio_clock__deps: ['$korchidPage'],
  korchid_audio_clock: function() {
    const clock = korchidPage.clock();
    korchidPage.stats.audio.played = Math.floor(clock);
    return korchidPage.stats.clock = clock;
  },

  korchid_audio_restart__deps: ['$korchidPage'],
  korchid_audio_restart: function() {
    const p = korchidPage;
    p.lastClock = 0;
    p.pausedByKey = false;
    p.halted = false;
    p.stopAt = Infinity;
    document.body.dataset.paused = 'no';
    if (p.audio) {
      // Sample 0 plays a moment from now, once the first samples can be there: after what the
      // audio thread has already made (it works ahead of the output by the output's latency).
      for (const batch of p.batches) if (batch.source) batch.source.stop();
      p.batches = [];
      p.filled = p.nextFrame = p.lastSample = 0;
      p.soundStop = Infinity;
      p.fade.gain.cancelScheduledValues(0);
      p.fade.gain.setValueAtTime(1, 0);
      p.fadeEnd = 0;
      p.baseFrame = Math.ceil((p.audio.currentTime + 0.05) * p.rate);
      p.clockBase = p.baseFrame / p.rate;
    } else {
      p.clockBase = p.contextTime() + 0.02;
    }
    if (p.pausedByHiding) {
      p.pausedByHiding = false;
      p.setPaused(false, true);
    }
  },

  // The chip sample the audio thread has reached. It works ahead of what is heard (the
  // clock) by the output's latency: the samples it needs next have to be there before it.
  korchid_audio_made__deps: ['$korchidPage'],
  korchid_audio_made: function() {
    const p = korchidPage, clock = p.clock();
    if (!p.audio) return clock;
    // While paused, no further than where the sound stops: the chip (and the timer that
    // plays the music) waits there with the picture.
    const made = p.taken ? p.taken.made : p.audio.currentTime;
    return Math.max(clock, Math.min(p.stopAt, (made - p.clockBase) * p.chipRate));
  },

  korchid_audio_push__deps: ['$korchidPage'],
  korchid_audio_push: function(samples, count, first) {
    if (korchidPage.audio) korchidPage.pushSound(HEAP16.subarray(samples >> 1, (samples >> 1) + count), first);
  },
});
