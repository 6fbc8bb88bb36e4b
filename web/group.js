// SPDX-License-Identifier: GPL-2.0-or-later
// The group's side of the page, in one place: its settings (config.json beside index.html) and the
// sending of the application file to it.
//   submissionUrl  where the file is sent (POST), or empty
//   contact        where an applicant sends the file when that fails (an address, a board, a URL)
//   sourceUrl      the "source" link, when not the source.tar.gz beside the page
//   title          the group's generator: the tab's title and the page's header line
//   musicCredit    who made the music, in the header line
export async function loadGroupSettings() {
  let raw = {};
  try {
    const response = await fetch('config.json', { cache: 'no-cache' });
    if (response.ok) raw = await response.json();
  } catch {
    raw = {};
  }
  const text = (value) => (typeof value === 'string' ? value.trim() : '');
  return { submissionUrl: text(raw.submissionUrl), contact: text(raw.contact), sourceUrl: text(raw.sourceUrl),
           title: text(raw.title), musicCredit: text(raw.musicCredit) };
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

// The device line for the kit's devices (its mask: bit 0 key 1 ... bit 3 key 4, none), read from
// kit.bin: the header, then the group's name and title, then the mask. The program's own: all four.
export function devicePrompt(kit) {
  let mask = 0x0F;
  if (kit && kit.byteLength > 24) {
    const bytes = new Uint8Array(kit);
    const name = 20;
    const title = name + 1 + bytes[name];
    const at = title + 1 + bytes[title];
    if (at + 2 <= bytes.length) mask = (bytes[at] | (bytes[at + 1] << 8)) & 0x0F;
  }
  const keys = [1, 2, 3, 4].filter((k) => mask & (1 << (k - 1)));
  if (!keys.length) return '';
  const list = keys.length === 1 ? `${keys[0]}` : `${keys.slice(0, -1).join(', ')} or ${keys[keys.length - 1]}`;
  return `Press ${list} to choose the sound device${mask & 8 ? ' (4: none)' : ''}.`;
}

// Sends the file; resolves to { ok, why }: why says in words what went wrong.
export async function submitApplication(url, name, bytes) {
  try {
    const response = await fetch(url, {
      method: 'POST', body: bytes,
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
  } catch {
    // The browser does not say why a request failed: a request it may not read the answer of tells a
    // refusal (CORS) from a server that is not there.
    try {
      await fetch(url, { method: 'HEAD', mode: 'no-cors', cache: 'no-store' });
      return { ok: false, why: "the group's server refused this page (it does not allow requests from this address: CORS)" };
    } catch {
      return { ok: false, why: "the group's server could not be reached" };
    }
  }
}
