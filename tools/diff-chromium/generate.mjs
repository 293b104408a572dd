// A seeded generator of small, varied pages. A page is a tree (so the reducer can take it
// apart) that serializes to HTML:
//   { kind: 'element', tag, attrs: [[name, value]], children: [...] }
//   { kind: 'text', text }      text, escaped where it must be
//   { kind: 'raw', text }       markup as is: character references, broken tags, comments
//   { kind: 'rule', text }      one rule of a <style> element
//   { kind: 'group', open, close, children }  an at-rule around rules

// mulberry32: small, fast and the same on every machine.
export function makeRandom(seed) {
    let state = seed >>> 0;
    const next = () => {
        state = (state + 0x6d2b79f5) >>> 0;
        let t = state;
        t = Math.imul(t ^ (t >>> 15), t | 1);
        t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
    const random = {
        next,
        int: (n) => Math.floor(next() * n),
        chance: (p) => next() < p,
        pick: (list) => list[Math.floor(next() * list.length)],
    };
    return random;
}

const chineseWords = [
    '空气质量', '指数', '北京', '上海', '广州', '成都', '严重', '污染', '建议', '地图', '数据来源',
    '良', '优', '轻度', '中度', '今天', '明天', '天气', '预报', '首页', '更多', '搜索', '结果',
    '健康', '减少', '户外', '运动', '儿童', '老人', '查看', '详情', '实时', '监测', '站点',
];
const latinWords = [
    'moderate', 'AQI', 'pm2.5', "o'neil", 'snake_case', 'home', 'search', 'e-mail', 'Data',
    'ǆungla', 'x<y', '456', '４５６', 'ABC', 'mcdonald\'s', 'straße', 'İstanbul', 'ﬁne',
];
const emoji = ['😷', '🌫', '☀', '🙂', '⚠️'];
const references = [
    '&nbsp;', '&amp;', '&lt;', '&gt;', '&quot;', '&#20013;', '&#x6587;', '&copy;', '&copy',
    '&notanentity;', '&#8203;', '&#x3000;', '&#0;', '&#x80;', '&#128;', '&emsp;', '&ensp;',
    '&thinsp;', '&zwnj;', '&shy;', '&#xD800;', '&#x110000;', '&amp', '&#12288;', '&NewLine;',
    '&Tab;',
];
const spaces = [' ', ' ', '  ', '\t', '\n', '\n  ', '\r\n', ' \n\t', '\f', '\u00a0', '\u3000',
                '\u200b', '\u2002'];

const blockTags = ['div', 'p', 'section', 'article', 'header', 'footer', 'nav', 'blockquote',
                   'h1', 'h2', 'h3', 'h6', 'address', 'figure', 'figcaption', 'center', 'main',
                   'aside', 'hgroup', 'search', 'fieldset', 'legend', 'dialog', 'menu'];
const inlineTags = ['span', 'b', 'i', 'em', 'strong', 'a', 'small', 'code', 'sup', 'sub', 'font',
                    'u', 's', 'mark', 'abbr', 'q', 'cite', 'label', 'kbd', 'var', 'del', 'ins',
                    'bdi', 'bdo', 'time', 'data', 'nobr', 'tt', 'big', 'dfn', 'samp', 'output'];
const classes = ['a', 'b', 'c', 'zz', 'hot', 'cn'];
const ids = ['x', 'y', 'main'];

const displays = ['none', 'block', 'inline', 'inline-block', 'flex', 'inline-flex', 'grid',
                  'inline-grid', 'table', 'inline-table', 'table-row', 'table-cell',
                  'table-row-group', 'table-caption', 'table-column', 'list-item', 'contents',
                  'flow-root', '-webkit-box', '-webkit-inline-box', 'ruby', 'ruby-text',
                  'inline flow-root', 'block flex', 'nonsense', 'inherit', 'initial', 'unset',
                  'revert'];
const properties = {
    display: displays,
    visibility: ['visible', 'hidden', 'collapse', 'inherit', 'initial'],
    'white-space': ['normal', 'nowrap', 'pre', 'pre-wrap', 'pre-line', 'break-spaces', 'inherit',
                    'unset'],
    'text-transform': ['none', 'uppercase', 'lowercase', 'capitalize', 'inherit', 'initial',
                       'full-width'],
    float: ['left', 'right', 'none'],
    position: ['static', 'relative', 'absolute', 'fixed', 'sticky'],
    color: ['red', 'transparent'],
    'font-size': ['0', '12px'],
};

function declaration(random) {
    const name = random.pick(Object.keys(properties));
    const value = random.pick(properties[name]);
    return `${name}:${value}${random.chance(0.15) ? ' !important' : ''}`;
}

function declarations(random) {
    const parts = [];
    for (let i = 1 + random.int(2); i > 0; --i)
        parts.push(declaration(random));
    return parts.join(';');
}

function simpleSelector(random) {
    const roll = random.int(10);
    if (roll < 3)
        return random.pick([...blockTags, ...inlineTags, 'li', 'td', 'tr', 'table', 'br', 'pre']);
    if (roll < 6)
        return '.' + random.pick(classes);
    if (roll < 7)
        return '#' + random.pick(ids);
    if (roll < 8)
        return random.pick(['[title]', '[lang|=zh]', '[class~=a]', '[title^="数"]', '[hidden]']);
    return random.pick([':first-child', ':last-child', ':nth-child(2n+1)', ':empty', ':not(.a)',
                        ':is(p, li)', ':where(.b)', ':hover', ':root', 'span:only-child',
                        ':nth-of-type(2)', ':has(b)', '*']);
}

function selector(random) {
    let text = simpleSelector(random);
    for (let i = random.int(3); i > 0; --i)
        text = `${text}${random.pick([' ', ' > ', ' + ', ' ~ ', ''])}${simpleSelector(random)}`;
    if (random.chance(0.1))
        text += random.pick(['::before', '::after']);
    return text;
}

function rule(random) {
    if (random.chance(0.12)) {
        const content = random.pick(['"前"', '"after"', 'attr(title)', '"\\A"', 'counter(c)']);
        return { kind: 'rule', text: `${selector(random)}::${random.pick(['before', 'after'])}` +
                                     `{content:${content};display:block}` };
    }
    return { kind: 'rule', text: `${selector(random)}{${declarations(random)}}` };
}

const conditions = [
    ['@media (min-width: 1000px)', true], ['@media (max-width: 600px)', false],
    ['@media print', false], ['@media screen and (orientation: landscape)', true],
    ['@media not print', true], ['@media (min-height: 900px)', false],
    ['@supports (display: grid)', true], ['@supports (display: nonsense)', false],
    ['@supports not (display: grid)', false], ['@supports (display:flex) and (color:red)', true],
    ['@supports (foo: bar) or (display: block)', true], ['@supports selector(:has(a))', true],
    ['@supports selector(:nonsense)', false], ['@supports (text-transform: full-width)', true],
    ['@layer base', true],
];

function styleSheet(random) {
    const children = [];
    for (let i = 1 + random.int(5); i > 0; --i) {
        if (random.chance(0.25)) {
            const [open] = random.pick(conditions);
            const inner = [];
            for (let j = 1 + random.int(2); j > 0; --j)
                inner.push(rule(random));
            children.push({ kind: 'group', open: `${open}{`, close: '}', children: inner });
        } else {
            children.push(rule(random));
        }
    }
    return { kind: 'element', tag: 'style', attrs: [], children };
}

function words(random) {
    let text = '';
    for (let i = 1 + random.int(4); i > 0; --i) {
        const roll = random.int(10);
        const word = roll < 6 ? random.pick(chineseWords)
                     : roll < 9 ? random.pick(latinWords) : random.pick(emoji);
        text += word;
        if (i > 1)
            text += random.chance(0.6) ? random.pick(spaces) : '';
    }
    if (random.chance(0.3))
        text = random.pick(spaces) + text;
    if (random.chance(0.3))
        text += random.pick(spaces);
    return text;
}

function textNode(random) {
    if (random.chance(0.15))
        return { kind: 'raw', text: random.pick(references) };
    return { kind: 'text', text: words(random) };
}

function attributes(random, tag) {
    const attrs = [];
    if (random.chance(0.35))
        attrs.push(['class', random.pick(classes) + (random.chance(0.3) ? ' ' + random.pick(classes) : '')]);
    if (random.chance(0.1))
        attrs.push(['id', random.pick(ids)]);
    if (random.chance(0.2))
        attrs.push(['style', declarations(random)]);
    if (random.chance(0.05))
        attrs.push(['hidden', '']);
    if (random.chance(0.08))
        attrs.push(['title', random.pick(chineseWords)]);
    if (random.chance(0.05))
        attrs.push(['lang', random.pick(['zh-CN', 'en', 'tr'])]);
    if ((tag === 'td' || tag === 'th') && random.chance(0.1))
        attrs.push(['nowrap', '']);
    return attrs;
}

function element(random, tag, children, extraAttrs = []) {
    return { kind: 'element', tag, attrs: [...extraAttrs, ...attributes(random, tag)], children };
}

// Markup the parser has to recover from, and elements with rules of their own.
function special(random, depth) {
    const t = () => textNode(random);
    const kids = () => content(random, depth + 1, 2);
    switch (random.int(22)) {
    case 0: return { kind: 'raw', text: `<b>${words(random)}<i>${words(random)}</b>${words(random)}</i>` };
    case 1: return { kind: 'raw', text: `<p>${words(random)}<p>${words(random)}` };
    case 2: return { kind: 'raw', text: `<table>${words(random)}<tr><td>${words(random)}</table>` };
    case 3: return { kind: 'raw', text: `</p>${words(random)}</br>` };
    case 4: return { kind: 'raw', text: `<ul><li>${words(random)}<li>${words(random)}</ul>` };
    case 5: return { kind: 'raw', text: `<a href=#>${words(random)}<div><a>${words(random)}</a></div>` };
    case 6: return { kind: 'raw', text: random.pick(['<!-- 注释 -->', '<!x>', '<?php ?>', '<!---->', '< b>', '<3', '</ span>']) };
    case 7: return element(random, 'table', [element(random, 'caption', [t()]),
        element(random, 'tr', [element(random, 'td', kids()), element(random, random.pick(['td', 'th']), kids())]),
        element(random, 'tr', [element(random, 'td', kids())])]);
    case 8: return element(random, 'select', [element(random, 'option', [t()]),
        element(random, 'optgroup', [element(random, 'option', [t()])], [['label', '组']]),
        ...(random.chance(0.3) ? [element(random, 'div', [element(random, 'option', [t()])])] : [])]);
    case 9: return element(random, 'details', [element(random, 'summary', [t()]), ...kids()],
                           random.chance(0.5) ? [['open', '']] : []);
    case 10: return element(random, 'ruby', [t(), element(random, 'rp', [{ kind: 'text', text: '(' }]),
        element(random, 'rt', [t()]), element(random, 'rp', [{ kind: 'text', text: ')' }])]);
    case 11: return element(random, 'pre', kids());
    case 12: return element(random, random.pick(['img', 'input', 'br', 'wbr', 'hr']), [],
                            random.chance(0.5) ? [['alt', '图片']] : []);
    case 13: return element(random, random.pick(['button', 'textarea', 'marquee', 'iframe', 'video', 'noscript']), kids());
    case 14: return { kind: 'raw', text: `<svg><text>${words(random)}</text><tspan>${words(random)}</tspan><foreignObject><p>${words(random)}</p></foreignObject></svg>` };
    case 15: return { kind: 'raw', text: `<math><mi>${random.pick(['x', 'sin', 'y'])}</mi><mo>=</mo><mn>2</mn></math>` };
    case 16: return element(random, 'object', kids(), [['type', 'application/x-unknown']]);
    case 17: return element(random, 'dl', [element(random, 'dt', [t()]), element(random, 'dd', kids())]);
    case 18: return element(random, 'ol', [element(random, 'li', kids()), element(random, 'li', kids())]);
    case 19: return { kind: 'raw', text: `<template>${words(random)}</template>` };
    case 20: return element(random, random.pick(['meter', 'progress', 'audio']), kids(), [['controls', '']]);
    default: return element(random, 'label', [t(), element(random, 'input', [], [['type', random.pick(['text', 'hidden', 'checkbox'])]])]);
    }
}

function content(random, depth, count) {
    const nodes = [];
    for (let i = 1 + random.int(count); i > 0; --i) {
        const roll = random.int(10);
        if (depth >= 4 || roll < 4)
            nodes.push(textNode(random));
        else if (roll < 6)
            nodes.push(element(random, random.pick(inlineTags), content(random, depth + 1, 3)));
        else if (roll < 8)
            nodes.push(element(random, random.pick(blockTags), content(random, depth + 1, 3)));
        else
            nodes.push(special(random, depth));
    }
    return nodes;
}

export function generatePage(seed) {
    const random = makeRandom(seed);
    const body = [];
    if (random.chance(0.7))
        body.push(styleSheet(random));
    body.push(...content(random, 0, 6));
    return { kind: 'element', tag: 'body', attrs: [], children: body };
}

const voidTags = new Set(['br', 'img', 'input', 'hr', 'wbr', 'col', 'area', 'embed', 'source',
                          'track', 'meta', 'link', 'param']);

function escapeText(text) {
    return text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
}

function serialize(node) {
    switch (node.kind) {
    case 'text': return escapeText(node.text);
    case 'raw':
    case 'rule': return node.text;
    case 'group': return node.open + node.children.map(serialize).join('') + node.close;
    default: {
        const attrs = node.attrs.map(([name, value]) =>
            value === '' ? ` ${name}` : ` ${name}="${value.replace(/&/g, '&amp;').replace(/"/g, '&quot;')}"`).join('');
        if (voidTags.has(node.tag))
            return `<${node.tag}${attrs}>`;
        return `<${node.tag}${attrs}>${node.children.map(serialize).join('')}</${node.tag}>`;
    }
    }
}

// The classic pages: a doctype that asks for standards mode, a Chinese page. A wide page says
// which doctype ('' for none: quirks mode) and language it has.
export function pageHtml(body) {
    const doctype = body.doctype ?? '<!DOCTYPE html>';
    const lang = body.lang ?? 'zh-CN';
    return `${doctype}${doctype ? '\n' : ''}<html${lang ? ` lang="${lang}"` : ''}><head><meta charset="utf-8">` +
           `<title>页</title></head>` + serialize(body) + '</html>\n';
}

// ---------------------------------------------------------------------------------------------
// The wide profile (--profile wide): the classic pages' mix plus the shapes the classic
// generator never makes. Its own functions, so that the classic seeds keep their pages.

const greekWords = ['ΟΔΟΣ', 'ΣΊΣΥΦΟΣ', 'Σ', 'ΑΣ\'', 'ΑΣ\'Β', 'Σ.', 'ΑΣ.Β', 'ΑΣ-Β', 'ΑΣ1', 'ΑΣ\u0301',
                    'ΑΘΗΝΑ', 'αθήνα', 'ΠΌΛΙΣ', 'ς', 'σοφός', 'ΌΣΟ', 'ΉΣ'];
const turkishWords = ['İstanbul', 'ISPARTA', 'ıi', 'DİYARBAKIR', 'iı', 'Iİ', 'ığdır', 'i̇'];
const lithuanianWords = ['Į', 'ĮĖ', 'i̇̀', 'Ì', 'Í', 'Ĩ', 'ĮSPĖJIMAS', 'įspėjimas', 'ì'];
const latinLower = ['login', 'today', 'update', 'snake', 'home', 'index', 'aqi', 'phone', 'level',
                    'on\ufeffno', 'o\'', 'neil', 'a.', 'b', '2', 'x_', '-v', 'data', 'ǆ', 'ß'];
const wideReferences = [...references, '&#13;', '&#xFEFF;', '&#x3A3;', '&#x130;', '&#x131;',
                        '&#x301;', '&#x307;'];

function wideWords(random) {
    const roll = random.int(10);
    if (roll < 3)
        return words(random);
    const list = roll < 5 ? latinLower : roll < 7 ? greekWords : roll < 9 ? turkishWords : lithuanianWords;
    let text = '';
    for (let i = 1 + random.int(3); i > 0; --i)
        text += random.pick(list) + (i > 1 ? random.pick(['', '', ' ', '\n', '\u00a0']) : '');
    return text;
}

function wideText(random) {
    if (random.chance(0.12))
        return { kind: 'raw', text: random.pick(wideReferences) };
    return { kind: 'text', text: wideWords(random) };
}

const transforms = ['capitalize', 'uppercase', 'lowercase', 'capitalize', 'none', 'inherit',
                    'initial', 'revert', 'unset'];
const languages = ['zh-CN', 'zh', 'en', 'en-US', 'tr', 'az', 'lt', 'el', 'tr-TR', ''];

// Boxes of every kind, each often with text right before and after it.
function boxNextToText(random, depth) {
    const t = () => wideText(random);
    const style = (text) => [['style', text]];
    const kids = () => (depth < 3 ? wideContent(random, depth + 1, 2) : [t()]);
    switch (random.int(26)) {
    case 0: return element(random, 'span', [t()], style('display:inline-block'));
    case 1: return element(random, 'button', [t()]);
    case 2: return element(random, 'select', [element(random, 'option', [t()]),
        element(random, 'option', [t()], random.chance(0.4) ? [['selected', '']] : []),
        ...(random.chance(0.3) ? [element(random, 'option', [t()], [['disabled', '']])] : [])],
        random.chance(0.2) ? [['multiple', '']] : []);
    case 3: return element(random, 'input', [], [['type', random.pick(['text', 'checkbox', 'submit',
        'reset', 'button', 'password', 'search', 'number', 'radio', 'file', 'email'])],
        ...(random.chance(0.6) ? [['value', random.pick(latinLower)]] : [])]);
    case 4: return element(random, 'textarea', [t()]);
    case 5: return element(random, random.pick(['img', 'br', 'wbr', 'hr']), []);
    case 6: return { kind: 'raw', text: `<math><mn>${random.int(10)}</mn><mi>${random.pick(['x', 'sin'])}</mi></math>` };
    case 7: return { kind: 'raw', text: `<svg><text>${random.pick(latinLower)}</text></svg>` };
    case 8: return element(random, 'span', kids(), style(`float:${random.pick(['left', 'right'])}`));
    case 9: return element(random, 'span', kids(), style(`position:${random.pick(['absolute', 'fixed'])}`));
    case 10: return element(random, 'span', [t()], style(`display:${random.pick(['table-row', 'table-cell', 'table-row-group', 'table-caption', 'table-column', 'table'])}`));
    case 11: return element(random, 'div', kids());
    case 12: return element(random, 'span', [], style('display:inline-block'));
    case 13: return element(random, 'q', [t()]);
    case 14: return element(random, 'ruby', [t(), element(random, 'rt', [t()])]);
    case 15: return element(random, 'label', [t(), element(random, 'input', [], [['type', 'checkbox']])],
                           random.chance(0.5) ? style('float:left') : []);
    case 16: return element(random, random.pick(['b', 'i', 'span']), kids());
    case 17: return element(random, 'span', [], []); // empty inline
    case 18: return element(random, 'span', [t()], style(`display:${random.pick(['inline-flex', 'inline-grid', 'inline-table', 'flow-root'])}`));
    case 19: return element(random, 'ul', [element(random, 'li', [t()]), element(random, 'li', kids())]);
    case 20: return element(random, 'span', [t()], style('display:none'));
    case 21: return element(random, 'span', [t()], style('visibility:hidden'));
    case 22: return element(random, 'p', kids());
    case 23: return element(random, 'table', [element(random, 'tr', [element(random, 'td', [t()])])]);
    case 24: return element(random, 'span', kids(), style('display:contents'));
    default: return element(random, 'details', [element(random, 'summary', [t()]), t()]);
    }
}

function transformed(random, depth) {
    const children = [];
    for (let i = 1 + random.int(4); i > 0; --i) {
        if (random.chance(0.7))
            children.push(wideText(random));
        children.push(boxNextToText(random, depth));
    }
    children.push(wideText(random));
    const attrs = [['style', `text-transform:${random.pick(transforms)}` +
                             (random.chance(0.2) ? `;white-space:${random.pick(['pre', 'pre-line', 'nowrap'])}` : '')]];
    if (random.chance(0.3))
        attrs.push(['lang', random.pick(languages)]);
    return { kind: 'element', tag: random.pick(['p', 'div', 'span', 'li', 'td']), attrs, children };
}

const boxlessDisplays = ['contents', 'inherit', 'revert', 'initial', 'unset', 'block', 'inline',
                         'table-row', 'table-cell', 'ruby', '-webkit-box', '-webkit-inline-box',
                         'list-item', 'flex'];

// display: contents, inherit and revert on table parts, form controls, and flex or grid
// children; ruby; the legacy -webkit-box displays.
function displayShape(random, depth) {
    const t = () => wideText(random);
    const shown = () => [['style', `display:${random.pick(boxlessDisplays)}` +
                                   (random.chance(0.25) ? `;white-space:${random.pick(['pre', 'pre-wrap', 'pre-line'])}` : '')]];
    const kids = () => (depth < 3 ? wideContent(random, depth + 1, 2) : [t()]);
    const gap = () => ({ kind: 'text', text: random.pick([' ', '\n', '\n  ', '', '\t']) });
    switch (random.int(9)) {
    case 0: return element(random, 'table', [element(random, random.pick(['tbody', 'thead', 'caption', 'colgroup']), [
        element(random, 'tr', [element(random, 'td', kids(), shown()), gap(), element(random, 'td', [t()], shown())], shown())], shown()),
        element(random, 'tr', [element(random, 'th', [t()])], shown())], shown());
    case 1: return element(random, random.pick(['select', 'button', 'input', 'textarea', 'fieldset', 'details', 'legend', 'option', 'optgroup', 'meter', 'img', 'object', 'br', 'label']),
                           [element(random, 'option', [t()]), t()], shown());
    case 2: return element(random, 'div', [gap(), element(random, 'div', [element(random, 'span', [t()]), gap(), element(random, 'span', kids(), shown())], shown()), gap(), t()],
                           [['style', `display:${random.pick(['flex', 'grid', 'inline-flex', '-webkit-box', '-webkit-inline-box'])}` +
                                      (random.chance(0.4) ? `;white-space:${random.pick(['pre', 'pre-wrap', 'pre-line'])}` : '')]]);
    case 3: return element(random, random.pick(['ruby', 'span', 'ul', 'div']), [t(), element(random, random.pick(['rt', 'rb', 'li', 'div', 'span']), [t()], shown()), gap(),
                           element(random, 'rp', [{ kind: 'text', text: '(' }]), t()],
                           [['style', `display:${random.pick(['ruby', 'ruby-text', 'ruby', 'inline'])}` +
                                      (random.chance(0.5) ? `;white-space:${random.pick(['pre', 'pre-line'])}` : '')]]);
    case 4: return element(random, 'div', [element(random, random.pick(['span', 'ruby', 'div']), [t(), gap(), t()], shown())],
                           [['style', `display:${random.pick(['flex', 'grid', 'ruby', '-webkit-box'])}`]]);
    case 5: return element(random, 'div', [element(random, 'div', [element(random, 'span', [t()]), element(random, 'span', [t()], shown())], [['style', 'display:contents']])],
                           [['style', `display:${random.pick(['flex', 'grid', 'block', 'ruby'])}`]]);
    case 6: return element(random, 'span', [element(random, 'span', [t()], shown()), gap(), t()],
                           [['style', `display:${random.pick(['-webkit-box', '-webkit-inline-box'])};white-space:${random.pick(['normal', 'pre-wrap', 'pre'])}`]]);
    case 7: return element(random, 'div', [element(random, 'div', [t()], [['style', 'display:table-row']]), gap(), element(random, random.pick(['span', 'div', 'col']), [t()], shown())],
                           [['style', `display:${random.pick(['table-row-group', 'table', 'block', 'inline'])}`]]);
    default: return element(random, 'p', [element(random, 'b', [element(random, 'span', [t()], shown()), gap()]), t()]);
    }
}

function wideContent(random, depth, count) {
    const nodes = [];
    for (let i = 1 + random.int(count); i > 0; --i) {
        const roll = random.int(20);
        if (depth >= 4 || roll < 5)
            nodes.push(wideText(random));
        else if (roll < 8)
            nodes.push(element(random, random.pick(inlineTags), wideContent(random, depth + 1, 3)));
        else if (roll < 10)
            nodes.push(element(random, random.pick(blockTags), wideContent(random, depth + 1, 3),
                               random.chance(0.3) ? [['lang', random.pick(languages)]] : []));
        else if (roll < 13)
            nodes.push(transformed(random, depth));
        else if (roll < 16)
            nodes.push(displayShape(random, depth));
        else if (roll < 18)
            nodes.push(boxNextToText(random, depth));
        else
            nodes.push(special(random, depth));
    }
    return nodes;
}

const wideSimpleSelectors = [
    ':first-of-type', ':last-of-type', ':only-of-type', ':nth-of-type(2n+1)', ':nth-of-type(odd)',
    ':nth-last-of-type(1)', ':nth-last-of-type(2n)', ':nth-child(odd)', ':nth-child(even)',
    ':nth-child(-n+2)', ':nth-last-child(1)', ':nth-last-child(2)', ':nth-child(2 of .a)',
    ':nth-child(1 of p, span)', ':only-child', ':first-child', ':last-child', ':empty', ':blank',
    ':lang(zh)', ':lang(en)', ':lang(zh-CN)', ':lang("zh")', ':lang(tr, el)', ':lang(\\*-CN)',
    ':lang(el)', ':is(p, b:unknown-pseudo)', ':where(span, :nonsense)', ':not(.a, .b)',
    ':not(p:first-child)', ':is(li, td) > span', ':where(.a) b', ':is()', ':not(:unknown)',
    'b:unknown-pseudo', '::nonsense', 'p:hover', 'a[', ':nth-child(x)', 'p..a', ':has(> b)',
];

function wideSelector(random) {
    if (random.chance(0.5))
        return selector(random);
    let text = random.chance(0.5) ? random.pick([...blockTags, ...inlineTags, 'li', 'td', 'tr', '*', 'option'])
                                  : '';
    text += random.pick(wideSimpleSelectors);
    if (random.chance(0.3))
        text = `${random.pick(['div', 'p', 'body', '[lang]', ':lang(zh)', 'li'])}${random.pick([' ', ' > ', ' + ', ' ~ '])}${text}`;
    return text;
}

function wideRule(random) {
    const list = [];
    for (let i = 1 + (random.chance(0.4) ? 1 + random.int(2) : 0); i > 0; --i)
        list.push(wideSelector(random));
    const parts = [];
    for (let i = 1 + random.int(2); i > 0; --i) {
        if (random.chance(0.5)) {
            const name = random.pick(['text-transform', 'display', 'white-space']);
            const values = name === 'text-transform' ? transforms
                         : name === 'display' ? boxlessDisplays : properties['white-space'];
            parts.push(`${name}:${random.pick(values)}`);
        } else {
            parts.push(declaration(random));
        }
    }
    return { kind: 'rule', text: `${list.join(', ')}{${parts.join(';')}}` };
}

function wideStyleSheet(random) {
    const children = [];
    for (let i = 1 + random.int(6); i > 0; --i)
        children.push(random.chance(0.2) ? rule(random) : wideRule(random));
    return { kind: 'element', tag: 'style', attrs: [], children };
}

const doctypes = [
    '<!DOCTYPE html>', '<!DOCTYPE html>', '<!DOCTYPE html>', '', '',
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN">',
    '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01 Transitional//EN" "http://www.w3.org/TR/html4/loose.dtd">',
];

function generateWidePage(seed) {
    const random = makeRandom(seed);
    const body = [];
    if (random.chance(0.8))
        body.push(wideStyleSheet(random));
    body.push(...wideContent(random, 0, 6));
    return { kind: 'element', tag: 'body', attrs: [], children: body,
             doctype: random.pick(doctypes), lang: random.pick(languages) };
}

export const profiles = { classic: generatePage, wide: generateWidePage };
