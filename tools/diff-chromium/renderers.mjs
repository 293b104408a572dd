// The two sides of the comparison: Debian's Chromium (script off, a 1280x800 window, every
// request but the page itself refused) and our page-text on the same bytes.
import { execFile } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';

// Never resolved or fetched: the route below answers it.
const pageAddress = 'http://page.invalid/page.html';

export async function openChromium() {
    const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-sync',
               '--disable-background-networking', '--disable-component-update',
               '--host-resolver-rules=MAP * ~NOTFOUND', '--proxy-server=direct://'],
    });
    const context = await browser.newContext({
        javaScriptEnabled: false,
        viewport: { width: 1280, height: 800 },
    });
    let current = '';
    await context.route('**/*', (route) => {
        if (route.request().url() === pageAddress)
            return route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: current });
        return route.abort();
    });
    const page = await context.newPage();
    return {
        version: browser.version(),
        async text(html) {
            current = html;
            await page.goto(pageAddress, { waitUntil: 'load', timeout: 20000 });
            return page.evaluate(() => (document.body ? document.body.innerText : null));
        },
        close: () => browser.close(),
    };
}

// { text } or { crash: reason }. A page-text failure of any kind counts as a crash.
export function pageText(binary, folder, name, html) {
    const file = path.join(folder, name);
    return writeFile(file, html).then(() => new Promise((resolve) => {
        execFile(binary, ['--charset', 'utf-8', file],
                 { timeout: 20000, maxBuffer: 64 << 20, encoding: 'utf8' },
                 (error, stdout, stderr) => {
                     if (error)
                         resolve({ crash: error.signal ? `signal ${error.signal}` : `exit ${error.code}: ${stderr.trim()}` });
                     else
                         resolve({ text: stdout });
                 });
    }));
}
