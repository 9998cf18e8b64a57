// What reaches the page's audio output, seen from inside the page (run there before the
// page's own scripts, with evaluateOnNewDocument). Every node the page connects to the
// output is connected to a tap too: an AudioWorkletNode that keeps the last seconds it
// heard by their context frame and adds their statistics to window.korchid.audio (sum,
// squares, samples, peak). window.korchidOutput(frame, count) gives the frames it heard.
export function installOutputTap() {
  const Real = window.AudioContext;
  if (!Real) return;
  const kKept = 1 << 18;  // frames, about 6 s
  const code = `
    class OutputTap extends AudioWorkletProcessor {
      constructor() {
        super();
        this.kept = new Float32Array(${kKept});
        this.end = 0;  // frames before this were heard
        this.fresh();
        this.port.onmessage = (event) => {
          const [from, count] = event.data, out = new Float32Array(count);
          const kept = from >= this.end - ${kKept} && from + count <= this.end;
          for (let i = 0; kept && i < count; ++i) out[i] = this.kept[(from + i) % ${kKept}];
          this.port.postMessage({ heard: kept ? out : null });
        };
      }
      fresh() { this.stats = { sum: 0, squares: 0, samples: 0, peak: 0 }; }
      process(inputs) {
        const input = inputs[0][0], stats = this.stats, frames = 128;
        for (let i = 0; i < frames; ++i) {
          const value = input ? input[i] : 0;
          this.kept[(currentFrame + i) % ${kKept}] = value;
          stats.sum += value;
          stats.squares += value * value;
          stats.peak = Math.max(stats.peak, Math.abs(value));
        }
        stats.samples += frames;
        this.end = currentFrame + frames;
        if (stats.samples >= 4096) {
          this.port.postMessage({ stats });
          this.fresh();
        }
        return true;
      }
    }
    registerProcessor('output-tap', OutputTap);`;
  const connect = AudioNode.prototype.connect;
  let answer = null;
  window.AudioContext = class extends Real {
    constructor(...options) {
      super(...options);
      window.korchidOutputRate = this.sampleRate;
      const url = URL.createObjectURL(new Blob([code], { type: 'application/javascript' }));
      this.tap = this.audioWorklet.addModule(url).then(() => {
        const tap = new AudioWorkletNode(this, 'output-tap', { outputChannelCount: [1] });
        tap.port.onmessage = (event) => {
          if (event.data.stats) {
            const total = window.korchid.audio, part = event.data.stats;
            for (const key of ['sum', 'squares', 'samples']) total[key] = (total[key] || 0) + part[key];
            total.peak = Math.max(total.peak || 0, part.peak);
          } else if (answer) {
            answer(event.data.heard);
          }
        };
        connect.call(tap, this.destination);  // silent, but pulled by the output
        window.korchidOutput = (frame, count) => new Promise((resolve) => {
          answer = resolve;
          tap.port.postMessage([frame, count]);
        });
        return tap;
      });
      if (window.korchid) Object.assign(window.korchid.audio, { sum: 0, squares: 0, samples: 0, peak: 0 });
    }
  };
  AudioNode.prototype.connect = function (target, ...rest) {
    const result = connect.call(this, target, ...rest);
    if (target instanceof AudioDestinationNode && this.context.tap) {
      this.context.tap.then((tap) => connect.call(this, tap));
    }
    return result;
  };
}
