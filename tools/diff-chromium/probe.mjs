// Shows Chromium's text and page-text's text for each HTML body given on the command line.
// After --document, each argument is a whole document instead (to try quirks mode: no doctype).
// Usage: node probe.mjs PAGE_TEXT_BINARY [--document] BODY [BODY ...]
import { mkdtemp } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { openChromium, pageText } from './renderers.mjs';

const [binary, ...rest] = process.argv.slice(2);
const whole = rest[0] === '--document';
const bodies = whole ? rest.slice(1) : rest;
const scratch = await mkdtemp(path.join(os.tmpdir(), 'probe-'));
const browser = await openChromium();
try {
    for (const body of bodies) {
        const html = whole ? body : `<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>页</title></head><body>${body}</body></html>\n`;
        const [theirs, ours] = await Promise.all([browser.text(html), pageText(binary, scratch, 'probe.html', html)]);
        const same = ours.text === theirs ? 'same' : 'DIFF';
        console.log(`${same} ${JSON.stringify(body)}\n  chromium: ${JSON.stringify(theirs)}\n  ours:     ${JSON.stringify(ours.text ?? ours.crash)}`);
    }
} finally {
    await browser.close();
}
