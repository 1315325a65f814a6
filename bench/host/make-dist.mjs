// Copies the built interface and adds the load beacon, so every browser of the start-up
// benchmark loads exactly the same page.
import { cpSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [from, to, beacon] = process.argv.slice(2);
rmSync(to, { recursive: true, force: true });
cpSync(from, to, { recursive: true });
cpSync(beacon, join(to, 'bench-beacon.js'));
const index = join(to, 'index.html');
const html = readFileSync(index, 'utf8');
writeFileSync(
  index,
  html.replace('</head>', '  <script type="module" src="/bench-beacon.js"></script>\n  </head>'),
);
