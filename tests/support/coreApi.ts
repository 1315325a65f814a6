// The local core API for end-to-end tests: a fresh data directory on port 4000, the address
// the client's local development preset (and the host's policy) names.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { Background, buildDir, waitUntil } from './processes';

const run = promisify(execFile);
export const coreApiBase = 'http://127.0.0.1:4000/api/v1';
const binary = join(buildDir, 'talvero-core-dev');

export interface CoreApi {
  dataDir: string;
  // Runs a staff console command against the same data; resolves to what it printed.
  staff(...args: string[]): Promise<string>;
  // Stops the server and starts it again on the same data, for tests of a server that is away.
  pause(): Promise<void>;
  resume(): Promise<void>;
  stop(): Promise<void>;
}

async function serve(dataDir: string): Promise<Background> {
  const server = Background.start(binary, ['serve', '--port', '4000', '--data-dir', dataDir]);
  try {
    await waitUntil(async () => (await fetch(`${coreApiBase}/health`)).ok, 'the local core API');
  } catch (error) {
    await server.stop();
    throw new Error(`${String(error)}\n${server.log}`, { cause: error });
  }
  return server;
}

// `prepare` holds staff commands run on the fresh data before the server starts, such as
// ['grow-catalog', '5000'].
export async function startCoreApi(...prepare: string[][]): Promise<CoreApi> {
  const answering = await fetch(`${coreApiBase}/health`).then(
    () => true,
    () => false,
  );
  if (answering) {
    throw new Error('port 4000 is taken: stop the local core API before running these tests');
  }
  const dataDir = mkdtempSync(join(tmpdir(), 'talvero-core-'));
  const staff = async (...args: string[]) =>
    (await run(binary, ['staff', '--data-dir', dataDir, ...args])).stdout;
  for (const command of prepare) await staff(...command);
  let server = await serve(dataDir);
  return {
    dataDir,
    staff,
    pause: () => server.stop(),
    resume: async () => {
      server = await serve(dataDir);
    },
    stop: async () => {
      await server.stop();
      rmSync(dataDir, { recursive: true, force: true });
    },
  };
}
