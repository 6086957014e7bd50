// The live view of a simulated timing system: the overview and a board's
// page from the server's pushed state, and a waveform strip of the last
// seconds of board time drawn by uPlot. It only reads.
'use strict';

const SPAN_SECONDS = 5;       // board time the strip shows
const MAX_EDGES = 20000;      // edges kept for it, the newest
const EDGE_EVENT = 0, EDGE_PULSE = 1, EDGE_IRQ = 2;

let source = null;
let tps = 125000000;
let edges = [];               // [tick, board, kind, n, level], oldest first
let levels = null;            // every line's level when the stream began
let lastTick = 0;
let chart = null, lanesKey = '';

const $ = (id) => document.getElementById(id);
const el = (tag, text, cls) => {
  const e = document.createElement(tag);
  if (text !== undefined) e.textContent = text;
  if (cls) e.className = cls;
  return e;
};
const row = (cells) => {
  const tr = el('tr');
  for (const c of cells) tr.append(c instanceof Node ? c : el('td', String(c)));
  return tr;
};
const num = (v) => el('td', typeof v === 'number' ? v.toLocaleString('en') : v, 'num');
const yes = (v, warn) => el('td', v ? 'yes' : 'no', v ? (warn ? 'warn' : 'on') : 'off');
const bits = (w) => el('td', w.bits.length ? w.bits.join(' ') : '-', 'bits');
const hex = (v, digits = 8) => v.toString(16).padStart(digits, '0');
const boardName = (id) => (id === 0 ? 'evg0' : 'evr' + (id - 1));

function route() {
  const m = location.hash.match(/^#\/board\/([a-z0-9]+)$/);
  return m ? m[1] : '';
}

function connect() {
  if (source) source.close();
  edges = [];
  levels = null;
  const board = route();
  $('overview').hidden = !!board;
  $('board').hidden = !board;
  source = new EventSource('/api/events' + (board ? '?board=' + encodeURIComponent(board) : ''));
  source.addEventListener('status', (e) => showStatus(JSON.parse(e.data)));
  source.addEventListener('board', (e) => showBoard(JSON.parse(e.data)));
  source.addEventListener('edges', (e) => takeEdges(JSON.parse(e.data)));
  source.onopen = () => { $('link').textContent = 'live'; $('link').className = 'link ok'; };
  source.onerror = () => { $('link').textContent = 'no connection'; $('link').className = 'link down'; };
}

function showStatus(s) {
  tps = s.time.ticks_per_second;
  $('system').textContent = s.system;
  $('clock').textContent = 'board time ' + s.time.seconds.toFixed(6) + ' s (' +
      s.time.ticks.toLocaleString('en') + ' ticks), ' + s.time.runs;
  const body = $('boards').tBodies[0];
  body.replaceChildren();
  for (const b of s.boards) {
    const link = el('td');
    const a = el('a', b.name);
    a.href = '#/board/' + b.name;
    link.append(a);
    const gen = b.kind === 'generator';
    const queue = gen ? b.evan : b.fifo;
    const tr = row([link, el('td', b.node, 'bits'), yes(b.enabled), yes(b.violation, true),
                    num(gen ? b.events_sent : b.events_received), num(b.rate.toFixed(1)),
                    num(queue.fill + ' / ' + queue.depth), num(queue.dropped),
                    bits(b.irq_flags), gen ? el('td', '-') : bits(b.irq_enable),
                    gen ? el('td', '-') : yes(b.irq_request)]);
    tr.dataset.board = b.name;
    tr.children[4].classList.add('count');
    body.append(tr);
  }
  showCodes(s.boards);
  const clients = $('clients').tBodies[0];
  clients.replaceChildren();
  for (const c of s.clients) {
    const fds = c.descriptors.map((d) => d.fd + ' ' + d.board + (d.async ? ' async' : '') +
                                        (d.owner ? ' owner ' + d.owner : '') +
                                        (d.armed ? ' armed' : '')).join(', ');
    clients.append(row([num(c.pid), el('td', fds || 'none', 'bits')]));
  }
  if (!s.clients.length) clients.append(row([el('td', 'none'), el('td', '')]));
}

function showCodes(boards) {
  const codes = new Set();
  for (const b of boards) for (const c of Object.keys(b.codes)) codes.add(Number(c));
  const head = $('codes').tHead, body = $('codes').tBodies[0];
  head.replaceChildren(row([el('th', 'code'), ...boards.map((b) => el('th', b.name + ' (/s)'))]));
  body.replaceChildren();
  for (const c of [...codes].sort((x, y) => x - y)) {
    body.append(row([el('td', c + ' (0x' + hex(c, 2) + ')'), ...boards.map((b) => {
      const n = b.codes[c] || 0, r = b.code_rates[c] || 0;
      return num(n ? n.toLocaleString('en') + ' (' + r.toFixed(1) + ')' : '-');
    })]));
  }
  if (!codes.size) body.append(row([el('td', 'no events yet')]));
}

function table(head, rows) {
  const t = el('table');
  t.append(row(head.map((h) => el('th', h))));
  for (const r of rows) t.append(row(r));
  return t;
}

function showBoard(p) {
  const sec = $('board');
  sec.replaceChildren(el('h2', p.name + ' (' + p.kind + ', ' + p.node + ')'));
  const words = [['Control', p.control]];
  if (p.status) words.unshift(['Status', p.status]);
  words.push(['IRQ Flag', p.irq_flags]);
  if (p.irq_enable) words.push(['IrqEnable', p.irq_enable]);
  sec.append(table(['register', 'word', 'bits'],
                   words.map(([n, w]) => [n, el('td', hex(w.word), 'bits'), bits(w)])));
  if (p.kind === 'generator') {
    sec.append(el('h3', 'Events sent: ' + p.events_sent.toLocaleString('en') +
                        ', Evan ' + p.evan.fill + ' / ' + p.evan.depth + ', dropped ' + p.evan.dropped));
    sec.append(el('h3', 'Sequence RAMs'));
    sec.append(table(['RAM', 'word', 'bits'],
                     p.seq_rams.map((r) => [r.ram, el('td', hex(r.control.word), 'bits'), bits(r.control)])));
    sec.append(el('h3', 'MXC counters running'));
    sec.append(table(['MXC', 'prescaler', 'trigger map'],
                     p.mxc.filter((m) => m.prescaler).map((m) => [m.n, num(m.prescaler), el('td', hex(m.trigger_map, 4), 'bits')])));
    sec.append(el('h3', 'Trigger events'));
    sec.append(table(['trigger', 'code', 'enabled'],
                     p.event_triggers.filter((t) => t.code || t.enabled).map((t) => [t.n, num(t.code), yes(t.enabled)])));
    return;
  }
  sec.append(el('h3', 'Events received: ' + p.events_received.toLocaleString('en') +
                      '; FIFO ' + p.fifo.fill + ' / ' + p.fifo.depth + (p.fifo.running ? ' running' : ' stopped') +
                      ', dropped ' + p.fifo.dropped + '; seconds ' + p.time.seconds +
                      ', timestamp ' + p.time.timestamp + ' (divider ' + p.time.divider + ')'));
  for (const ram of p.mapping_rams) {
    sec.append(el('h3', 'Mapping RAM ' + ram.ram + (ram.in_use ? ' (in use)' : '') +
                        ': ' + ram.entries.length + ' entries'));
    if (ram.entries.length)
      sec.append(table(['code', 'internal events', 'trigger', 'set', 'clear'],
                       ram.entries.map((e) => [num(e.code), bits(e.int_event), el('td', hex(e.trigger), 'bits'),
                                               el('td', hex(e.set), 'bits'), el('td', hex(e.clear), 'bits')])));
  }
  sec.append(el('h3', 'Pulse generators'));
  sec.append(table(['pulse', 'control', 'prescaler', 'delay', 'width', 'output'],
                   p.pulses.filter((g) => g.control.word || g.delay || g.width || g.prescaler)
                       .map((g) => [g.n, bits(g.control), num(g.prescaler), num(g.delay), num(g.width),
                                    yes(g.level)])));
  for (const [group, title] of [['fp', 'FP outputs'], ['univ', 'Universal outputs'], ['tb', 'TB outputs']]) {
    sec.append(el('h3', title + ' (output: map, pulse generator carried)'));
    const grid = el('div', undefined, 'grid');
    for (const o of p.outputs[group])
      grid.append(el('span', o.n + ': ' + o.map + (o.pulse === null ? ' low' : ' P' + o.pulse),
                     o.level === 1 ? 'high' : ''));
    sec.append(grid);
  }
}

function takeEdges(m) {
  if (!levels) levels = m.levels.map((l, n) => ({ pulses: l.pulses, irq: l.irq, n }));
  for (const e of m.edges) edges.push(e);
  if (edges.length > MAX_EDGES) edges.splice(0, edges.length - MAX_EDGES);
  lastTick = m.tick;
  const start = lastTick - SPAN_SECONDS * tps;
  // Edges before the window only move the levels the window starts from.
  let cut = 0;
  while (cut < edges.length && edges[cut][0] < start) {
    const [, board, kind, n, level] = edges[cut];
    const l = levels[board - 1];
    if (l && kind === EDGE_PULSE) l.pulses = level ? (l.pulses | (1 << n)) >>> 0 : (l.pulses & ~(1 << n)) >>> 0;
    if (l && kind === EDGE_IRQ) l.irq = !!level;
    cut++;
  }
  edges.splice(0, cut);
  $('lost').textContent = m.lost ? m.lost + ' edges came too fast to show' : '';
  draw(start);
}

// The lanes: each board's events, then each receiver's interrupt request
// and the pulse generators that were high or moved.
function lanes() {
  const out = [{ board: 0, kind: EDGE_EVENT, n: 0, label: 'evg0 event' }];
  const pulses = levels.map((l) => l.pulses);
  for (const [, board, kind, n] of edges) if (kind === EDGE_PULSE) pulses[board - 1] |= 1 << n;
  levels.forEach((l, r) => {
    const b = r + 1;
    out.push({ board: b, kind: EDGE_EVENT, n: 0, label: boardName(b) + ' event' });
    out.push({ board: b, kind: EDGE_IRQ, n: 0, label: boardName(b) + ' irq' });
    for (let p = 0; p < 32; p++)
      if (pulses[r] & (1 << p)) out.push({ board: b, kind: EDGE_PULSE, n: p, label: boardName(b) + ' pulse' + p });
  });
  return out;
}

function draw(start) {
  const ls = lanes();
  const key = ls.map((l) => l.label).join(',');
  const xs = [start];
  for (const [t, , kind] of edges) {
    xs.push(t);
    if (kind === EDGE_EVENT) xs.push(t + 1);
  }
  xs.push(lastTick);
  xs.sort((a, b) => a - b);
  const x = xs.filter((v, i) => i === 0 || v !== xs[i - 1]);
  const index = new Map(x.map((v, i) => [v, i]));
  const data = [x.map((t) => (t - lastTick) / tps)];
  ls.forEach((lane, i) => {
    const base = (ls.length - 1 - i) * 1.5;
    const y = new Array(x.length);
    if (lane.kind === EDGE_EVENT) {
      y.fill(base);
      for (const [t, board, kind] of edges)
        if (kind === EDGE_EVENT && board === lane.board) y[index.get(t)] = base + 1;
    } else {
      const l = levels[lane.board - 1];
      let level = lane.kind === EDGE_IRQ ? !!l.irq : !!(l.pulses & (1 << lane.n));
      let at = 0;
      for (const [t, board, kind, n, v] of edges) {
        if (board !== lane.board || kind !== lane.kind || (kind === EDGE_PULSE && n !== lane.n)) continue;
        const to = index.get(t);
        for (; at < to; at++) y[at] = base + (level ? 1 : 0);
        level = !!v;
      }
      for (; at < x.length; at++) y[at] = base + (level ? 1 : 0);
    }
    data.push(y);
  });
  $('span-seconds').textContent = SPAN_SECONDS;
  if (!chart || key !== lanesKey) {
    if (chart) chart.destroy();
    lanesKey = key;
    const colours = ['#c33', '#36c', '#393', '#c6c', '#c93', '#399', '#666'];
    chart = new uPlot({
      width: Math.max(600, $('chart').clientWidth - 2),
      height: 60 + 26 * ls.length,
      scales: { x: { time: false, range: [-SPAN_SECONDS, 0] }, y: { range: [-0.5, ls.length * 1.5] } },
      axes: [{ label: 'board seconds from now' },
             { show: true, size: 110, splits: ls.map((_, i) => (ls.length - 1 - i) * 1.5 + 0.5),
               values: (u, splits) => splits.map((s) => ls[ls.length - 1 - Math.round((s - 0.5) / 1.5)]?.label ?? '') }],
      legend: { show: false },
      cursor: { show: false },
      series: [{}, ...ls.map((l, i) => ({ label: l.label, stroke: colours[i % colours.length], width: 1.5,
                                          points: { show: false }, paths: uPlot.paths.stepped({ align: 1 }) }))],
    }, data, $('chart'));
  } else {
    chart.setData(data);
  }
}

window.addEventListener('hashchange', connect);
connect();
