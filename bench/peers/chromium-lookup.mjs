// The lookup as a headless-browser script would do it: Chromium loads the page with scripts
// off and document.body.innerText is cut the same way as in brisvane-query. Playwright gives
// each launch a new empty profile directory and removes it on close.
// Usage: node chromium-lookup.mjs SEARCH_ADDRESS CITY
import { chromium } from 'playwright-core';

function trim(text) {
    let begin = 0;
    let end = text.length;
    while (begin < end && text.charCodeAt(begin) <= 0x20) ++begin;
    while (end > begin && text.charCodeAt(end - 1) <= 0x20) --end;
    return text.slice(begin, end);
}

function extractResult(pageText) {
    let text = pageText.split('_PM2.5监测网').join('');
    const start = text.indexOf('空气质量指数：');
    if (start > 0) text = text.slice(start);
    text = trim(text);
    const end = text.indexOf('数据来源：');
    if (end < 0) return '';
    text = trim(text.slice(0, end));
    return text.includes('空气质量指数') ? text : '';
}

const [address, city] = process.argv.slice(2);
const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           // Nothing but loopback, whatever a page or a built-in service asks for.
           '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
           '--proxy-server=direct://'],
});
let status = 1;
try {
    const context = await browser.newContext({ javaScriptEnabled: false });
    const page = await context.newPage();
    await page.goto(address + city + '空气质量指数', { waitUntil: 'load', timeout: 30000 });
    const result = extractResult(await page.evaluate(() => document.body.innerText));
    if (result) {
        console.log(city + result);
        status = 0;
    } else {
        console.error(`${city}: no snippet`);
    }
} finally {
    await browser.close();
}
process.exit(status);
