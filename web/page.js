// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: loading, the canvas, keys, the music, the application file at the end,
// the keys for touch screens and the text of the screen for screen readers.
import { devicePrompt as promptFor, loadGroupSettings, showGroup, submitApplication } from './group.js';

const status = document.getElementById('status');
const canvas = document.getElementById('screen');
const stage = document.getElementById('stage');
const typing = document.getElementById('typing');
const result = document.getElementById('result');
const reader = document.getElementById('reader');
const pageText = document.getElementById('page-text');
const context2d = canvas.getContext('2d', { alpha: false });
const say = (text, alarm = false) => {
  status.textContent = text;
  status.classList.toggle('alarm', alarm);
};
say('Loading…');

// What the test and the figures look at.
const vask = { firstFrameMs: null, frames: 0, presentMs: [], file: null, sent: null, audio: null, underway: false };
window.vask = vask;

const groupLoad = loadGroupSettings();
// The group's kit (vaskkit build puts it there); without it the program's own.
const kitLoad = fetch('kit.bin')
  .then((r) => (r.ok ? r.arrayBuffer() : null))
  .catch(() => null);
const musicLoad = fetch('music.mod')
  .then((r) => (r.ok ? r.arrayBuffer() : null))
  .catch(() => null);

// Touch screens get the program's keys as buttons and a picture that fills their width.
const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
document.body.classList.toggle('touch', touch);
function orient() {
  document.body.classList.toggle('landscape', window.innerWidth > window.innerHeight);
}
orient();
window.addEventListener('resize', orient);

// Sound: the context is made once the first picture is up (suspended), so the music engine loads
// while the menu waits and never delays that picture; the key or tap that chooses lets it play, as
// browsers allow sound only after a gesture.
let audio = null;
// Why there is no sound, on the status line (the program runs on without it).
function noSound(text) {
  if (!vask.file && !vask.ended) say(text);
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

// The end: the file's name, its download and what became of sending it, beside the picture.
function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text) e.textContent = text;
  return e;
}
function showResult(...children) {
  result.replaceChildren(...children);
  result.hidden = false;
  document.body.classList.add('ended');
}

function offerFile(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = element('a', 'button', 'Download it again');
  link.href = url;
  link.download = name;
  link.id = 'download';
  vask.file = { name, size: bytes.length };
  const heading = element('p', '', 'Your application is ready: ');
  heading.append(element('span', 'file', name), ` (${bytes.length} bytes), saved to your downloads.`);
  const sending = element('p', 'sending');
  const actions = element('p');
  actions.append(link);
  showResult(heading, sending, actions);
  say(`Your application ${name} is saved to your downloads.`);
  link.click();
  groupLoad.then((group) => {
    if (!group.submissionUrl) {
      sending.textContent = group.contact ? `Send the file to the group: ${group.contact}.` : '';
      return;
    }
    const send = () => {
      sending.className = 'sending';
      sending.textContent = 'Sending it to the group…';
      submitApplication(group.submissionUrl, name, bytes).then(({ ok, why }) => {
        vask.sent = ok;
        sending.className = ok ? 'sending arrived' : 'sending failed';
        if (ok) {
          sending.textContent = 'The group has received it. You are done.';
          say(`Your application ${name} is saved and the group has received it.`);
          return;
        }
        sending.textContent = `Sending it to the group failed: ${why}. ` +
          (group.contact ? `Please send the file yourself to ${group.contact}, or try again.`
                         : 'Please send the file to the group yourself, or try again.');
        say(`Your application ${name} is saved, but sending it failed: ${why}.`, true);
        const retry = element('button', '', 'Try sending again');
        retry.type = 'button';
        retry.id = 'retry';
        retry.addEventListener('click', () => { retry.remove(); send(); });
        actions.append(' ', retry);
      });
    };
    send();
  });
}

function finished(exitStatus) {
  vask.exitStatus = exitStatus;
  vask.ended = true;
  vask.underway = false;
  if (audio && audio.node) audio.node.disconnect();
  if (vask.file) return;
  // The program's own ending gives 1 (as the original's did); anything else is an error number.
  if (exitStatus !== 1) {
    const text = `The application file could not be written (error ${exitStatus}), so nothing was saved. ` +
                 'Reload the page to start again; a handle without / or \\ makes a name that can be written.';
    say(text, true);
    showResult(element('p', 'failed', text));
  } else {
    say('The program has ended without an application file. Reload the page to start again.');
  }
}

let program = null;

// Text into the program through its heap (a paste may be long; the stack is small), cut to what the
// type-ahead can still take.
function withText(text, call) {
  const bytes = program.lengthBytesUTF8(text) + 1;
  const at = program._malloc(bytes);
  if (!at) return;
  try {
    program.stringToUTF8(text, at, bytes);
    call(at);
  } finally {
    program._free(at);
  }
}
function typeText(text) {
  if (!program || !text) return;
  const room = program._vask_type_ahead_room();
  if (room <= 0) return;
  withText(text.length > room ? text.slice(0, room) : text, (at) => program._vask_type_text(at));
  started();
}
function typeKey(key, code = key, ctrl = false, alt = false, meta = false) {
  if (!program) return;
  withText(key, (k) => withText(code, (c) => program._vask_key_down(k, c, ctrl, alt, meta)));
  started();
}
// From the first key the program is given, leaving the page would lose the interview: ask first.
let devicePrompt = promptFor(null);
kitLoad.then((kit) => { devicePrompt = promptFor(kit); });
function started() {
  drawSoon();
  if (vask.ended || vask.underway) return;
  vask.underway = true;
  if (status.textContent === devicePrompt) say('');
}
window.addEventListener('beforeunload', (e) => {
  if (!vask.underway) return;
  e.preventDefault();
  e.returnValue = '';
});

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

// The picture's size: the largest whole scale that fits, crisp; where none does (a small window) or
// a touch screen would be left mostly empty, it fills the space at any scale, drawn at the next
// whole scale above and smoothed by the browser.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.floor(stage.clientWidth * ratio));
  const height = Math.max(1, Math.floor(stage.clientHeight * ratio));
  const exact = Math.min(width / 720, height / 540);
  const whole = program._vask_fitting_scale(1, width, height);
  if (exact >= 1 && (whole >= 2 || !touch)) {
    return { scale: Math.min(whole, 8), cssWidth: (720 * whole) / ratio, cssHeight: (540 * whole) / ratio, smooth: false };
  }
  return { scale: Math.min(Math.max(Math.ceil(exact), 1), 8), cssWidth: (720 * exact) / ratio,
           cssHeight: (540 * exact) / ratio, smooth: true };
}

// Drawn at every animation frame while the program runs; while it rests at a key wait (or has
// ended) only when the cursor or a blinking character changes, or a key, a tap or a resize comes.
let frameRequested = false;
let restTimer = null;
function present() {
  frameRequested = false;
  try {
    draw();
  } finally {
    if (program._vask_resting()) {
      restTimer = setTimeout(() => { restTimer = null; drawSoon(); }, program._vask_next_blink_ms() + 1);
    } else {
      drawSoon();
    }
  }
}
function drawSoon() {
  if (restTimer !== null) {
    clearTimeout(restTimer);
    restTimer = null;
  }
  if (!frameRequested && program) {
    frameRequested = true;
    requestAnimationFrame(present);
  }
}
new ResizeObserver(() => drawSoon()).observe(stage);  // a window, or the lines around the picture

function draw() {
  const size = fit();
  const started = performance.now();
  const at = program._vask_present(1, size.scale);
  const width = `${size.cssWidth}px`, height = `${size.cssHeight}px`;
  if (canvas.style.width !== width || canvas.style.height !== height) {
    canvas.style.width = width;
    canvas.style.height = height;
    canvas.classList.toggle('smooth', size.smooth);
  }
  if (!at) return;
  const w = program._vask_picture_width(), h = program._vask_picture_height();
  if (canvas.width !== w || canvas.height !== h) {
    canvas.width = w;
    canvas.height = h;
  }
  // Only the part that changed (the cursor's cell, blinking cells) goes to the canvas.
  const pixels = new Uint8ClampedArray(program.HEAPU8.buffer, at, w * h * 4);
  const dirtyWidth = program._vask_dirty(2), dirtyHeight = program._vask_dirty(3);
  if (dirtyWidth > 0) {
    context2d.putImageData(new ImageData(pixels, w, h), 0, 0, program._vask_dirty(0), program._vask_dirty(1),
                           dirtyWidth, dirtyHeight);
  }
  vask.frames++;
  if (vask.drawn && vask.drawn.length < 4096) vask.drawn.push(dirtyWidth * dirtyHeight);
  if (vask.presentMs.length < 4096) vask.presentMs.push(performance.now() - started);
  if (vask.firstFrameMs === null) {
    vask.firstFrameMs = performance.now();
    say(devicePrompt);
    setUpAudio();
  }
  if (program._vask_page_serial() !== mirrored) mirrorSoon();
}

// The screen as text for screen readers: the whole page in a region they can read, and the page's
// title, the question at the cursor and what was typed into it announced as they change.
let mirrorTimer = null;
let mirrored = -1;
function mirrorSoon() {
  if (mirrorTimer === null) mirrorTimer = setTimeout(mirror, 250);
}
const blocks = /[\u2500-\u25ff\u00b7\u2219\u00fa\u00f9]/g;  // frames, shades, the fields' dots
const plain = (line) => line.replace(blocks, ' ').replace(/\s+/g, ' ').trim();
function mirror() {
  mirrorTimer = null;
  mirrored = program._vask_page_serial();
  const lines = program.UTF8ToString(program._vask_page_text()).split('\n');
  const text = lines.map(plain).filter((l) => l).join('\n');
  if (pageText.textContent !== text) pageText.textContent = text;
  // The title: the first line with words inside a frame's rule; else the first line with words.
  const framed = lines.find((l) => /[\u2500-\u259f]{3}/.test(l) && /[a-z]{2}/i.test(plain(l)));
  const title = plain(framed || lines.find((l) => plain(l)) || '');
  // The question: the label before the field the cursor is in, and the field's text.
  let question = '';
  const cell = program._vask_cursor_cell();
  if (cell >= 0) {
    const line = lines[Math.floor(cell / 80)] || '';
    const column = cell % 80;
    const chars = [...line];
    const open = chars.slice(0, column + 1).lastIndexOf('(');
    const close = chars.indexOf(')', column);
    if (open >= 0 && close >= column) {
      const before = chars.slice(0, open).join('');
      const label = plain(before.slice(before.lastIndexOf(')') + 1));
      question = `${label}: ${plain(chars.slice(open + 1, close).join('')) || 'empty'}`;
    } else {
      question = plain(line);
    }
  }
  const announcement = [title, question].filter((t) => t).join('. ');
  if (reader.textContent !== announcement) reader.textContent = announcement;
  vask.mirror = { title, question };
}

// Keys: the page keeps only the keys the program uses; everything else (Ctrl-V, Ctrl-R, F5, F11,
// F12, Alt-Left, zoom...) stays the browser's.
const namedKeys = new Set(['F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'Tab', 'Backspace',
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'Insert', 'Delete', 'Escape', 'Enter']);
const reloadKeys = new Set(['F5']);
function programKey(e) {
  if (e.metaKey) return false;
  if (e.ctrlKey && !e.altKey && e.code === 'KeyS') return true;  // Ctrl-S saves, as F10
  const altGr = (e.ctrlKey && e.altKey) || (e.getModifierState && e.getModifierState('AltGraph'));
  if ((e.ctrlKey || e.altKey) && !altGr) return false;
  if (namedKeys.has(e.key)) return !altGr && !(e.shiftKey && e.key === 'Tab') && !reloadKeys.has(e.key);
  return [...e.key].length === 1;  // printable text
}
function keyDown(e) {
  allowSound();
  if (!program || e.isComposing || e.defaultPrevented) return;
  if (e.target.closest && e.target.closest('a, button')) return;  // links and buttons stay theirs
  if (!programKey(e)) return;
  e.preventDefault();
  typeKey(e.key, e.code, e.ctrlKey, e.altKey, e.metaKey);
}
document.addEventListener('keydown', keyDown);
document.addEventListener('paste', (e) => {
  if (!program) return;
  e.preventDefault();
  typeText(e.clipboardData.getData('text'));
});
// A tap raises the on-screen keyboard; what it types arrives as input events when it sends no keys.
document.addEventListener('pointerdown', (e) => {
  allowSound();
  if (!e.target.closest('a, button, #about, #result')) typing.focus();  // links stay links
});
typing.addEventListener('input', (e) => {
  if (!program) return;
  if (e.inputType === 'deleteContentBackward') {
    typeKey('Backspace');
  } else if (e.inputType === 'insertLineBreak') {
    typeKey('Enter');
  } else if (e.data) {
    typeText(e.data);
  }
  typing.value = '';
});
// The touch keys: a tap types the key and leaves the on-screen keyboard where it was.
for (const button of document.querySelectorAll('#pad button')) {
  button.addEventListener('pointerdown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    allowSound();
    typeKey(button.dataset.key);
  });
}

if (typeof WebAssembly !== 'object' || typeof createVaskapp !== 'function') {
  say('This browser cannot run WebAssembly, which the application generator needs.', true);
} else {
  // The program with a progress line; the module beside it.
  let musicState = 'loading';
  musicLoad.then((bytes) => { musicState = bytes ? 'loaded' : 'missing'; });
  const progress = (got, total) => {
    if (vask.firstFrameMs === null) {
      say(`Loading the program: ${Math.round(got / 1024)}${total ? ` of ${Math.round(total / 1024)}` : ''} KiB · music ${musicState}`);
    }
  };
  groupLoad.then(showGroup);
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
        drawSoon();
      },
    }))
    .catch((error) => say(`The program could not start: ${error}`, true));
  vask.waiting = () => program !== null && program._vask_waiting_for_key() === 1;
  vask.pending = () => (program ? program._vask_pending_keys() : 0);
  vask.screenText = () => (program ? program.UTF8ToString(program._vask_page_text()) : '');
}
