// Renders generated pages in Chromium and in page-text, reduces the pages that differ and
// writes a report grouped by reduced page.
// Usage: node run.mjs --page-text BINARY [--pages 600] [--seed 1] [--reduce 40]
//                     [--budget 400] [--out DIR] [--profile classic|wide]
// The texts are compared as strings, never split into lines: a lone CR that Chromium keeps
// must stay a difference of its own.
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { pageHtml, profiles } from './generate.mjs';
import { reduce } from './reduce.mjs';
import { openChromium, pageText } from './renderers.mjs';

function options(argv) {
    const result = { pages: 600, seed: 1, reduce: 40, budget: 400, out: 'diff-report', pageText: '',
                     profile: 'classic' };
    for (let i = 0; i < argv.length; i += 2) {
        const name = argv[i].replace(/^--/, '').replace(/-(.)/g, (_, c) => c.toUpperCase());
        if (!(name in result))
            throw new Error(`unknown option ${argv[i]}`);
        result[name] = typeof result[name] === 'number' ? Number(argv[i + 1]) : argv[i + 1];
    }
    if (!result.pageText)
        throw new Error('--page-text BINARY is required');
    if (!(result.profile in profiles))
        throw new Error(`--profile is one of ${Object.keys(profiles).join(', ')}`);
    return result;
}

const show = (text) => JSON.stringify(text);

async function main() {
    const opts = options(process.argv.slice(2));
    const scratch = await mkdtemp(path.join(os.tmpdir(), 'diff-chromium-'));
    const browser = await openChromium();
    const compare = async (html, name) => {
        const [theirs, ours] = await Promise.all([browser.text(html), pageText(opts.pageText, scratch, name, html)]);
        return { theirs, ours, same: ours.text !== undefined && ours.text === theirs };
    };
    try {
        const differing = [];
        const crashes = [];
        for (let i = 0; i < opts.pages; ++i) {
            const seed = opts.seed * 1000003 + i;
            const tree = profiles[opts.profile](seed);
            const result = await compare(pageHtml(tree), 'page.html');
            if (result.ours.crash)
                crashes.push({ seed, reason: result.ours.crash });
            else if (!result.same)
                differing.push({ seed, tree });
        }
        const identical = opts.pages - differing.length - crashes.length;
        const summary = `${identical}/${opts.pages} identical (${(100 * identical / opts.pages).toFixed(1)}%), ` +
                        `${differing.length} differ, ${crashes.length} crashed; Chromium ${browser.version}`;
        console.log(summary);

        const groups = new Map();
        for (const page of differing.slice(0, opts.reduce)) {
            const { tree } = await reduce(page.tree, async (candidate) => {
                const result = await compare(pageHtml(candidate), 'trial.html');
                return !result.same && !result.ours.crash;
            }, opts.budget);
            const body = pageHtml(tree).replace(/^[^]*?<body>|<\/body>[^]*$/g, '') +
                         (tree.doctype === undefined || tree.doctype === '<!DOCTYPE html>'
                              ? '' : ` (doctype: ${show(tree.doctype)}, lang ${show(tree.lang)})`);
            const result = await compare(pageHtml(tree), 'trial.html');
            const group = groups.get(body) || { body, seeds: [], theirs: result.theirs, ours: result.ours.text };
            group.seeds.push(page.seed);
            groups.set(body, group);
        }
        const lines = [`# page-text against Chromium`, '', summary, '',
                       `Options: ${show(opts)}. Reduced ${Math.min(opts.reduce, differing.length)} of ` +
                       `${differing.length} differing pages into ${groups.size} groups.`, ''];
        for (const crash of crashes)
            lines.push(`- crash: seed ${crash.seed}: ${crash.reason}`);
        const sorted = [...groups.values()].sort((a, b) => b.seeds.length - a.seeds.length);
        for (const group of sorted) {
            lines.push(`## ${group.seeds.length} page(s): seeds ${group.seeds.join(', ')}`, '',
                       '    ' + show(group.body), '', `- Chromium: ${show(group.theirs)}`,
                       `- ours:     ${show(group.ours)}`, '');
        }
        const unreduced = differing.slice(opts.reduce).map((page) => page.seed);
        if (unreduced.length)
            lines.push(`Not reduced: seeds ${unreduced.join(', ')}`);
        await mkdir(opts.out, { recursive: true });
        await writeFile(path.join(opts.out, 'report.md'), lines.join('\n') + '\n');
        for (const page of differing)
            await writeFile(path.join(opts.out, `seed-${page.seed}.html`), pageHtml(page.tree));
        console.log(`report: ${path.join(opts.out, 'report.md')}`);
        process.exitCode = crashes.length ? 2 : 0;
    } finally {
        await browser.close();
        await rm(scratch, { recursive: true, force: true });
    }
}

await main();
