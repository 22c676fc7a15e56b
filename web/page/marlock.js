// The page: converts in a worker, looks inside files with the same module on
// this thread. Every decision about the formats is made by the WebAssembly
// module (marlock-core); this script moves bytes and shows what it says.
'use strict';

// ---------------------------------------------------------------------------
// The module. Its .wasm is fetched beside the page; a page opened from a
// file:// address may not fetch, so there the same bytes come from a script.

let wasmModule = null; // WebAssembly.Module, shared with the workers

async function wasmBytes() {
  if (location.protocol !== 'file:') {
    const response = await fetch('marlock-core.wasm');
    if (!response.ok)
      throw new Error('marlock-core.wasm: ' + response.status + ' ' + response.statusText);
    return response.arrayBuffer();
  }
  await new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'marlock-core.wasm.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('marlock-core.wasm.js is missing beside the page'));
    document.head.appendChild(script);
  });
  const text = atob(self.marlockCoreWasm);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++)
    bytes[i] = text.charCodeAt(i);
  return bytes;
}

function instantiate(module) {
  return createMarlockCore({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
      return {};
    },
  });
}

// Strings to and from the module.
function withString(core, text, use) {
  const size = core.lengthBytesUTF8(text) + 1;
  const at = core._malloc(size);
  core.stringToUTF8(text, at, size);
  try {
    return use(at);
  } finally {
    core._free(at);
  }
}

function withStrings(core, texts, use) {
  const next = (done) => done.length === texts.length
    ? use(...done) : withString(core, texts[done.length], (at) => next([...done, at]));
  return next([]);
}

function json(core, at) {
  return JSON.parse(core.UTF8ToString(at));
}

// ---------------------------------------------------------------------------
// The worker that converts. Its source is this function and the module's
// factory, made into a script of its own, as a page from a file:// address
// may not start a worker from a file.

function converterWorker() {
  const kPiece = 16 << 20;
  const kProgressStep = 1 << 20;
  let core = null;
  self.onmessage = async (event) => {
    const { module, file, source, recorded } = event.data;
    if (!core)
      core = await instantiate(module);
    // The source is read from the file in large pieces (each read of a
    // file costs far more than its bytes), and handed to the converter in
    // the blocks it asks for.
    const reader = new FileReaderSync();
    const parts = [];
    let piece = new Uint8Array(0);
    let used = 0; // of the piece
    let position = 0; // of the file, after the piece
    let reported = 0;
    let written = 0;
    core.readSource = (to, count) => {
      if (used >= piece.length) {
        if (position >= file.size)
          return 0;
        const end = Math.min(file.size, position + kPiece);
        try {
          piece = new Uint8Array(reader.readAsArrayBuffer(file.slice(position, end)));
        } catch (e) {
          return -1; // the file changed or went away
        }
        used = 0;
        position += piece.length;
      }
      const n = Math.min(count, piece.length - used);
      core.HEAPU8.set(piece.subarray(used, used + n), to);
      used += n;
      const done = position - piece.length + used;
      if (done - reported >= kProgressStep) {
        reported = done;
        self.postMessage({ kind: 'progress', done, size: file.size });
      }
      return n;
    };
    core.writeOutput = (from, count) => {
      parts.push(core.HEAPU8.slice(from, from + count));
      written += count;
      return count;
    };
    let outcome;
    try {
      outcome = withStrings(core, [source, recorded],
        (s, r) => json(core, core._marlock_convert(s, r)));
    } catch (e) {
      // Not an outcome of the conversion: the module itself failed, and
      // this worker is not used again.
      outcome = { ok: false, broken: true, message: 'The converter stopped unexpectedly: ' + e, detail: '' };
    }
    const blob = outcome.ok ? new Blob(parts, { type: 'application/x-omf-xa' }) : null;
    parts.length = 0;
    // The module's memory, for bench/web: it must not grow with the input.
    self.postMessage({ kind: 'done', outcome, blob, written, memory: core.HEAPU8.length });
  };
}

function workerSource() {
  return [
    "'use strict';",
    'var _scriptDir = undefined;',
    'var createMarlockCore = ' + createMarlockCore.toString() + ';',
    instantiate.toString(),
    withString.toString(),
    withStrings.toString(),
    json.toString(),
    '(' + converterWorker.toString() + ')();',
  ].join('\n');
}

let workerUrl = null;

function newWorker() {
  if (!workerUrl)
    workerUrl = URL.createObjectURL(new Blob([workerSource()], { type: 'text/javascript' }));
  return new Worker(workerUrl);
}

// ---------------------------------------------------------------------------
// Convert: one worker converts the files one after another; Cancel ends it
// and the next file gets a new one.

const $ = (id) => document.getElementById(id);
const queue = [];
let worker = null;
let running = null; // the conversion in the worker

function element(tag, attributes, ...children) {
  const e = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes || {})) {
    if (k === 'class')
      e.className = v;
    else if (k.startsWith('on'))
      e.addEventListener(k.slice(2), v);
    else
      e.setAttribute(k, v);
  }
  for (const c of children)
    e.append(c);
  return e;
}

function sizeText(bytes) {
  if (bytes < 1024)
    return bytes + ' bytes';
  if (bytes < 1024 * 1024)
    return (bytes / 1024).toFixed(1) + ' KiB';
  return (bytes / 1024 / 1024).toFixed(1) + ' MiB';
}

function addConversions(files) {
  if (!core)
    return;
  const recorded = $('recorded').value;
  if (recorded !== '' && files.length > 1) {
    setStatus('A path to record names the output of one file: choose one file at a time, ' +
      'or leave the path empty.');
    return;
  }
  for (const file of files) {
    const output = defaultDestination(file.name);
    const job = { file, output, recorded: recorded || output };
    job.row = element('li', { class: 'conversion pending' });
    job.title = element('span', { class: 'name' }, file.name + ' → ' + output);
    job.progress = element('progress', { max: file.size || 1, value: 0,
      'aria-label': 'Converting ' + file.name });
    job.cancel = element('button', { type: 'button', onclick: () => cancel(job) }, 'Cancel');
    job.cancel.setAttribute('aria-label', 'Cancel the conversion of ' + file.name);
    job.message = element('span', { class: 'message', role: 'status' }, 'Waiting');
    job.row.append(job.title, ' ', job.progress, ' ', job.cancel, ' ', job.message);
    $('conversions').append(job.row);
    queue.push(job);
  }
  next();
}

function defaultDestination(name) {
  return withString(core, name, (at) => core.UTF8ToString(core._marlock_default_destination(at)));
}

function next() {
  if (running || !wasmModule || queue.length === 0)
    return;
  running = queue.shift();
  const job = running;
  job.message.textContent = 'Converting…';
  job.row.className = 'conversion running';
  if (!worker) {
    worker = newWorker();
    worker.onerror = (e) => {
      e.preventDefault();
      stopWorker();
      if (running)
        finish(running, { ok: false, message: 'The converter stopped unexpectedly: ' + (e.message || 'no reason given'), detail: '' });
    };
  }
  worker.onmessage = (event) => {
    const m = event.data;
    if (m.kind === 'progress')
      job.progress.value = m.done;
    else {
      job.row.dataset.memory = m.memory;
      if (m.outcome.broken)
        stopWorker();
      finish(job, m.outcome, m.blob);
    }
  };
  worker.postMessage({ module: wasmModule, file: job.file, source: job.file.name, recorded: job.recorded });
}

function finish(job, outcome, blob) {
  running = null;
  job.progress.value = job.progress.max;
  job.cancel.remove();
  job.progress.remove();
  job.row.className = 'conversion ' + (outcome.ok ? 'ok' : 'failed');
  // The dialog's words, then where and why as the command-line tool says it.
  const detail = outcome.detail || '';
  job.message.textContent = detail.startsWith(outcome.message) ? detail
    : outcome.message + (detail ? ' (' + detail + ')' : '');
  if (outcome.ok && blob) {
    const link = element('a', { href: URL.createObjectURL(blob), download: job.output, class: 'button' },
      'Download ' + job.output);
    job.row.append(' ', link);
  }
  next();
}

function stopWorker() {
  if (worker)
    worker.terminate();
  worker = null;
}

function cancel(job) {
  const i = queue.indexOf(job);
  if (i >= 0)
    queue.splice(i, 1);
  if (running === job) {
    stopWorker();
    running = null;
  }
  job.cancel.remove();
  job.progress.remove();
  job.row.className = 'conversion cancelled';
  job.message.textContent = 'Cancelled: nothing was written.';
  next();
}

// ---------------------------------------------------------------------------
// Look inside: the files are copied into the module on this thread, indexed,
// and decoded as they are shown.

let core = null;
let inspected = []; // { id, name, info }
let current = null; // the one whose views show

function setStatus(text) {
  $('status').textContent = text;
}

async function inspectFiles(files) {
  if (!core)
    return;
  for (const f of inspected)
    core._marlock_file_free(f.id);
  inspected = [];
  const chosen = Array.from(files).slice(0, 2);
  if (files.length > 2)
    setStatus('Only the first two files are shown and compared.');
  setStatus('Reading ' + chosen.map((f) => f.name).join(' and ') + '…');
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
  for (const file of chosen) {
    // The file is read into the module's memory whole, which has room for
    // some hundreds of MiB at most.
    let id = 0;
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      id = core._marlock_file_new(bytes.length);
      if (id)
        core.HEAPU8.set(bytes, core._marlock_file_bytes(id));
    } catch (e) {
      id = 0;
    }
    if (!id) {
      setStatus(file.name + ' (' + sizeText(file.size) + ') is too large to look into in the ' +
        'browser; marlock dump, symbols and map read files of any size.');
      $('views').hidden = true;
      $('inspect-summary').textContent = '';
      for (const f of inspected)
        core._marlock_file_free(f.id);
      inspected = [];
      return;
    }
    const info = json(core, core._marlock_file_index(id));
    inspected.push({ id, name: file.name, info });
  }
  const choice = $('which-file');
  choice.replaceChildren(...inspected.map((f, i) => element('option', { value: i }, f.name)));
  $('file-choice').hidden = inspected.length < 2;
  $('tab-diff').hidden = inspected.length < 2;
  $('views').hidden = false;
  setStatus('Ready. Nothing you drop here leaves this machine.');
  show(0);
  if (inspected.length === 2)
    showDiff();
}

function show(index) {
  current = inspected[index];
  const info = current.info;
  $('inspect-summary').textContent = !info.format
    ? current.name + ': ' + info.error
    : current.name + ': ' + info.format + ', ' + sizeText(info.size) + ', ' +
      info.records.toLocaleString('en') + ' records' + (info.error ? ' (' + info.error + ')' : '');
  showRecords();
  showSymbols();
  showMap();
}

// A table of many rows that makes only the rows in sight. Browsers cap the
// height of an element (Firefox near 17.9 million pixels, a table of some
// 750,000 rows), so a longer table scrolls through a box of at most
// kTallest pixels, each pixel of it more than one of the rows'.
const kTallest = 8000000;

class RowTable {
  constructor(container, columns) {
    this.container = container;
    this.columns = columns;
    this.rowHeight = 24;
    this.count = 0;
    this.row = null;
    container.replaceChildren();
    this.head = element('div', { class: 'thead', role: 'rowgroup' });
    this.headRow = element('div', { class: 'tr', role: 'row', 'aria-rowindex': 1 });
    for (const c of columns) {
      const cell = element('div', { class: 'th ' + c.key, role: 'columnheader' });
      cell.append(c.head);
      this.headRow.append(cell);
    }
    this.head.append(this.headRow);
    this.body = element('div', { class: 'tbody', role: 'rowgroup' });
    this.spacer = element('div', { class: 'spacer' });
    this.body.append(this.spacer);
    container.append(this.head, this.body);
    container.addEventListener('scroll', () => this.draw(), { passive: true });
  }

  // `row(i)` gives the cells of row i as texts.
  fill(count, row) {
    this.count = count;
    this.row = row;
    this.container.setAttribute('aria-rowcount', count + 1);
    this.spacer.style.height = Math.min(count * this.rowHeight, kTallest) + 'px';
    this.container.scrollTop = 0;
    this.drawn = null;
    this.draw();
  }

  draw() {
    const view = Math.max(0, this.container.clientHeight - this.head.offsetHeight);
    const scrolled = Math.max(0, this.container.scrollTop);
    // Where the view's top is in the rows, however tall their box.
    const total = this.count * this.rowHeight;
    const box = Math.min(total, kTallest);
    const top = box > view ? scrolled * (total - view) / (box - view) : 0;
    const first = Math.min(Math.floor(top / this.rowHeight), Math.max(0, this.count - 1));
    const last = Math.min(this.count, first + Math.ceil(view / this.rowHeight) + 2);
    const shift = scrolled - (top - first * this.rowHeight);
    if (this.drawn && this.drawn[0] === first && this.drawn[1] === last && this.drawn[2] === shift)
      return;
    this.drawn = [first, last, shift];
    const rows = [];
    for (let i = first; i < last; i++) {
      const tr = element('div', { class: 'tr', role: 'row', 'aria-rowindex': i + 2 });
      tr.style.top = shift + (i - first) * this.rowHeight + 'px';
      this.row(i).forEach((text, k) => {
        const cell = element('div', { class: 'td ' + this.columns[k].key, role: 'cell' });
        cell.textContent = text;
        cell.title = text;
        tr.append(cell);
      });
      rows.push(tr);
    }
    this.spacer.replaceChildren(...rows);
  }
}

const hex = (n, digits) => '0x' + n.toString(16).toUpperCase().padStart(digits, '0');

let recordTable = null;

function valueText(v) {
  return typeof v === 'number' ? String(v) : typeof v === 'string' ? JSON.stringify(v)
    : Array.isArray(v) ? entriesText(v) : Object.entries(v).map(([k, x]) => k + '=' + valueText(x)).join(' ');
}

// Records made of entries: how many, and the first few.
function entriesText(list) {
  const shown = list.slice(0, 4).map(valueText).join('; ');
  return '[' + list.length + ': ' + shown + (list.length > 4 ? '; …' : '') + ']';
}

function fieldsText(fields) {
  return Object.entries(fields).map(([k, v]) => k + '=' + valueText(v)).join(' ');
}

function showRecords() {
  if (!recordTable)
    recordTable = new RowTable($('records'), [
      { key: 'n', head: '#' }, { key: 'offset', head: 'Offset' }, { key: 'type', head: 'Type' },
      { key: 'length', head: 'Bytes' }, { key: 'fields', head: 'Fields' }]);
  const f = current;
  if (!f.info.format) {
    recordTable.fill(0, null);
    return;
  }
  const count = f.info.records;
  const view = (ptr, Kind) => new Kind(core.HEAPU8.buffer, ptr, count);
  recordTable.fill(count, (i) => {
    // The views are made again: the module's memory may have grown.
    const offsets = view(core._marlock_file_offsets(f.id), Uint32Array);
    const lengths = view(core._marlock_file_lengths(f.id), Uint32Array);
    const types = view(core._marlock_file_types(f.id), Uint8Array);
    const r = json(core, core._marlock_record(f.id, i));
    return [String(i + 1), String(offsets[i]), hex(types[i], 2) + ' ' + r.name, String(lengths[i]),
      r.error ? 'does not decode: ' + r.error : fieldsText(r.fields || {})];
  });
}

// Symbols: sorted by a column, filtered by name, space and module.
let symbolTable = null;
let symbols = [];
let symbolOrder = { key: null, up: true };

function showSymbols() {
  const columns = [
    { key: 'name', head: 'Name' }, { key: 'address', head: 'Address' },
    { key: 'space', head: 'Space' }, { key: 'type', head: 'Type' }, { key: 'module', head: 'Module' },
    { key: 'scopes', head: 'Scope' }];
  if (!symbolTable) {
    symbolTable = new RowTable($('symbols'), columns.map((c) => ({
      key: c.key,
      head: element('button', { type: 'button', class: 'sort', onclick: () => sortSymbols(c.key) }, c.head),
    })));
  }
  symbols = [];
  if (current.info.format) {
    const listed = json(core, core._marlock_symbols(current.id));
    symbols = listed.symbols || [];
    if (listed.error)
      setStatus(current.name + ': symbols read up to ' + listed.error);
  }
  const spaces = [...new Set(symbols.map((s) => s.space))].sort((a, b) => a - b);
  const modules = [...new Set(symbols.map((s) => s.module === null ? '-' : s.module))].sort();
  $('symbol-space').replaceChildren(element('option', { value: '' }, 'all'),
    ...spaces.map((s) => element('option', { value: s }, hex(s, 2))));
  $('symbol-module').replaceChildren(element('option', { value: '' }, 'all'),
    ...modules.map((m) => element('option', { value: m }, m === '-' ? '(outside any module)' : m)));
  // As `marlock symbols` lists them: by address.
  symbolOrder = { key: 'address', up: true };
  markSort();
  filterSymbols();
}

function sortSymbols(key) {
  symbolOrder = { key, up: symbolOrder.key === key ? !symbolOrder.up : true };
  markSort();
  filterSymbols();
}

function markSort() {
  for (const th of $('symbols').querySelectorAll('.th')) {
    const sorted = th.classList.contains(symbolOrder.key);
    th.setAttribute('aria-sort', sorted ? (symbolOrder.up ? 'ascending' : 'descending') : 'none');
  }
}

// The symbol's type code (AOMF) or type index (OMF XA), and its place as
// `marlock symbols` shows it: module, then scopes.
const symbolType = (s) => s.type !== undefined ? s.type : s.type_index;
const symbolScope = (s) => s.path;

function filterSymbols() {
  const name = $('symbol-name').value.toLowerCase();
  const space = $('symbol-space').value;
  const module = $('symbol-module').value;
  let shown = symbols.filter((s) =>
    (name === '' || s.name.toLowerCase().includes(name)) &&
    (space === '' || s.space === Number(space)) &&
    (module === '' || (s.module === null ? '-' : s.module) === module));
  const key = symbolOrder.key;
  if (key) {
    const value = (s) => key === 'module' ? (s.module || '') : key === 'scopes' ? symbolScope(s)
      : key === 'type' ? symbolType(s) : s[key];
    const sign = symbolOrder.up ? 1 : -1;
    shown = shown.map((s, i) => [s, i]).sort(([a, i], [b, j]) => {
      const x = value(a), y = value(b);
      return (x < y ? -sign : x > y ? sign : 0) || i - j;
    }).map(([s]) => s);
  }
  $('symbol-count').textContent = shown.length.toLocaleString('en') + ' of ' +
    symbols.length.toLocaleString('en') + ' symbols';
  symbolTable.fill(shown.length, (i) => {
    const s = shown[i];
    return [s.name, hex(s.address, 8), hex(s.space, 2), hex(symbolType(s), 4),
      s.module === null ? '-' : s.module, symbolScope(s)];
  });
}

// The memory map: the picture as `marlock map --svg` draws it, its bars
// telling their module, range and size on hover, and the same as a table.
function showMap() {
  const picture = $('map-picture');
  const body = $('map-runs').tBodies[0];
  picture.replaceChildren();
  body.replaceChildren();
  if (!current.info.format)
    return;
  const map = withString(core, current.name, (at) => json(core, core._marlock_map(current.id, at)));
  if (!map.svg) {
    picture.textContent = map.error;
    return;
  }
  const svg = new DOMParser().parseFromString(map.svg, 'image/svg+xml').documentElement;
  if (svg.nodeName === 'svg') {
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', 'Memory map of ' + current.name);
    picture.append(document.importNode(svg, true));
  }
  for (const m of map.map.modules || []) {
    for (const r of m.runs || []) {
      body.append(element('tr', {},
        element('th', { scope: 'row' }, m.module === null ? '(outside any module)' : m.module),
        element('td', {}, hex(r.start, 8)), element('td', {}, hex(r.end, 8)),
        element('td', {}, sizeText(r.bytes)), element('td', {}, String(r.records))));
    }
  }
}

function showDiff() {
  const [a, b] = inspected;
  const result = withStrings(core, [a.name, b.name], (na, nb) =>
    json(core, core._marlock_diff(a.id, b.id, na, nb, $('ignore-path').checked ? 1 : 0, 10000)));
  const body = $('differences').tBodies[0];
  body.replaceChildren(...(result.differences || []).map((d) => element('tr', {},
    element('td', {}, d.offset_a === null || d.offset_a === undefined ? '-' : String(d.offset_a)),
    element('td', {}, d.offset_b === null || d.offset_b === undefined ? '-' : String(d.offset_b)),
    element('td', {}, d.type === undefined || d.type === null ? '' : hex(d.type, 2) + ' ' + d.name),
    element('td', {}, d.text))));
  $('diff-summary').textContent = result.error ? result.error
    : result.count === 0 ? 'The files are the same, record by record.'
    : result.count.toLocaleString('en') + (result.count === 1 ? ' difference' : ' differences') +
      (result.count > result.differences.length ? ', the first ' + result.differences.length + ' shown' : '');
}

// ---------------------------------------------------------------------------
// Tabs, as the ARIA pattern has them: arrow keys move between them.

function selectTab(tab) {
  const tabs = [...$('tabs').querySelectorAll('[role=tab]')].filter((t) => !t.hidden);
  for (const t of tabs) {
    const on = t === tab;
    t.setAttribute('aria-selected', on);
    t.tabIndex = on ? 0 : -1;
    $(t.getAttribute('aria-controls')).hidden = !on;
  }
  tab.focus();
  if (tab.id === 'tab-records' && recordTable)
    recordTable.draw();
  if (tab.id === 'tab-symbols' && symbolTable)
    symbolTable.draw();
}

function setUpTabs() {
  const tablist = $('tabs');
  tablist.addEventListener('click', (e) => {
    if (e.target.getAttribute('role') === 'tab')
      selectTab(e.target);
  });
  tablist.addEventListener('keydown', (e) => {
    const tabs = [...tablist.querySelectorAll('[role=tab]')].filter((t) => !t.hidden);
    const i = tabs.indexOf(document.activeElement);
    const to = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: tabs.length - 1 }[e.key];
    if (to === undefined || i < 0)
      return;
    e.preventDefault();
    selectTab(tabs[(to + tabs.length) % tabs.length]);
  });
}

function dropZone(zone, take) {
  zone.addEventListener('dragover', (e) => {
    e.preventDefault();
    zone.classList.add('over');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('over'));
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    zone.classList.remove('over');
    take(e.dataTransfer.files);
  });
}

async function start() {
  setUpTabs();
  dropZone($('convert-drop'), addConversions);
  dropZone($('inspect-drop'), inspectFiles);
  // A file dropped elsewhere on the page is not opened in its place.
  window.addEventListener('dragover', (e) => e.preventDefault());
  window.addEventListener('drop', (e) => e.preventDefault());
  $('convert-files').addEventListener('change', (e) => {
    addConversions([...e.target.files]);
    e.target.value = '';
  });
  $('inspect-files').addEventListener('change', (e) => {
    inspectFiles([...e.target.files]);
    e.target.value = '';
  });
  $('which-file').addEventListener('change', (e) => show(Number(e.target.value)));
  for (const id of ['symbol-name', 'symbol-space', 'symbol-module'])
    $(id).addEventListener('input', filterSymbols);
  $('ignore-path').addEventListener('change', showDiff);
  try {
    wasmModule = await WebAssembly.compile(await wasmBytes());
    core = await instantiate(wasmModule);
    setStatus('Ready. Nothing you drop here leaves this machine.');
    document.body.dataset.ready = 'true';
    next();
  } catch (e) {
    setStatus('The converter could not be loaded: ' + e.message);
  }
}

start();
