// SPDX-License-Identifier: GPL-2.0-or-later
// The group's side of the page, in one place: its settings (config.json beside index.html) and the
// sending of the application file to it.
//   submissionUrl              where the file is sent (POST), or empty
//   contact                    where an applicant sends the file when that fails (an address, a board, a URL)
//   sourceUrl                  the "source" link, when not the source.tar.gz beside the page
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
    timeoutSeconds: seconds > 0 ? seconds : defaultTimeoutSeconds,
  };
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
    return { ok: false, why: `the group's server answered ${response.status}${response.statusText ? ` ${response.statusText}` : ''}` };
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
