// The local core API under the soak: started on a port and data directory of its own, killed
// and started again over the same data, and read from /proc (resident memory, descriptors).
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';

export class SoakServer {
  constructor(binary, port, dataDir) {
    this.binary = binary;
    this.port = port;
    this.dataDir = dataDir;
    this.child = null;
    this.up = false;
    this.starts = [];
  }

  /** Starts it and resolves once it prints its ready line (in milliseconds from the start). */
  start() {
    const began = Date.now();
    const child = spawn(
      this.binary,
      ['serve', '--port', String(this.port), '--data-dir', this.dataDir, '--no-model'],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    );
    this.child = child;
    this.exited = new Promise((done) =>
      child.once('exit', (code, signal) => done({ code, signal })),
    );
    return new Promise((done, fail) => {
      let out = '';
      const onData = (chunk) => {
        out += chunk;
        if (!out.includes('listening on')) return;
        child.stdout.off('data', onData);
        this.up = true;
        this.starts.push(Date.now());
        done(Date.now() - began);
      };
      child.stdout.on('data', onData);
      child.stderr.on('data', (chunk) => (out += chunk));
      this.exited.then(({ code, signal }) => {
        this.up = false;
        fail(new Error(`server ended before it was ready (${code ?? signal}): ${out}`));
      });
    });
  }

  /** Ends it with `signal` and resolves with how it ended. */
  async stop(signal) {
    this.up = false;
    this.child.kill(signal);
    return this.exited;
  }

  residentKiB() {
    const status = readFileSync(`/proc/${this.child.pid}/status`, 'utf8');
    return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
  }

  descriptors() {
    return readdirSync(`/proc/${this.child.pid}/fd`).length;
  }
}
