// The page's side of the browser host (page.h): the canvas, Web Audio, the keyboard and the
// page's state. Everything else, the program, the PC and the chip, is the C++ side's.
mergeInto(LibraryManager.library, {
  $korchidPage: {
    chipRate: 3579545 / 72,
    ringSize: 1 << 15,       // samples the audio thread holds, about 0.66 s
    canvas: null,
    context2d: null,
    image: null,
    audio: null,             // AudioContext
    node: null,              // AudioWorkletNode
    clockBase: 0,            // context seconds at sample 0 of the run
    // What the page shows of itself to its tests: presents and the sound's statistics.
    stats: { frames: 0, audio: { sum: 0, squares: 0, samples: 0, peak: 0 } },

    screen: function() {
      if (!korchidPage.canvas) {
        korchidPage.canvas = document.getElementById('screen');
        korchidPage.context2d = korchidPage.canvas.getContext('2d', { alpha: false });
        korchidPage.image = korchidPage.context2d.createImageData(320, 200);
        window.korchid = korchidPage.stats;
      }
      return korchidPage.context2d;
    },

    // The audio thread's side: a ring of samples by their number in the run, played at
    // the context frame that the run's clock gives them; a sample that came too late
    // is silence, so picture and sound stay together.
    processor: function() {
      class ChipOutput extends AudioWorkletProcessor {
        constructor(options) {
          super();
          this.size = options.processorOptions.ringSize;
          this.step = options.processorOptions.chipRate / sampleRate;
          this.ring = new Float32Array(this.size);
          this.written = new Float64Array(this.size).fill(-1);  // sample number held there
          this.baseFrame = Infinity;
          this.stats = { sum: 0, squares: 0, samples: 0, peak: 0 };
          this.port.onmessage = (event) => {
            const m = event.data;
            if (m.base !== undefined) this.baseFrame = Math.round(m.base * sampleRate);
            if (m.samples) {
              for (let i = 0; i < m.samples.length; ++i) {
                const n = m.first + i, slot = n % this.size;
                this.ring[slot] = m.samples[i];
                this.written[slot] = n;
              }
            }
          };
        }
        sample(n) {
          const slot = n % this.size;
          return this.written[slot] === n ? this.ring[slot] : 0;
        }
        process(inputs, outputs) {
          const out = outputs[0][0];
          for (let i = 0; i < out.length; ++i) {
            const position = (currentFrame + i - this.baseFrame) * this.step;
            let value = 0;
            if (position >= 0) {
              const n = Math.floor(position), t = position - n;
              value = this.sample(n) * (1 - t) + this.sample(n + 1) * t;
            }
            out[i] = value;
            this.stats.sum += value;
            this.stats.squares += value * value;
            this.stats.peak = Math.max(this.stats.peak, Math.abs(value));
          }
          this.stats.samples += out.length;
          if (this.stats.samples >= 8192) {
            this.port.postMessage(this.stats);
            this.stats = { sum: 0, squares: 0, samples: 0, peak: 0 };
          }
          return true;
        }
      }
      registerProcessor('chip-output', ChipOutput);
    },

    openAudio: async function() {
      const Context = window.AudioContext || window.webkitAudioContext;
      try {
        korchidPage.audio = new Context({ sampleRate: 49716, latencyHint: 'interactive' });
      } catch (e) {
        korchidPage.audio = new Context({ latencyHint: 'interactive' });  // resampled here
      }
      const audio = korchidPage.audio;
      if (!audio.audioWorklet) {
        // Outside a secure context (https or this machine) there is no AudioWorklet: the
        // context's clock still paces the intro, silently.
        console.warn('K-ORCHID: no AudioWorklet here (the page needs https for its sound)');
        await audio.resume();
        return;
      }
      const code = '(' + korchidPage.processor.toString() + ')();';
      const url = URL.createObjectURL(new Blob([code], { type: 'application/javascript' }));
      await audio.audioWorklet.addModule(url);
      URL.revokeObjectURL(url);
      korchidPage.node = new AudioWorkletNode(audio, 'chip-output', {
        numberOfInputs: 0, outputChannelCount: [1],
        processorOptions: { ringSize: korchidPage.ringSize, chipRate: korchidPage.chipRate },
      });
      korchidPage.node.port.onmessage = (event) => {
        const total = korchidPage.stats.audio, part = event.data;
        total.sum += part.sum;
        total.squares += part.squares;
        total.samples += part.samples;
        total.peak = Math.max(total.peak, part.peak);
      };
      korchidPage.node.connect(audio.destination);
      await audio.resume();
    },

    // Context seconds now: the output timestamp carried forward on the page's clock, which
    // runs smoothly where currentTime moves in steps of whole audio blocks.
    contextTime: function() {
      const audio = korchidPage.audio;
      if (!audio) return 0;
      if (audio.getOutputTimestamp) {
        const stamp = audio.getOutputTimestamp();
        if (stamp.contextTime > 0 || stamp.performanceTime > 0) {
          return stamp.contextTime + (performance.now() - stamp.performanceTime) / 1000;
        }
      }
      return audio.currentTime;
    },

    // The fullscreen button and the key handling, once the program is there.
    bindKeys: function() {
      const button = document.getElementById('fullscreen');
      if (button) {
        button.addEventListener('click', () => {
          const stage = document.getElementById('stage');
          if (document.fullscreenElement) document.exitFullscreen();
          else if (stage.requestFullscreen) stage.requestFullscreen();
        });
      }
      const onKey = (event, down) => {
        if (event.code === 'F11' || event.code === 'F12' || document.body.dataset.state !== 'running') return;
        if (Module.ccall('korchid_key', 'number', ['string', 'number'], [event.code, down ? 1 : 0])) {
          event.preventDefault();
        }
      };
      window.addEventListener('keydown', (event) => onKey(event, true));
      window.addEventListener('keyup', (event) => onKey(event, false));
    },

    // Resolves on the first click or key press after now (not F11, F12 or a modifier).
    gesture: function() {
      return new Promise((resolve) => {
        const done = (event) => {
          if (event.type === 'keydown' && ['F11', 'F12', 'AltLeft', 'ControlLeft', 'MetaLeft'].includes(event.code)) return;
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

  korchid_present__deps: ['$korchidPage'],
  korchid_present: function(rgba) {
    const context2d = korchidPage.screen();
    korchidPage.image.data.set(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4));
    context2d.putImageData(korchidPage.image, 0, 0);
    ++korchidPage.stats.frames;
  },

  korchid_wait_for_start__deps: ['$korchidPage', 'korchid_show_message', 'korchid_set_state'],
  korchid_wait_for_start: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      korchidPage.screen();
      korchidPage.bindKeys();
      document.body.dataset.state = 'ready';
      const message = document.getElementById('message');
      message.textContent = 'click or press a key to start';
      message.hidden = false;
      korchidPage.gesture()
        .then(() => korchidPage.openAudio())
        .then(() => { message.hidden = true; wakeUp(); })
        .catch((error) => {
          message.textContent = 'no sound output: ' + error;
          document.body.dataset.state = 'error';
        });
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

  korchid_audio_clock__deps: ['$korchidPage'],
  korchid_audio_clock: function() {
    return Math.max(0, (korchidPage.contextTime() - korchidPage.clockBase) * korchidPage.chipRate);
  },

  korchid_audio_restart__deps: ['$korchidPage'],
  korchid_audio_restart: function() {
    // Sample 0 plays a moment from now, once the first samples can be there.
    korchidPage.clockBase = korchidPage.contextTime() + 0.02;
    if (korchidPage.node) korchidPage.node.port.postMessage({ base: korchidPage.clockBase });
  },

  korchid_audio_push__deps: ['$korchidPage'],
  korchid_audio_push: function(samples, count, first) {
    if (!korchidPage.node) return;
    const data = new Float32Array(count);
    const source = HEAP16.subarray(samples >> 1, (samples >> 1) + count);
    for (let i = 0; i < count; ++i) data[i] = source[i] / 32768;
    korchidPage.node.port.postMessage({ first: first, samples: data }, [data.buffer]);
  },
});
