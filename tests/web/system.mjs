// A shared system with a web view for the tests: started on a free
// loopback port under a name of its own, stopped at the end.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

export const tools = {
  sim: process.env.ZELT_SIM_COMMAND,
  evg: process.env.ZELT_EVG,
  evr: process.env.ZELT_EVR,
  preload: process.env.ZELT_SIM_LIB,
};

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

export function zeltSim(args, env = {}) {
  return spawnSync(tools.sim, args, { encoding: 'utf8', env: { ...process.env, ...env } });
}

export class System {
  constructor(name) {
    this.name = `${name}-${process.pid}`;
    // A folder of its own, so no system a developer runs is touched.
    this.env = { XDG_RUNTIME_DIR: mkdtempSync(path.join(os.tmpdir(), 'zelt-web-')) };
  }

  async start(receivers = 1, { manualTime = true } = {}) {
    this.port = await freePort();
    this.url = `http://127.0.0.1:${this.port}`;
    const r = zeltSim(['start', '--name', this.name, '--receivers', String(receivers),
                       ...(manualTime ? ['--manual-time'] : []), '--web', `127.0.0.1:${this.port}`],
                      this.env);
    if (r.status !== 0) throw new Error(`zelt-sim start: ${r.stderr}`);
    return this;
  }

  stop() {
    zeltSim(['stop', '--name', this.name], this.env);
    rmSync(this.env.XDG_RUNTIME_DIR, { recursive: true, force: true });
  }

  // A board tool run as a program of its own on this system.
  run(tool, args) {
    return execFileSync(tool, args, {
      encoding: 'utf8',
      env: { ...process.env, ...this.env, LD_PRELOAD: tools.preload, ZELT_SIM_SYSTEM: this.name },
    });
  }

  sendEvents(...codes) {
    const args = ['/dev/zelt-sim/evg0', 'enable', 'on', '+', 'swevent', 'enable', 'on'];
    for (const c of codes) args.push('+', 'swevent', 'send', String(c));
    this.run(tools.evg, args);
  }

  async status() {
    const res = await fetch(`${this.url}/api/status`);
    if (!res.ok) throw new Error(`/api/status: ${res.status}`);
    return res.json();
  }
}

export function board(status, name) {
  return status.boards.find((b) => b.name === name);
}
