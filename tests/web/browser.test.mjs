// The page in a real browser: the overview shows the boards, and an event
// that another program sends shows in the counts within a second.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { openBrowser } from './browser.mjs';
import { System, tools } from './system.mjs';

const sys = new System('web-browser');
let browser;
before(async () => {
  await sys.start(1);
  browser = await openBrowser();
});
after(async () => {
  await browser?.close();
  sys.stop();
});

const count = (page, name) =>
  page.$eval(`#boards tr[data-board="${name}"] td.count`, (td) => td.textContent);

test('the overview renders every board and follows events within a second', async () => {
  const { page } = browser;
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`${sys.url}/`);
  await page.waitForSelector('#boards tr[data-board="evr0"]', { timeout: 5000 });
  assert.match(await page.textContent('#boards'), /evg0[\s\S]*evr0/);
  assert.equal(await count(page, 'evr0'), '0');

  sys.sendEvents(0x7d);
  await page.waitForFunction(
    () => document.querySelector('#boards tr[data-board="evr0"] td.count')?.textContent === '1',
    null, { timeout: 1000 });
  assert.equal(await count(page, 'evg0'), '1');
  assert.match(await page.textContent('#codes'), /125 \(0x7d\)/);
  // The strip is drawn by the charting library, with a lane per signal.
  await page.waitForSelector('#chart .uplot canvas', { timeout: 1000 });
  assert.deepEqual(errors, []);
});

test("a board's page shows its decoded words", async () => {
  const { page } = browser;
  sys.run(tools.evr, ['/dev/zelt-sim/evr0', 'enable', 'on', '+', 'map', 'set', '0', '0x7d',
                      '--fifo', '--trig', '3', '+', 'map', 'enable', '0']);
  await page.goto(`${sys.url}/#/board/evr0`);
  await page.waitForFunction(() => /MSEN MAPENA/.test(document.getElementById('board').textContent),
                             null, { timeout: 2000 });
  const text = await page.textContent('#board');
  assert.match(text, /Mapping RAM 0 \(in use\): 1 entries/);
  assert.match(text, /SAVE/);
  assert.ok(await page.isHidden('#overview'));
});
