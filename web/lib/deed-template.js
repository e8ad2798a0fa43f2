// The office's deed templates: a small text language turned into the draft's markup.
//
//   {{name}}                       a value; a missing one becomes a dotted blank (……)
//   {{#each list}} … {{/each}}     the text repeated for each item of a list (parties,
//                                  parcels, witnesses); inside, an item's own fields come
//                                  first, then the outer values; {{index}} counts from ১
//   {{#if name}} … {{/if}}         the text only when the value (or list) is present
//
// Lines then become the draft's blocks: "# text" a centred heading, "| a | b |" rows of
// a table (the first row its header), "**text**" bold, any other line a paragraph.
//
// A template is checked whole before anything is made: a mistake throws a TemplateError
// naming its line and what is wrong, so a broken template never yields a half draft.

export const BLANK = '……';
const BN_DIGITS = '০১২৩৪৫৬৭৮৯';

export const bengaliDigits = (v) => String(v).replace(/[0-9]/g, (d) => BN_DIGITS[d]);

export class TemplateError extends Error {
  constructor(line, reason) {
    super(`লাইন ${bengaliDigits(line)}: ${reason}`);
    this.line = line;
    this.reason = reason;
  }
}

const TAG = /\{\{([^{}]*)\}\}/g;
const NAME = /^[A-Za-z][A-Za-z0-9]*$/;

// The template as a tree: text, value and block nodes, each with its line.
function parse(source) {
  const root = { kind: 'root', children: [] };
  const open = [root];
  let line = 1;
  let at = 0;
  const text = (upto) => {
    const piece = source.slice(at, upto);
    if (piece.includes('{{') || piece.includes('}}')) {
      const offset = piece.includes('{{') ? piece.indexOf('{{') : piece.indexOf('}}');
      throw new TemplateError(line + countLines(piece.slice(0, offset)), 'বন্ধনী {{ … }} ঠিকমতো বন্ধ হয়নি');
    }
    if (piece) open[open.length - 1].children.push({ kind: 'text', text: piece });
    line += countLines(piece);
  };
  for (const match of source.matchAll(TAG)) {
    text(match.index);
    at = match.index + match[0].length;
    const tag = match[1].trim();
    const block = /^#(each|if)\s+(\S+)$/.exec(tag);
    if (block) {
      if (!NAME.test(block[2])) throw new TemplateError(line, `"${block[2]}" কোনো নাম নয়`);
      const node = { kind: block[1], name: block[2], line, children: [] };
      open[open.length - 1].children.push(node);
      open.push(node);
    } else if (/^\//.test(tag)) {
      const closing = tag.slice(1).trim();
      const inner = open[open.length - 1];
      if (inner === root) throw new TemplateError(line, `{{/${closing}}} এর আগে কোনো ব্লক খোলা হয়নি`);
      if (closing !== inner.kind) {
        throw new TemplateError(line, `{{#${inner.kind}}} (লাইন ${inner.line}) বন্ধ করতে {{/${inner.kind}}} দরকার, পাওয়া গেল {{/${closing}}}`);
      }
      open.pop();
    } else if (tag.startsWith('#')) {
      throw new TemplateError(line, `অজানা ব্লক "${tag}" — শুধু #each ও #if চলে, সাথে একটি নাম`);
    } else if (!NAME.test(tag)) {
      throw new TemplateError(line, tag ? `"${tag}" কোনো মানের নাম নয়` : 'ফাঁকা {{}}');
    } else {
      open[open.length - 1].children.push({ kind: 'value', name: tag, line });
    }
    line += countLines(match[0]);
  }
  text(source.length);
  if (open.length > 1) {
    const inner = open[open.length - 1];
    throw new TemplateError(inner.line, `{{#${inner.kind} ${inner.name}}} বন্ধ হয়নি ({{/${inner.kind}}} নেই)`);
  }
  return root;
}

function countLines(text) {
  let n = 0;
  for (const c of text) if (c === '\n') n += 1;
  return n;
}

// Checks every name against `catalog` ({ values: [names], lists: { list: [item names] } }):
// a value must be known where it stands, a list only repeated, never printed.
function check(node, catalog, scope) {
  for (const child of node.children || []) {
    if (child.kind === 'text') continue;
    const isList = Object.hasOwn(catalog.lists, child.name);
    if (child.kind === 'each') {
      if (!isList) throw new TemplateError(child.line, `"${child.name}" কোনো তালিকা নয়`);
      check(child, catalog, [...scope, new Set([...catalog.lists[child.name], 'index'])]);
    } else if (child.kind === 'if') {
      if (!isList && !scope.some((names) => names.has(child.name))) throw new TemplateError(child.line, `অজানা মান "${child.name}"`);
      check(child, catalog, scope);
    } else if (isList) {
      throw new TemplateError(child.line, `"${child.name}" একটি তালিকা: {{#each ${child.name}}} দিয়ে লিখুন`);
    } else if (!scope.some((names) => names.has(child.name))) {
      throw new TemplateError(child.line, `অজানা মান "${child.name}"`);
    }
  }
}

// Parses and checks a template; throws a TemplateError for the first mistake.
export function checkTemplate(source, catalog) {
  const tree = parse(String(source));
  if (catalog) check(tree, catalog, [new Set(catalog.values)]);
  return tree;
}

const present = (v) => (Array.isArray(v) ? v.length > 0 : v !== undefined && v !== null && String(v).trim() !== '');

function lookup(scopes, name) {
  for (let i = scopes.length - 1; i >= 0; i -= 1) {
    if (Object.hasOwn(scopes[i], name)) return scopes[i][name];
  }
  return undefined;
}

// A value's text as the line markup must read it: markup signs inside a value (a "|" in
// a name, a "#" or "**" in an address) are kept as characters, never taken as markup.
const VALUE_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '|': '&#124;', '*': '&#42;', '#': '&#35;' };
const escapeValue = (v) => String(v).replace(/\s*\n\s*/g, ' ').replace(/[&<>"|*#]/g, (c) => VALUE_ESCAPES[c]);
const escapeText = (v) => String(v).replace(/[&<>"]/g, (c) => VALUE_ESCAPES[c]);

function expand(node, scopes, out) {
  for (const child of node.children) {
    if (child.kind === 'text') out.push(escapeText(child.text));
    else if (child.kind === 'value') {
      const v = lookup(scopes, child.name);
      out.push(present(v) ? escapeValue(v) : BLANK);
    } else if (child.kind === 'if') {
      if (present(lookup(scopes, child.name))) expand(child, scopes, out);
    } else {
      const items = lookup(scopes, child.name);
      (Array.isArray(items) ? items : []).forEach((item, i) => {
        expand(child, [...scopes, { index: bengaliDigits(i + 1), ...item }], out);
      });
    }
  }
}

const bold = (html) => html.replace(/\*\*(.+?)\*\*/g, '<b>$1</b>');

// The expanded text's lines as the draft's blocks.
function toBlocks(text) {
  const html = [];
  let rows = null;
  const endTable = () => {
    if (!rows) return;
    const [head, ...body] = rows;
    html.push('<table class="deed-table"><thead><tr>' + head.map((c) => `<th>${c}</th>`).join('') + '</tr></thead><tbody>' +
      body.map((r) => '<tr>' + r.map((c) => `<td>${c}</td>`).join('') + '</tr>').join('') + '</tbody></table>');
    rows = null;
  };
  for (const raw of text.split('\n')) {
    const line = raw.trim();
    if (line.startsWith('|')) {
      const cells = line.replace(/^\|/, '').replace(/\|$/, '').split('|').map((c) => bold(c.trim()));
      (rows = rows || []).push(cells);
      continue;
    }
    endTable();
    if (!line) continue;
    if (line.startsWith('# ')) html.push(`<h2>${bold(line.slice(2).trim())}</h2>`);
    else html.push(`<p>${bold(line)}</p>`);
  }
  endTable();
  return html.join('\n');
}

// The draft's markup made from `source` and `data` (values, and lists of objects), after
// the whole template has been checked against `catalog` when one is given.
export function fillTemplate(source, data, catalog) {
  const tree = checkTemplate(source, catalog);
  const out = [];
  expand(tree, [data || {}], out);
  return toBlocks(out.join(''));
}
