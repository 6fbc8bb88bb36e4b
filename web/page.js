// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: loading, the canvas, keys, the music, the application file at the end.
const status = document.getElementById('status');
const canvas = document.getElementById('screen');
const typing = document.getElementById('typing');
const context2d = canvas.getContext('2d', { alpha: false });
const say = (text) => { status.textContent = text; };

// What the test and the figures look at.
const vask = { firstFrameMs: null, frames: 0, presentMs: [], file: null, sent: null, audio: null };
window.vask = vask;

// The group's settings beside index.html (optional): { "submissionUrl": "https://..." }.
const configLoad = fetch('config.json', { cache: 'no-cache' })
  .then((r) => (r.ok ? r.json() : {}))
  .catch(() => ({}));
// The group's kit (vaskkit build puts it there); without it the program's own.
const kitLoad = fetch('kit.bin')
  .then((r) => (r.ok ? r.arrayBuffer() : null))
  .catch(() => null);
const musicLoad = fetch('music.mod')
  .then((r) => (r.ok ? r.arrayBuffer() : null))
  .catch(() => null);

// Sound: the context is made once the first picture is up (suspended), so the music engine loads
// while the menu waits and never delays that picture; the key or tap that chooses lets it play, as
// browsers allow sound only after a gesture.
let audio = null;
// Why there is no sound, on the status line (the program runs on without it).
function noSound(text) {
  if (!vask.file) say(text);
}
function setUpAudio() {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!Context || !window.AudioWorkletNode) {
    noSound('No sound in this browser: the program runs silent.');
    return;
  }
  const context = new Context();
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(context.destination);
  const ready = context.audioWorklet.addModule('music.worklet.js').then(
    () => true,
    () => { noSound('The music could not be loaded: the program runs silent.'); return false; });
  audio = { context, analyser, ready, node: null };
  vask.audio = audio;
}
function allowSound() {
  if (audio && audio.context.state === 'suspended') audio.context.resume();
}

function startMusic(deviceCode, character) {
  if (!audio) setUpAudio();  // a key typed before the first picture was up
  if (!audio) return;
  allowSound();
  Promise.all([audio.ready, musicLoad]).then(([ready, bytes]) => {
    if (!ready) return;
    if (!bytes) {
      noSound('The music file is missing: the program runs silent.');
      return;
    }
    const node = new AudioWorkletNode(audio.context, 'vask-music', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1],
      processorOptions: { character },
    });
    node.port.onmessage = (e) => { if (e.data.error) noSound(`No music: ${e.data.error}.`); };
    node.connect(audio.analyser);
    node.port.postMessage(bytes, [bytes]);
    audio.node = node;
    audio.device = deviceCode;
  });
}

// The PC speaker: a square wave from a tone until the next (0 stops it).
let speaker = null;
function tone(hz) {
  if (speaker) {
    speaker.stop();
    speaker = null;
  }
  if (!audio || audio.context.state !== 'running' || hz <= 0) return;
  const osc = audio.context.createOscillator();
  const gain = audio.context.createGain();
  osc.type = 'square';
  osc.frequency.value = hz;
  gain.gain.value = 0.15;
  osc.connect(gain).connect(audio.context.destination);
  osc.start();
  speaker = osc;
}

// The application file: a download, and sent to the group when config.json names where.
function offerFile(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.textContent = name;
  vask.file = { name, size: bytes.length };
  status.replaceChildren('Your application: ', link);
  link.click();
  configLoad.then((config) => {
    if (!config.submissionUrl) return;
    const note = document.createElement('span');
    note.textContent = ' · sending it to the group…';
    status.append(note);
    fetch(config.submissionUrl, {
      method: 'POST', body: bytes,
      headers: { 'Content-Type': 'application/octet-stream', 'X-Application-File': name },
    }).then((r) => {
      vask.sent = r.ok;
      note.textContent = r.ok ? ' · the group has received it.'
                              : ` · sending failed (${r.status}): please send the file yourself.`;
    }, () => {
      vask.sent = false;
      note.textContent = ' · the group could not be reached: please send the file yourself.';
    });
  });
}

function finished(exitStatus) {
  vask.exitStatus = exitStatus;
  if (audio && audio.node) audio.node.disconnect();
  if (!vask.file) say('');
}

let program = null;

async function loadWithProgress(url, progress) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: ${response.status}`);
  const total = Number(response.headers.get('Content-Length')) || 0;
  const reader = response.body.getReader();
  const parts = [];
  let got = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    got += value.length;
    progress(got, total);
  }
  const bytes = new Uint8Array(got);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return bytes.buffer;
}

function present() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.floor(window.innerWidth * ratio), height = Math.floor(window.innerHeight * ratio);
  const scale = program._vask_fitting_scale(1, width, height);
  const started = performance.now();
  const at = program._vask_present(1, scale);
  if (at) {
    const w = program._vask_picture_width(), h = program._vask_picture_height();
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    canvas.style.width = `${w / ratio}px`;
    canvas.style.height = `${h / ratio}px`;
    const pixels = new Uint8ClampedArray(program.HEAPU8.buffer, at, w * h * 4);
    context2d.putImageData(new ImageData(pixels, w, h), 0, 0);
    vask.frames++;
    if (vask.presentMs.length < 4096) vask.presentMs.push(performance.now() - started);
    if (vask.firstFrameMs === null) {
      vask.firstFrameMs = performance.now();
      say('');
      setUpAudio();
    }
  }
  requestAnimationFrame(present);
}

function keyDown(e) {
  allowSound();
  if (!program || e.isComposing) return;
  if (program.ccall('vask_key_down', 'number', ['string', 'string', 'number', 'number', 'number'],
                    [e.key, e.code, e.ctrlKey, e.altKey, e.metaKey])) {
    e.preventDefault();
  }
}
document.addEventListener('keydown', keyDown);
document.addEventListener('paste', (e) => {
  if (!program) return;
  program.ccall('vask_type_text', null, ['string'], [e.clipboardData.getData('text')]);
  e.preventDefault();
});
// A tap raises the on-screen keyboard; what it types arrives as input events when it sends no keys.
document.addEventListener('pointerdown', (e) => {
  allowSound();
  if (!e.target.closest('a, #about')) typing.focus();  // links stay links
});
typing.addEventListener('input', (e) => {
  if (!program) return;
  if (e.inputType === 'deleteContentBackward') {
    program.ccall('vask_key_down', 'number', ['string', 'string', 'number', 'number', 'number'],
                  ['Backspace', 'Backspace', 0, 0, 0]);
  } else if (e.inputType === 'insertLineBreak') {
    program.ccall('vask_type_text', null, ['string'], ['\n']);
  } else if (e.data) {
    program.ccall('vask_type_text', null, ['string'], [e.data]);
  }
  typing.value = '';
});

document.getElementById('about-link').addEventListener('click', (e) => e.preventDefault());

if (typeof WebAssembly !== 'object' || typeof createVaskapp !== 'function') {
  say('This browser cannot run WebAssembly, which the application generator needs.');
} else {
  // The program with a progress line; the module beside it.
  let musicState = 'loading';
  musicLoad.then((bytes) => { musicState = bytes ? 'loaded' : 'missing'; });
  const progress = (got, total) => {
    if (vask.firstFrameMs === null) {
      say(`Loading the program: ${Math.round(got / 1024)}${total ? ` of ${Math.round(total / 1024)}` : ''} KiB · music ${musicState}`);
    }
  };
  configLoad.then((config) => {
    if (config.sourceUrl) document.getElementById('source-link').href = config.sourceUrl;
  });
  Promise.all([loadWithProgress('vaskapp.wasm', progress), kitLoad])
    .then(([wasmBinary, kit]) => createVaskapp({
      wasmBinary,
      vaskKit: kit ? new Uint8Array(kit) : null,
      vaskHost: { startMusic, tone, offerFile, finished, refuse: (text) => { vask.refused = text; say(text); } },
      print: () => {},  // the launcher's console text shows on the canvas
      printErr: (text) => console.warn(text),
      onRuntimeInitialized() {
        program = this;
        document.getElementById('version').textContent = this.UTF8ToString(this._vask_version());
        requestAnimationFrame(present);
      },
    }))
    .catch((error) => say(`The program could not start: ${error}`));
  vask.waiting = () => program !== null && program._vask_waiting_for_key() === 1;
  vask.pending = () => (program ? program._vask_pending_keys() : 0);
}
