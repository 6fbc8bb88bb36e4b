// SPDX-License-Identifier: GPL-2.0-or-later
// Key scripts ({Name} keys, plain text) typed into the page as real key presses, each when the
// program waits for a key: shared by the page's tests and the inbox's.
const keyNames = { Enter: 'Enter', Esc: 'Escape', Up: 'ArrowUp', Down: 'ArrowDown', F1: 'F1', F10: 'F10' };

export function scriptSteps(text) {
  const steps = [];
  for (const part of text.replace(/\n/g, '').split(/(\{[A-Za-z0-9]+\})/)) {
    if (!part) continue;
    const name = part.match(/^\{(.+)\}$/);
    if (name && !keyNames[name[1]]) throw new Error(`key ${part}`);
    steps.push(name ? { key: keyNames[name[1]] } : { text: part });
  }
  return steps;
}

export const untilWaiting = (page, timeout) =>
  page.waitForFunction(() => vask.waiting() && vask.pending() === 0, null, { timeout });

export async function typeScript(page, text, timeout) {
  for (const step of scriptSteps(text)) {
    if (step.key) {
      await untilWaiting(page, timeout);
      await page.keyboard.press(step.key);
    } else {
      for (const c of step.text) {
        await untilWaiting(page, timeout);
        await page.keyboard.press(c === ' ' ? 'Space' : c);
      }
    }
  }
}
