// SPDX-License-Identifier: GPL-2.0-or-later
// The group's side of the page, in one place: its settings (config.json beside index.html) and the
// sending of the application file to it.
//   submissionUrl              where the file is sent (POST), or empty
//   contact                    where an applicant sends the file when that fails (an address, a board, a URL)
//   sourceUrl                  the "source" link, when not the source.tar.gz beside the page
//   title                      the group's generator: the tab's title and the page's header line
//   musicCredit                who made the music, in the header line
//   submissionTimeoutSeconds   how long sending may take before the page gives up (20)
const defaultTimeoutSeconds = 20;

// The settings; `broken` when config.json is there but cannot be read as settings (the contact is
// still taken from it where it can be found, so that the visitor knows where to send the file).
export async function loadGroupSettings() {
  let raw = {};
  let broken = false;
  let body = '';
  try {
    const response = await fetch('config.json', { cache: 'no-cache' });
    if (response.ok) {
      body = await response.text();
      raw = JSON.parse(body);
      if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) throw new Error('not an object of settings');
    }
  } catch (error) {
    if (body) {
      console.error(`config.json cannot be read (${error.message}): sending the application file is off`);
      broken = true;
      const contact = body.match(/"contact"\s*:\s*"([^"\\]*)"/);
      raw = { contact: contact ? contact[1] : '' };
    } else {
      raw = {};
    }
  }
  const text = (value) => (typeof value === 'string' ? value.trim() : '');
  const seconds = Number(raw.submissionTimeoutSeconds);
  return {
    broken,
    submissionUrl: broken ? '' : text(raw.submissionUrl),
    contact: text(raw.contact),
    sourceUrl: broken ? '' : text(raw.sourceUrl),
    title: broken ? '' : text(raw.title),
    musicCredit: broken ? '' : text(raw.musicCredit),
    timeoutSeconds: seconds > 0 ? seconds : defaultTimeoutSeconds,
  };
}

// The page in the group's name: its title leads the header line, the music's credit follows it.
export function showGroup(group) {
  const about = document.getElementById('about');
  if (group.sourceUrl) document.getElementById('source-link').href = group.sourceUrl;
  if (group.title) {
    document.title = group.title;
    const title = document.createElement('strong');
    title.id = 'group-title';
    title.textContent = group.title;
    about.prepend(title, ' · ');
  }
  if (group.musicCredit) {
    const credit = document.createElement('span');
    credit.id = 'music-credit';
    credit.textContent = `music: ${group.musicCredit}`;
    about.append(' · ', credit);
  }
}

// The kit's devices (a mask: bit 0 key 1 ... bit 3 key 4, none), read from kit.bin: the header, then
// the group's name and title, then the mask. The program's own: all four.
export function deviceMask(kit) {
  let mask = 0x0F;
  if (kit && kit.byteLength > 24) {
    const bytes = new Uint8Array(kit);
    const name = 20;
    const title = name + 1 + bytes[name];
    const at = title + 1 + bytes[title];
    if (at + 2 <= bytes.length) mask = (bytes[at] | (bytes[at + 1] << 8)) & 0x0F;
  }
  return mask;
}

// The device line for those devices; a touch screen taps them on the key row.
export function devicePrompt(mask, touch = false) {
  const keys = [1, 2, 3, 4].filter((k) => mask & (1 << (k - 1)));
  if (!keys.length) return '';
  const list = keys.length === 1 ? `${keys[0]}` : `${keys.slice(0, -1).join(', ')} or ${keys[keys.length - 1]}`;
  return `${touch ? 'Tap' : 'Press'} ${list}${touch ? ' below' : ''} to choose the sound device${mask & 8 ? ' (4: none)' : ''}.`;
}

// Sends the file; resolves to { ok, why }: why says in words what went wrong. A server that has not
// answered after timeoutSeconds counts as one that could not be reached.
export async function submitApplication(url, name, bytes, timeoutSeconds = defaultTimeoutSeconds) {
  try {
    const response = await fetch(url, {
      method: 'POST', body: bytes, signal: AbortSignal.timeout(timeoutSeconds * 1000),
      headers: { 'Content-Type': 'application/octet-stream', 'X-Application-File': name },
    });
    if (response.ok) return { ok: true };
    // A receiver that says why (vaskinbox answers {"error": ...}) has its reason shown as well.
    let reason = '';
    try {
      const answer = await response.json();
      if (answer && typeof answer.error === 'string') reason = `: ${answer.error.slice(0, 300)}`;
    } catch {
      reason = '';
    }
    return { ok: false, why: `the group's server answered ${response.status}${response.statusText ? ` ${response.statusText}` : ''}${reason}` };
  } catch (error) {
    if (error && error.name === 'TimeoutError') {
      return { ok: false, why: `the group's server did not answer within ${timeoutSeconds} seconds` };
    }
    // The browser does not say why a request failed: a request it may not read the answer of tells a
    // refusal (CORS) from a server that is not there.
    try {
      await fetch(url, { method: 'HEAD', mode: 'no-cors', cache: 'no-store', signal: AbortSignal.timeout(timeoutSeconds * 1000) });
      return { ok: false, why: "the group's server refused this page (it does not allow requests from this address: CORS)" };
    } catch {
      return { ok: false, why: "the group's server could not be reached" };
    }
  }
}
