// Drives the browser page in Debian's Chromium, headless, as a user would:
// files chosen, conversions downloaded, the views read. Every expected
// result comes from the command-line tool on the same input.
//
//   node page.test.mjs --page DIR --marlock PATH --inputs PATH --examples DIR
//                      --work DIR [--chromium PATH]
//
// --inputs names web_inputs, which writes the inputs.
//
// The page is tried from a file:// address and from a static server; the
// server logs every request, and none may come once the page has loaded.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { parseArgs } from 'node:util';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';

const require = createRequire(import.meta.url);

const { values: opt } = parseArgs({
  options: {
    page: { type: 'string' }, marlock: { type: 'string' },
    inputs: { type: 'string' }, examples: { type: 'string' }, work: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
  },
});
const work = path.resolve(opt.work);
fs.rmSync(work, { recursive: true, force: true });
fs.mkdirSync(work, { recursive: true });
const downloads = path.join(work, 'downloads');
const inputs = path.join(work, 'inputs');
fs.mkdirSync(inputs);
execFileSync(opt.inputs, [inputs]);
fs.copyFileSync(path.join(opt.examples, 'blink.aof'), path.join(inputs, 'blink.aof'));

function marlock(...args) {
  return execFileSync(opt.marlock, args, { encoding: 'utf8' });
}

// What `marlock convert` writes for `input`, recording `recorded`.
function expected(input, recorded) {
  const out = path.join(work, 'expected.abs');
  fs.rmSync(out, { force: true });
  marlock('convert', '--recorded-path', recorded, '-o', out, input);
  return fs.readFileSync(out);
}

// A static server of the page that notes every request.
function serve(dir) {
  const requests = [];
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
    '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const file = path.join(dir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () =>
    resolve({ server, requests, url: `http://127.0.0.1:${server.address().port}/index.html` })));
}

const browser = await puppeteer.launch({
  executablePath: opt.chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
});

let failures = 0;
async function check(name, body) {
  try {
    await body();
    console.log('ok   ' + name);
  } catch (e) {
    failures++;
    console.log('FAIL ' + name + '\n' + (e.stack || e));
  }
}

async function openPage(url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  const requests = [];
  page.on('request', (r) => requests.push(r.url()));
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]', { timeout: 30000 });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
    eventsEnabled: true });
  return { page, session, errors, requests, loaded: requests.length };
}

// Chooses `files` for conversion and waits for as many new outcomes.
async function convert(p, files, recorded = '') {
  const before = await p.page.$$eval('#conversions li', (l) => l.length);
  await p.page.$eval('#recorded', (e, v) => { e.value = v; }, recorded);
  const input = await p.page.$('#convert-files');
  await input.uploadFile(...files.map((f) => path.join(inputs, f)));
  await p.page.waitForFunction((n) => {
    const rows = [...document.querySelectorAll('#conversions li')].slice(n);
    return rows.length > 0 && rows.every((r) => /ok|failed|cancelled/.test(r.className));
  }, { timeout: 120000 }, before);
  return p.page.$$eval('#conversions li', (rows, n) => rows.slice(n).map((r) => ({
    state: r.className.replace('conversion ', ''),
    message: r.querySelector('.message').textContent,
    download: r.querySelector('a[download]') ? r.querySelector('a[download]').getAttribute('download') : null,
    index: n,
  })), before);
}

// Clicks the download link of outcome `index` and returns the bytes saved.
async function download(p, index, name) {
  fs.rmSync(downloads, { recursive: true, force: true });
  fs.mkdirSync(downloads);
  const done = new Promise((resolve, reject) => {
    const listen = (e) => {
      if (e.state === 'completed') {
        p.session.off('Browser.downloadProgress', listen);
        resolve();
      } else if (e.state === 'canceled') {
        reject(new Error('download cancelled'));
      }
    };
    p.session.on('Browser.downloadProgress', listen);
  });
  await p.page.$$eval('#conversions li', (rows, i) => rows[i].querySelector('a[download]').click(), index);
  await done;
  assert.deepEqual(fs.readdirSync(downloads), [name]);
  return fs.readFileSync(path.join(downloads, name));
}

async function convertsLikeTheTool(p, file, recorded = '') {
  const [outcome] = await convert(p, [file], recorded);
  const output = file.replace(/\.aof$/, '.abs');
  assert.equal(outcome.message, 'The convertion completed successfully!', file);
  assert.equal(outcome.download, output);
  const bytes = await download(p, outcome.index, output);
  assert.ok(bytes.equals(expected(path.join(inputs, file), recorded || output)),
    file + ': the downloaded bytes differ from marlock convert\'s');
}

for (const [how, url] of [['file://', 'file://' + path.resolve(opt.page, 'index.html')],
  ['server', null]]) {
  const served = url ? null : await serve(path.resolve(opt.page));
  const p = await openPage(url || served.url);
  const loadedRequests = served ? served.requests.length : 0;

  await check(`${how}: the example and every profile convert as marlock convert does`, async () => {
    for (const file of ['blink.aof', 'code.aof', 'symbols.aof', 'types.aof', 'mixed.aof'])
      await convertsLikeTheTool(p, file);
  });

  await check(`${how}: the recorded path is the text typed`, async () => {
    await convertsLikeTheTool(p, 'blink.aof', 'C:\\Projects\\Blink\\out\\blink.abs');
  });

  await check(`${how}: failures show the dialog's texts, offer nothing, and the next file converts`, async () => {
    const outcomes = await convert(p, ['cut-short.aof', 'bad-space.aof', 'not-aomf.aof', 'blink.aof']);
    assert.deepEqual(outcomes.map((o) => [o.state, o.message.replace(/ \(.*/, ''), o.download]), [
      ['failed', 'Internal error 2: file reading!', null],
      ['failed', 'Internal error 6: space translation!', null],
      ['failed', 'File format error!', null],
      ['ok', 'The convertion completed successfully!', 'blink.abs'],
    ]);
    assert.match(outcomes[0].message, /the file ends inside the record of type 0x66 at offset \d+/);
  });

  await check(`${how}: Cancel stops a large conversion, and the next file converts`, async () => {
    const before = await p.page.$$eval('#conversions li', (l) => l.length);
    await (await p.page.$('#convert-files')).uploadFile(path.join(inputs, 'large.aof'));
    await p.page.waitForFunction((n) => {
      const bar = document.querySelectorAll('#conversions li')[n]?.querySelector('progress');
      return bar && bar.value > 0;
    }, { timeout: 60000 }, before);
    await p.page.$$eval('#conversions li', (rows, n) => rows[n].querySelector('button').click(), before);
    const row = await p.page.$$eval('#conversions li', (rows, n) => ({
      state: rows[n].className, link: !!rows[n].querySelector('a'), text: rows[n].textContent,
    }), before);
    assert.match(row.state, /cancelled/);
    assert.equal(row.link, false);
    await convertsLikeTheTool(p, 'blink.aof');
  });

  await check(`${how}: the views show the example's records, symbols and map`, async () => {
    await (await p.page.$('#inspect-files')).uploadFile(path.join(inputs, 'blink.aof'));
    await p.page.waitForFunction(() => document.querySelectorAll('#records .tbody .tr').length > 0);
    const dump = marlock('dump', '--json', path.join(inputs, 'blink.aof')).trim().split('\n')
      .slice(1).map((l) => JSON.parse(l));
    const summary = await p.page.$eval('#inspect-summary', (e) => e.textContent);
    assert.match(summary, new RegExp(`AOMF, .* ${dump.length} records`));
    const firstRows = await p.page.$$eval('#records .tbody .tr', (rows) =>
      rows.slice(0, 3).map((r) => [...r.children].map((c) => c.textContent)));
    firstRows.forEach((cells, i) => {
      assert.equal(cells[1], String(dump[i].offset));
      assert.ok(cells[2].endsWith(dump[i].name), cells[2]);
    });
    const symbols = marlock('symbols', '--json', path.join(inputs, 'blink.aof')).trim().split('\n')
      .map((l) => JSON.parse(l));
    await p.page.click('#tab-symbols');
    const count = await p.page.$eval('#symbol-count', (e) => e.textContent);
    assert.equal(count, `${symbols.length} of ${symbols.length} symbols`);
    await p.page.type('#symbol-name', symbols[0].name);
    const filtered = await p.page.$$eval('#symbols .tbody .tr', (rows) => rows.map((r) => r.children[0].textContent));
    assert.ok(filtered.length >= 1 && filtered.every((n) => n.includes(symbols[0].name)), filtered.join());
    await p.page.click('#tab-map');
    const map = JSON.parse(marlock('map', '--json', path.join(inputs, 'blink.aof')));
    const runs = map.modules.reduce((n, m) => n + m.runs.length, 0);
    assert.equal(await p.page.$$eval('#map-runs tbody tr', (r) => r.length), runs);
    const titles = await p.page.$$eval('#map-picture svg title', (t) => t.map((e) => e.textContent));
    assert.ok(titles.length >= runs, 'each bar tells its run on hover');
    await p.page.screenshot({ path: path.join(work, `map-${how === 'server' ? 'server' : 'file'}.png`), fullPage: true });
  });

  await check(`${how}: two files show their differences as marlock diff does`, async () => {
    const a = path.join(inputs, 'a.abs'), b = path.join(inputs, 'b.abs');
    marlock('convert', '-o', a, path.join(inputs, 'blink.aof'));
    marlock('convert', '-o', b, path.join(inputs, 'blink.aof'));
    await (await p.page.$('#inspect-files')).uploadFile(a, b);
    await p.page.waitForSelector('#tab-diff:not([hidden])');
    await p.page.click('#tab-diff');
    let lines = '';
    try {
      marlock('diff', '--json', a, b);
    } catch (e) {
      lines = e.stdout;
    }
    const differences = lines.trim().split('\n').map((l) => JSON.parse(l)).filter((d) => !d.summary);
    const shown = await p.page.$$eval('#differences tbody tr', (rows) => rows.map((r) => r.lastChild.textContent));
    assert.deepEqual(shown, differences.map((d) => d.text));
    await p.page.click('#ignore-path');
    assert.equal(await p.page.$eval('#diff-summary', (e) => e.textContent),
      'The files are the same, record by record.');
  });

  await check(`${how}: an empty file differs from one that is not, as marlock diff says`, async () => {
    await (await p.page.$('#inspect-files')).uploadFile(path.join(inputs, 'empty.aof'), path.join(inputs, 'blink.aof'));
    await p.page.waitForFunction(() => /empty/.test(document.querySelector('#differences tbody')?.textContent));
    const shown = await p.page.$$eval('#differences tbody tr', (rows) => rows.map((r) => r.lastChild.textContent));
    assert.deepEqual(shown, ['empty.aof is empty, blink.aof is not']);
    assert.equal(await p.page.$eval('#diff-summary', (e) => e.textContent), '1 difference');
  });

  if (how === 'server') {
    await check(`${how}: a table of over a million records scrolls to its last one`, async () => {
      await (await p.page.$('#inspect-files')).uploadFile(path.join(inputs, 'many.aof'));
      await p.page.waitForFunction(() => /many\.aof: AOMF/.test(document.querySelector('#inspect-summary').textContent),
        { timeout: 60000 });
      await p.page.click('#tab-records');
      const count = Number((await p.page.$eval('#inspect-summary', (e) => e.textContent))
        .match(/([\d,]+) records/)[1].replaceAll(',', ''));
      assert.ok(count > 1000000, String(count));
      const rows = await p.page.$eval('#records', async (table) => {
        table.scrollTop = table.scrollHeight;
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const box = table.getBoundingClientRect();
        return [...table.querySelectorAll('.tbody .tr')].filter((r) => {
          const b = r.getBoundingClientRect();
          return b.top >= box.top && b.bottom <= box.bottom + 1;
        }).map((r) => [...r.children].map((c) => c.textContent));
      });
      assert.equal(rows.at(-1)[0], String(count), 'the last row in sight is the last record');
      const size = fs.statSync(path.join(inputs, 'many.aof')).size;
      assert.equal(Number(rows.at(-1)[1]) + Number(rows.at(-1)[3]), size, 'it ends the file');
    });
  }

  if (how === 'server') {
    await check(`${how}: axe-core finds no accessibility fault in any view`, async () => {
      await (await p.page.$('#inspect-files')).uploadFile(path.join(inputs, 'blink.aof'), path.join(inputs, 'a.abs'));
      await p.page.waitForSelector('#tab-diff:not([hidden])');
      // Evaluated through DevTools: the page's own policy admits no other script.
      await p.page.evaluate(fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8'));
      for (const tab of ['#tab-records', '#tab-symbols', '#tab-map', '#tab-diff']) {
        await p.page.click(tab);
        const violations = await p.page.evaluate(async () => (await axe.run(document)).violations
          .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`));
        assert.deepEqual(violations, [], tab);
      }
    });
  }

  await check(`${how}: in a window 360 pixels wide nothing but the tables and the map scrolls sideways`, async () => {
    await p.page.setViewport({ width: 360, height: 800 });
    await (await p.page.$('#inspect-files')).uploadFile(path.join(inputs, 'blink.aof'), path.join(inputs, 'a.abs'));
    await p.page.waitForSelector('#tab-diff:not([hidden])');
    for (const tab of ['#tab-records', '#tab-symbols', '#tab-map', '#tab-diff']) {
      await p.page.click(tab);
      assert.equal(await p.page.evaluate(() => document.documentElement.scrollWidth), 360, tab);
    }
    await p.page.setViewport({ width: 1100, height: 900 });
  });

  await check(`${how}: no request once the page has loaded, and no script error`, async () => {
    const later = p.requests.slice(p.loaded).filter((u) => !u.startsWith('blob:') && !u.startsWith('data:'));
    assert.deepEqual(later, []);
    if (served)
      assert.deepEqual(served.requests.slice(loadedRequests), []);
    assert.deepEqual(p.errors, []);
  });

  await p.page.screenshot({ path: path.join(work, `page-${how === 'server' ? 'server' : 'file'}.png`), fullPage: true });
  await p.page.close();
  if (served)
    served.server.close();
}

await browser.close();
console.log(failures === 0 ? 'all passed' : `${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
