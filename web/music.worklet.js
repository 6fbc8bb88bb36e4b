// SPDX-License-Identifier: GPL-2.0-or-later
// The music as the chosen device sounds: libopenmpt (chiptune3's build) renders the module at the
// device's own rate; each output sample holds the latest device sample, cut to the device's steps and
// filtered like its output stage, as the native player does.
import libopenmptPromise from './libopenmpt.worklet.js';

let lib = null;
const ready = libopenmptPromise().then((m) => { lib = m; });

const Chunk = 512;
const OutputGain = 0.9;
const InterpolationFilterLength = 3;  // libopenmpt's render parameter

function lowpassCoefficient(cutoffHz, rateHz) {
  const w = 2 * Math.PI * cutoffHz / rateHz;
  return w / (1 + w);
}

function quantise(sample, levels) {
  const half = levels / 2;
  let step = sample * half;
  step = step < 0 ? Math.trunc(step - 0.5) : Math.trunc(step + 0.5);
  return Math.min(half - 1, Math.max(-half, step)) / half;
}

// An ASCII text in libopenmpt's memory (a worklet has no TextEncoder).
function cString(text) {
  const at = lib._malloc(text.length + 1);
  for (let i = 0; i < text.length; ++i) lib.HEAPU8[at + i] = text.charCodeAt(i);
  lib.HEAPU8[at + text.length] = 0;
  return at;
}

class VaskMusic extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const c = options.processorOptions.character;
    this.rate = c.sourceRateHz;
    this.levels = c.levels;
    this.low = c.lowpassHz > 0 ? lowpassCoefficient(c.lowpassHz, sampleRate) : 0;
    this.high = c.highpassHz > 0 ? 1 - lowpassCoefficient(c.highpassHz, sampleRate) : 0;
    this.module = 0;
    this.phase = 0;
    this.held = 0;
    this.count = 0;
    this.next = 0;
    this.low1 = this.low2 = this.highIn = this.highOut = 0;
    this.port.onmessage = (e) => ready.then(() => this.load(e.data));
  }

  load(bytes) {
    const data = new Uint8Array(bytes);
    const at = lib._malloc(data.length);
    lib.HEAPU8.set(data, at);
    const module = lib._openmpt_module_create_from_memory(at, data.length, 0, 0, 0);
    lib._free(at);
    if (!module) {
      this.port.postMessage({ error: 'the music module cannot be read' });
      return;
    }
    lib._openmpt_module_set_repeat_count(module, -1);
    // A DOS mixer: no Amiga filter model, no interpolation between sample points.
    const key = cString('render.resampler.emulate_amiga'), value = cString('0');
    lib._openmpt_module_ctl_set_text(module, key, value);
    lib._free(key);
    lib._free(value);
    lib._openmpt_module_set_render_param(module, InterpolationFilterLength, 1);
    this.source = lib._malloc(Chunk * 4);
    this.module = module;
    this.port.postMessage({ playing: true });
  }

  nextSourceSample() {
    if (this.next === this.count) {
      this.next = 0;
      this.count = lib._openmpt_module_read_float_mono(this.module, this.rate, Chunk, this.source);
      if (this.count === 0) return 0;
    }
    return quantise(lib.HEAPF32[(this.source >> 2) + this.next++], this.levels);
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    if (!this.module || this.rate <= 0) return true;
    for (let i = 0; i < out.length; ++i) {
      this.phase -= this.rate;
      while (this.phase < 0) {
        this.phase += sampleRate;
        this.held = this.nextSourceSample();
      }
      let s = this.held;
      if (this.low > 0) {
        this.low1 += this.low * (s - this.low1);
        this.low2 += this.low * (this.low1 - this.low2);
        s = this.low2;
      }
      if (this.high > 0) {
        this.highOut = this.high * (this.highOut + s - this.highIn);
        this.highIn = s;
        s = this.highOut;
      }
      out[i] = Math.max(-1, Math.min(1, s)) * OutputGain;
    }
    return true;
  }
}

registerProcessor('vask-music', VaskMusic);
