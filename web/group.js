// SPDX-License-Identifier: GPL-2.0-or-later
// The group's side of the page, in one place: its settings (config.json beside index.html) and the
// sending of the application file to it.
//   submissionUrl  where the file is sent (POST), or empty
//   contact        where an applicant sends the file when that fails (an address, a board, a URL)
//   sourceUrl      the "source" link, when not the source.tar.gz beside the page
export async function loadGroupSettings() {
  let raw = {};
  try {
    const response = await fetch('config.json', { cache: 'no-cache' });
    if (response.ok) raw = await response.json();
  } catch {
    raw = {};
  }
  const text = (value) => (typeof value === 'string' ? value.trim() : '');
  return { submissionUrl: text(raw.submissionUrl), contact: text(raw.contact), sourceUrl: text(raw.sourceUrl) };
}

// Sends the file; resolves to { ok, why }: why says in words what went wrong.
export async function submitApplication(url, name, bytes) {
  try {
    const response = await fetch(url, {
      method: 'POST', body: bytes,
      headers: { 'Content-Type': 'application/octet-stream', 'X-Application-File': name },
    });
    if (response.ok) return { ok: true };
    return { ok: false, why: `the group's server answered ${response.status}${response.statusText ? ` ${response.statusText}` : ''}` };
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
