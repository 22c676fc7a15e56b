// Times the browser page's conversion of one input against `marlock convert`
// on the same machine, in Debian's Chromium, headless: RUNS pairs, each
// pair in turn in the other order; the median of the paired ratios. Also the
// worker's WebAssembly memory after the conversion and the page's
// JavaScript heap, which must not grow with the input.
//
//   node bench/web-page.cjs PAGE-DIR MARLOCK INPUT RUNS
//
// puppeteer-core comes from tests/web (NODE_PATH; bench/web sets it).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const [pageDir, marlock, input, runsText] = process.argv.slice(2);
const runs = Number(runsText || 5);
const out = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'web-bench-')), 'out.abs');

function native() {
  const start = process.hrtime.bigint();
  execFileSync(marlock, ['convert', '-o', out, input]);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

async function inPage(page) {
  const before = await page.$$eval('#conversions li', (l) => l.length);
  const start = process.hrtime.bigint();
  await (await page.$('#convert-files')).uploadFile(input);
  await page.waitForFunction((n) => {
    const row = document.querySelectorAll('#conversions li')[n];
    return row && /ok|failed/.test(row.className);
  }, { timeout: 600000, polling: 20 }, before);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const row = await page.$$eval('#conversions li', (rows, n) => ({
    state: rows[n].className, memory: Number(rows[n].dataset.memory),
  }), before);
  if (!/ok/.test(row.state))
    throw new Error('the page did not convert ' + input);
  // Let go of the result, as a user who has downloaded it would.
  await page.$eval('#conversions', (l) => l.replaceChildren());
  return { seconds, memory: row.memory };
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mib = (bytes) => (bytes / 1048576).toFixed(1) + ' MiB';

(async () => {
  const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true, args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'] });
  const page = await browser.newPage();
  await page.goto('file://' + path.resolve(pageDir, 'index.html'));
  await page.waitForSelector('body[data-ready=true]');
  await inPage(page); // warm: the worker started, the input in the cache
  native();
  const ratios = [], pages = [], natives = [];
  let memory = 0;
  for (let i = 0; i < runs; i++) {
    let n, p;
    if (i % 2 === 0) {
      n = native();
      p = await inPage(page);
    } else {
      p = await inPage(page);
      n = native();
    }
    natives.push(n);
    pages.push(p.seconds);
    ratios.push(p.seconds / n);
    memory = Math.max(memory, p.memory);
  }
  const metrics = await page.metrics();
  await browser.close();
  const size = fs.statSync(input).size;
  console.log(`input ${path.basename(input)}: ${mib(size)}, ${runs} pairs`);
  console.log(`marlock convert  median ${median(natives).toFixed(3)} s`);
  console.log(`page             median ${median(pages).toFixed(3)} s`);
  console.log(`page / native    median ${median(ratios).toFixed(2)} x   (target <= 3.00)`);
  console.log(`worker's WebAssembly memory ${mib(memory)}; page's JavaScript heap ${mib(metrics.JSHeapUsedSize)}`);
  fs.rmSync(path.dirname(out), { recursive: true, force: true });
  process.exit(median(ratios) <= 3 ? 0 : 1);
})().catch((e) => {
  console.error(e);
  process.exit(2);
});
