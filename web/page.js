// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the program: loading, the canvas, keys, the music, the application file at the end,
// the keys for touch screens and the text of the screen for screen readers.
import { deviceMask, devicePrompt as promptFor, loadGroupSettings, showGroup, submitApplication } from './group.js';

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

// Touch screens get the program's keys as buttons and a picture that fills their width.
const touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
document.body.classList.toggle('touch', touch);
function orient() {
  document.body.classList.toggle('landscape', window.innerWidth > window.innerHeight);
}
orient();
window.addEventListener('resize', orient);

// Sound: the context is made once the first picture is up, suspended. The music engine (1.7 MB) and
// the module are fetched only when a music device is chosen; the context runs only while music or a
// beep plays (browsers allow that after the visitor's first key or tap), so that "None" and the end
// cost nothing.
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
  context.suspend();
  const analyser = context.createAnalyser();
  analyser.fftSize = 2048;
  analyser.connect(context.destination);
  audio = { context, analyser, ready: null, node: null, music: false };
  vask.audio = audio;
}
// The context runs while there is something to hear.
function sounding(on) {
  if (!audio) return;
  if (on && audio.context.state === 'suspended') audio.context.resume();
  if (!on && audio.context.state === 'running') audio.context.suspend();
}
// A key or tap: music waiting for the browser's leave to play starts.
function allowSound() {
  if (audio && audio.music) sounding(true);
}

function startMusic(deviceCode, character) {
  if (!audio) setUpAudio();  // a key typed before the first picture was up
  if (!audio) return;
  audio.music = true;
  sounding(true);
  audio.ready = audio.context.audioWorklet.addModule('music.worklet.js').then(
    () => true,
    () => { noSound('The music could not be loaded: the program runs silent.'); return false; });
  const musicLoad = fetch('music.mod')
    .then((r) => (r.ok ? r.arrayBuffer() : null))
    .catch(() => null);
  Promise.all([audio.ready, musicLoad]).then(([ready, bytes]) => {
    if (!ready || vask.ended) return;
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
  if (!audio) return;
  if (hz <= 0) {
    if (!audio.music) sounding(false);
    return;
  }
  // Before the visitor's first key or tap the browser keeps the page silent.
  if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
  sounding(true);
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

// The name a browser saves a file under unchanged: browsers replace signs that some systems forbid
// in names, and a dot or blank at the start, each in their own way; here they become "_" first, so
// that the panel, the download and the group's copy all carry the same name.
const reservedNames = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])(\.|$)/i;
function downloadName(name) {
  let safe = name.replace(/[\u0000-\u001f\u007f"*/:<>?\\|~]/g, '_').replace(/^[.\s]/, '_');
  if (reservedNames.test(safe)) safe = `_${safe}`;
  return safe || '_';
}

// A group's config.json that cannot be read: the visitor is told, never left to wonder.
const brokenSettings = (group) => "This page's settings are broken; save your file" +
  (group.contact ? ` and send it to ${group.contact}.` : '.');

function offerFile(written, bytes) {
  const name = downloadName(written);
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
    if (group.broken) {
      sending.className = 'sending failed';
      sending.textContent = brokenSettings(group);
      return;
    }
    if (!group.submissionUrl) {
      sending.textContent = group.contact ? `Send the file to the group: ${group.contact}.` : '';
      return;
    }
    const send = () => {
      sending.className = 'sending';
      sending.textContent = 'Sending it to the group…';
      submitApplication(group.submissionUrl, name, bytes, group.timeoutSeconds).then(({ ok, why }) => {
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
  if (audio) {
    audio.music = false;
    sounding(false);
  }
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
function typeText(text, paste = false) {
  if (!program || !text) return;
  const room = program._vask_type_ahead_room();
  if (room <= 0) return;
  withText(text.length > room ? text.slice(0, room) : text, (at) => {
    const leftOut = program._vask_type_text(at, paste ? 1 : 0);
    if (leftOut > 0) say(`The answer's lines had no room for the last ${leftOut} characters of the paste.`);
  });
  started();
}
function typeKey(key, code = key, ctrl = false, alt = false, meta = false) {
  if (!program) return;
  withText(key, (k) => withText(code, (c) => program._vask_key_down(k, c, ctrl, alt, meta)));
  started();
}
// From the first key the program is given, leaving the page would lose the interview: ask first.
let devicePrompt = promptFor(deviceMask(null), touch);
kitLoad.then((kit) => {
  const mask = deviceMask(kit);
  devicePrompt = promptFor(mask, touch);
  // The key row's digits: the kit's devices only.
  for (const digit of document.querySelectorAll('#pad .digit')) digit.hidden = !(mask & (1 << (Number(digit.dataset.key) - 1)));
});
const touchHint = 'Tap the picture to type; the keys below move between questions. F1: help.';
document.body.classList.add('choosing');
function started() {
  drawSoon();
  if (vask.ended || vask.underway) return;
  vask.underway = true;
  document.body.classList.remove('choosing');
  if (status.textContent === devicePrompt) say(touch ? touchHint : '');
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

// The picture's size: the largest whole scale that fits, crisp, when it leaves little of the space
// unused (a tenth at most); otherwise (a larger window, browser zoom, a phone) it fills the space in
// whole device pixels, drawn at the next whole scale above and smoothed by the browser.
function fit() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.max(1, Math.floor(stage.clientWidth * ratio));
  const height = Math.max(1, Math.floor(stage.clientHeight * ratio));
  const exact = Math.min(width / 720, height / 540);
  const whole = program._vask_fitting_scale(1, width, height);
  if (exact >= 1 && whole >= exact * 0.9) {
    return { scale: Math.min(whole, 8), cssWidth: (720 * whole) / ratio, cssHeight: (540 * whole) / ratio, smooth: false };
  }
  const shownHeight = Math.max(1, Math.floor(540 * exact)), shownWidth = Math.max(1, Math.floor((shownHeight * 4) / 3));
  return { scale: Math.min(Math.max(Math.ceil(exact), 1), 8), cssWidth: shownWidth / ratio, cssHeight: shownHeight / ratio,
           smooth: true };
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
  // A hidden page draws nothing; it draws again when it is shown.
  if (!frameRequested && program && !document.hidden) {
    frameRequested = true;
    requestAnimationFrame(present);
  }
}
document.addEventListener('visibilitychange', () => drawSoon());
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
// The program's own symbols (it redraws these code page cells with its own glyphs): the key caps of
// Esc and F10, the mark of a position applied for, the menu's rounded corners.
const symbols = [[/╧╨╤╥╙/g, 'Esc'], [/╘/g, 'F10'], [/╬/g, '*'], [/[╒╓╫╪]/g, ' ']];
const blocks = /[\u2500-\u25ff\u00b7\u2219\u00fa\u00f9]/g;  // frames, shades, the fields' dots
const named = (line) => symbols.reduce((text, [symbol, name]) => text.replace(symbol, name), line);
const plain = (line) => named(line).replace(blocks, ' ').replace(/\s+/g, ' ').trim();
// A line holding nothing but fields, "(" and ")" around dots or an answer.
const fieldsOnly = (line) => plain(line.replace(/\([^()]*\)/g, ' ')) === '';
const editing = (colour) => colour === 0x3f || colour === 0x3b;  // the field editor's colours

// The field being edited: its question (the words left of it, else the words above the lines that
// continue one answer, with the line's number) and its answer.
function fieldQuestion(lines, colours, row, column) {
  if (!editing(colours[row * 80 + column]) && column > 0) --column;
  if (!editing(colours[row * 80 + column])) return plain(lines[row]);
  let from = column, to = column;
  while (from > 0 && editing(colours[row * 80 + from - 1])) --from;
  while (to < 79 && editing(colours[row * 80 + to + 1])) ++to;
  const chars = [...lines[row]];
  let answer = '';
  for (let c = from; c <= to; ++c) if (colours[row * 80 + c] === 0x3f) answer += chars[c];
  answer = answer.trim() ? answer : 'empty';
  // Words left of the field, from the previous field's ")" on.
  const before = chars.slice(0, Math.max(from - 1, 0)).join('');
  const closing = Math.max(before.lastIndexOf(') '), before.lastIndexOf(')\u00a0'));
  let label = plain(closing >= 0 ? before.slice(closing + 1) : before);
  if (!label) {
    // A line of a longer answer: the words of the nearest line above that has some.
    let above = row - 1;
    while (above >= 0 && fieldsOnly(lines[above]) && plain(lines[above]) !== '') --above;
    let below = row + 1;
    while (below < lines.length && fieldsOnly(lines[below]) && plain(lines[below]) !== '') ++below;
    label = above >= 0 ? plain(lines[above]) : '';
    const count = below - above - 1;
    if (count > 1) label = `${label}, line ${row - above} of ${count}`;
  }
  return `${label || 'answer'}: ${answer}`;
}

// A menu: a block of lines of words, one of them in other colours (the bar); marked entries carry
// the applied mark.
function menuState(lines, colours) {
  const rows = [];
  for (let r = 0; r < lines.length; ++r) {
    const chars = [...lines[r]];
    const letter = chars.findIndex((c) => /[A-Za-z0-9]/.test(c));
    rows.push(letter < 0 ? null : { row: r, colour: colours[r * 80 + letter], text: plain(lines[r]) });
  }
  for (let r = 0; r < rows.length;) {
    if (!rows[r]) { ++r; continue; }
    const block = [];
    for (; r < rows.length && rows[r]; ++r) block.push(rows[r]);
    if (block.length < 3) continue;
    const bar = block.filter((e) => block.filter((o) => o.colour === e.colour).length === 1);
    if (bar.length !== 1) continue;
    const entries = block.map((e) => e.text.replace(/\*/g, '').trim());
    const marked = block.filter((e) => /\*/.test(e.text)).map((e) => e.text.replace(/\*/g, '').trim());
    const at = block.indexOf(bar[0]);
    const applied = /\*/.test(bar[0].text) ? ', applied for' : '';
    return `Menu: ${entries[at]}${applied}, ${at + 1} of ${entries.length}. ` +
           (marked.length ? `Applied for: ${marked.join(', ')}.` : 'None applied for yet.');
  }
  return '';
}

function mirror() {
  mirrorTimer = null;
  mirrored = program._vask_page_serial();
  const lines = program.UTF8ToString(program._vask_page_text()).split('\n');
  const at = program._vask_page_colours();
  const colours = program.HEAPU8.slice(at, at + 80 * 25);
  const text = lines.map(plain).filter((l) => l).join('\n');
  if (pageText.textContent !== text) pageText.textContent = text;
  // The title: the first line with words inside a frame's rule; else the first line with words.
  const framed = lines.find((l) => /[\u2500-\u259f]{3}/.test(l) && /[a-z]{2}/i.test(plain(l)));
  let title = plain(framed || lines.find((l) => plain(l)) || '');
  // The question at the cursor; with the cursor hidden, a menu's bar.
  let question = '';
  const cell = program._vask_cursor_cell();
  if (cell >= 0) {
    question = fieldQuestion(lines, colours, Math.floor(cell / 80), cell % 80);
  } else {
    question = menuState(lines, colours);
    if (question) title = '';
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
  if (e.metaKey || vask.ended) return false;  // after the end, Tab goes through the panel's links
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
  typeText(e.clipboardData.getData('text'), true);
});
// A tap raises the on-screen keyboard; what it types arrives as input events when it sends no keys.
// The text box keeps the focus: a press outside the links, buttons and panels would otherwise move
// it to the page (and a phone would close its keyboard), and the focus that raises a phone's
// keyboard must come with the tap's end, where the browser counts it as the user's own.
const keepsFocus = (target) => !target.closest('a, button, #about, #result, #help, #status, #notice');
document.addEventListener('pointerdown', (e) => {
  allowSound();
  if (keepsFocus(e.target)) typing.focus();
});
document.addEventListener('mousedown', (e) => {
  if (keepsFocus(e.target)) e.preventDefault();
});
document.addEventListener('touchend', (e) => {
  if (keepsFocus(e.target)) typing.focus();
});
// A composing keyboard (a phone's, any input method) shows a word while it is being made and hands
// it over at the end: only then is it typed, once. The box is emptied only between compositions, so
// that the keyboard never loses the word it is making.
let composing = false;
typing.addEventListener('compositionstart', () => { composing = true; });
typing.addEventListener('compositionend', (e) => {
  composing = false;
  if (e.data) typeText(e.data);
  typing.value = '';
});
typing.addEventListener('input', (e) => {
  if (!program || composing || e.isComposing || e.inputType === 'insertCompositionText') return;
  if (e.inputType === 'deleteContentBackward') {
    typeKey('Backspace');
  } else if (e.inputType === 'insertLineBreak') {
    typeKey('Enter');
  } else if (e.data) {
    typeText(e.data);
  }
  typing.value = '';
});
// Screen readers start in the labelled text box, where the answers are typed.
typing.focus();

// The touch keys: a tap types the key and leaves the on-screen keyboard where it was.
for (const button of document.querySelectorAll('#pad button[data-key]')) {
  button.addEventListener('pointerdown', (e) => e.preventDefault());
  button.addEventListener('click', () => {
    allowSound();
    typeKey(button.dataset.key);
  });
}
// F1 on the row: the page's help beside the picture (the program's F1 does nothing).
const helpKey = document.getElementById('help-key');
const help = document.getElementById('help');
helpKey.addEventListener('pointerdown', (e) => e.preventDefault());
helpKey.addEventListener('click', () => {
  help.hidden = !help.hidden;
  helpKey.setAttribute('aria-expanded', String(!help.hidden));
});

if (typeof WebAssembly !== 'object' || typeof createVaskapp !== 'function') {
  say('This browser cannot run WebAssembly, which the application generator needs.', true);
} else {
  // The program with a progress line.
  const progress = (got, total) => {
    if (vask.firstFrameMs === null) {
      say(`Loading the program: ${Math.round(got / 1024)}${total ? ` of ${Math.round(total / 1024)}` : ''} KiB`);
    }
  };
  groupLoad.then((group) => {
    showGroup(group);
    if (group.broken) {
      const notice = document.getElementById('notice');
      notice.textContent = brokenSettings(group);
      notice.hidden = false;
    }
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
        drawSoon();
      },
    }))
    .catch((error) => say(`The program could not start: ${error}`, true));
  vask.waiting = () => program !== null && program._vask_waiting_for_key() === 1;
  vask.pending = () => (program ? program._vask_pending_keys() : 0);
  vask.screenText = () => (program ? program.UTF8ToString(program._vask_page_text()) : '');
}
