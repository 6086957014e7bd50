// The web view's HTTP side, from outside: the page, the JSON for scripts
// following what another program does to the boards, and where it refuses
// to listen.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { board, freePort, System, tools, zeltSim } from './system.mjs';

const sys = new System('web-api');
before(() => sys.start(2));
after(() => sys.stop());

test('GET / is the page, with its charting library served beside it', async () => {
  const page = await fetch(`${sys.url}/`);
  assert.equal(page.status, 200);
  assert.match(page.headers.get('content-type'), /^text\/html/);
  const html = await page.text();
  assert.match(html, /<html/);
  assert.doesNotMatch(html, /https?:\/\//, 'no link leaves the machine');
  const lib = await fetch(`${sys.url}/uPlot.iife.min.js`);
  assert.equal(lib.status, 200);
  assert.match(await lib.text(), /uPlot/);
});

test('/api/status lists the boards, and counts follow events another program sends', async () => {
  const first = await sys.status();
  assert.deepEqual(first.boards.map((b) => b.name), ['evg0', 'evr0', 'evr1']);
  assert.equal(first.time.runs, 'manual');
  const sent = board(first, 'evg0').events_sent;
  const received = board(first, 'evr0').events_received;

  sys.sendEvents(0x7d, 0x7d);
  const s = await sys.status();
  assert.equal(board(s, 'evg0').events_sent, sent + 2);
  assert.equal(board(s, 'evr0').events_received, received + 2);
  assert.equal(board(s, 'evr1').events_received, received + 2);
  assert.equal(board(s, 'evg0').codes['125'], 2);
  assert.equal(board(s, 'evr0').fifo.fill, 0);
  assert.equal(board(s, 'evg0').enabled, true);
});

test('a board page decodes its words, and reading it takes nothing from the FIFO', async () => {
  // evr0 saves code 0x21 in its FIFO: RAM 0, FIFO on, mapping on.
  sys.run(tools.evr, ['/dev/zelt-sim/evr0', 'enable', 'on', '+', 'map', 'set', '0', '0x21',
                      '--fifo', '+', 'map', 'enable', '0', '+', 'fifo', 'enable', 'on']);
  sys.sendEvents(0x21);
  for (let i = 0; i < 2; i++) {
    const res = await fetch(`${sys.url}/api/boards/evr0`);
    assert.equal(res.status, 200);
    const p = await res.json();
    assert.equal(p.fifo.fill, 1);
    assert.deepEqual(p.control.bits, ['MSEN', 'MAPENA']);
    assert.ok(p.irq_flags.bits.includes('EVENT'));
    const entry = p.mapping_rams[0].entries.find((e) => e.code === 0x21);
    assert.deepEqual(entry.int_event.bits, ['SAVE']);
    assert.equal(p.mapping_rams[0].in_use, true);
  }
  assert.equal((await fetch(`${sys.url}/api/boards/evr9`)).status, 404);
  assert.equal((await fetch(`${sys.url}/api/status`, { method: 'POST' })).status, 405);
});

test('a non-loopback address is refused without --web-public, with the reason', async () => {
  const port = await freePort();
  for (const address of [`0.0.0.0:${port}`, `[::]:${port}`, `192.0.2.1:${port}`]) {
    const r = zeltSim(['start', '--name', `web-refused-${process.pid}`, '--web', address], sys.env);
    assert.equal(r.status, 2, address);
    assert.match(r.stderr, /loopback.*--web-public/, address);
  }
  for (const bad of ['', 'x', '127.0.0.1:0', '127.0.0.1:70000', 'example.org:80']) {
    const r = zeltSim(['start', '--name', `web-refused-${process.pid}`, '--web', bad], sys.env);
    assert.equal(r.status, 2, bad);
  }
  const taken = zeltSim(['start', '--name', `web-taken-${process.pid}`, '--web', String(sys.port)],
                        sys.env);
  assert.equal(taken.status, 1, 'a port in use fails the start');
  assert.match(taken.stderr, /cannot listen/);
});

// Reads the event stream until its "edges" events satisfy want; first runs
// once the first has come (the stream watches from then on).
async function edgesUntil(url, first, want) {
  const res = await fetch(url);
  assert.match(res.headers.get('content-type'), /^text\/event-stream/);
  const reader = res.body.getReader();
  const decoder = new TextDecoder();
  let text = '';
  const seen = [];
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) throw new Error('the stream ended');
      text += decoder.decode(value, { stream: true });
      let end;
      while ((end = text.indexOf('\n\n')) >= 0) {
        const [head, data] = text.slice(0, end).split('\n');
        text = text.slice(end + 2);
        if (head === 'event: edges') {
          const m = JSON.parse(data.slice('data: '.length));
          seen.push(...m.edges);
          if (first) first();
          first = null;
          if (want(seen)) return seen;
        }
      }
    }
  } finally {
    await reader.cancel();
  }
}

test('the event stream carries the edges of events and pulse outputs while a page watches', async () => {
  // Code 0x44 triggers evr0's pulse generator 2: up at once, down 100 ticks later.
  sys.run(tools.evr, ['/dev/zelt-sim/evr0', 'pulse', 'set', '2', '--presc', '1', '--delay', '0',
                      '--width', '100',
                      '--map-trig', 'on', '--enable', 'on', '+', 'map', 'set', '0', '0x44',
                      '--trig', '2']);
  const seen = await edgesUntil(`${sys.url}/api/events`, () => {
    sys.sendEvents(0x44);
    zeltSim(['advance', '1000', '--name', sys.name], sys.env);
  }, (edges) => edges.some(([, board, kind, n, level]) => board === 1 && kind === 1 && n === 2 &&
                                                           level === 0));
  const at = (board, kind, n, level) =>
    seen.find((e) => e[1] === board && e[2] === kind && e[3] === n && e[4] === level)?.[0];
  const sent = at(0, 0, 0, 0x44);
  assert.ok(sent !== undefined, 'the generator sent it');
  assert.equal(at(1, 0, 0, 0x44), sent, 'evr0 received it at the same tick');
  assert.equal(at(1, 1, 2, 1), sent, 'pulse 2 rose with it');
  assert.equal(at(1, 1, 2, 0), sent + 100, 'and fell 100 ticks later');
});
