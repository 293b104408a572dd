// Shrinks a page while it still shows a difference: drops nodes, unwraps elements, drops
// attributes, selectors of a rule's list and declarations, and cuts text, one edit at a time,
// until no edit keeps the difference or the budget of trials is spent. Greedy, so the result is
// small, not necessarily the smallest. A page's doctype and language stay as they are.

// "a, b:x(c, d){e;f}": the selectors of the list (commas inside brackets kept) and the
// declarations, or null for a rule of another shape.
function ruleParts(text) {
    const open = text.indexOf('{');
    if (open < 0 || !text.endsWith('}') || text.indexOf('{', open + 1) >= 0)
        return null;
    const selectors = [];
    let depth = 0;
    let start = 0;
    for (let i = 0; i < open; ++i) {
        const c = text[i];
        if (c === '(' || c === '[')
            ++depth;
        else if ((c === ')' || c === ']') && depth > 0)
            --depth;
        else if (c === ',' && depth === 0) {
            selectors.push(text.slice(start, i).trim());
            start = i + 1;
        }
    }
    selectors.push(text.slice(start, open).trim());
    const declarations = text.slice(open + 1, -1).split(';').filter((part) => part.trim());
    return { selectors, declarations };
}

const ruleText = ({ selectors, declarations }) => `${selectors.join(', ')}{${declarations.join(';')}}`;

// Every place an edit can go, as functions that apply it to a fresh copy of the tree.
function edits(tree) {
    const found = [];
    const walk = (node, at) => {
        const children = node.children || [];
        children.forEach((child, index) => {
            const where = [...at, index];
            found.push({ kind: 'drop', where });
            if (child.kind === 'element' && child.tag !== 'style')
                found.push({ kind: 'unwrap', where });
            if (child.kind === 'group')
                found.push({ kind: 'unwrap', where });
            if (child.kind === 'element')
                child.attrs.forEach((_, attr) => found.push({ kind: 'attr', where, attr }));
            const parts = child.kind === 'rule' ? ruleParts(child.text) : null;
            if (parts && parts.selectors.length > 1)
                parts.selectors.forEach((_, item) => found.push({ kind: 'selector', where, item }));
            if (parts && parts.declarations.length > 1)
                parts.declarations.forEach((_, item) => found.push({ kind: 'declaration', where, item }));
            if ((child.kind === 'text' || child.kind === 'raw') && child.text.length > 1) {
                found.push({ kind: 'head', where });
                found.push({ kind: 'tail', where });
            }
            walk(child, where);
        });
    };
    walk(tree, []);
    return found;
}

function apply(tree, edit) {
    const copy = structuredClone(tree);
    let parent = copy;
    for (const index of edit.where.slice(0, -1))
        parent = parent.children[index];
    const index = edit.where[edit.where.length - 1];
    const node = parent.children[index];
    switch (edit.kind) {
    case 'drop':
        parent.children.splice(index, 1);
        break;
    case 'unwrap':
        parent.children.splice(index, 1, ...node.children);
        break;
    case 'attr':
        node.attrs.splice(edit.attr, 1);
        break;
    case 'selector':
    case 'declaration': {
        const parts = ruleParts(node.text);
        parts[edit.kind === 'selector' ? 'selectors' : 'declarations'].splice(edit.item, 1);
        node.text = ruleText(parts);
        break;
    }
    case 'head':
        node.text = [...node.text].slice(0, Math.ceil([...node.text].length / 2)).join('');
        break;
    case 'tail':
        node.text = [...node.text].slice(Math.floor([...node.text].length / 2)).join('');
        break;
    }
    return copy;
}

// `differs(tree)` resolves to true while the difference stays. After an accepted edit the
// next trial starts at the same place in the new list, so a pass costs about one trial per
// edit; passes repeat while they shrink the page.
export async function reduce(tree, differs, budget) {
    let trials = 0;
    let progress = true;
    while (progress && trials < budget) {
        progress = false;
        let candidates = edits(tree);
        for (let i = 0; i < candidates.length && trials < budget;) {
            const smaller = apply(tree, candidates[i]);
            ++trials;
            if (await differs(smaller)) {
                tree = smaller;
                progress = true;
                candidates = edits(tree);
            } else {
                ++i;
            }
        }
    }
    return { tree, trials };
}
