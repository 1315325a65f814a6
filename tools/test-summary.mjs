// Sums the reports of every test suite into one line: "N passed, N failed".
// Arguments: label=path pairs; a path ending in .xml is a JUnit report (CTest), .json a Vitest
// or Playwright report, .status a file of "passed"/"failed" lines (static checks). A missing
// or unreadable report counts as one failure of its suite.
import { existsSync, readFileSync } from 'node:fs';

function junit(text) {
  let passed = 0;
  let failed = 0;
  for (const [, attributes] of text.matchAll(/<testsuite\b([^>]*)>/g)) {
    const number = (name) => Number(attributes.match(new RegExp(`\\b${name}="(\\d+)"`))?.[1] ?? 0);
    const notRun = number('skipped') + number('disabled');
    failed += number('failures') + number('errors');
    passed += number('tests') - number('failures') - number('errors') - notRun;
  }
  return { passed, failed };
}

function json(text) {
  const report = JSON.parse(text);
  if (report.stats) {
    return { passed: report.stats.expected + report.stats.flaky, failed: report.stats.unexpected };
  }
  return {
    passed: report.numPassedTests,
    failed: report.numFailedTests + (report.numRuntimeErrorTestSuites ?? 0),
  };
}

function status(text) {
  const lines = text.split('\n').filter(Boolean);
  const failed = lines.filter((line) => line.startsWith('failed')).length;
  return { passed: lines.length - failed, failed };
}

let passed = 0;
let failed = 0;
for (const argument of process.argv.slice(2)) {
  const [label, path] = argument.split('=');
  let counts;
  try {
    if (!existsSync(path)) throw new Error('no report');
    const text = readFileSync(path, 'utf8');
    counts = path.endsWith('.xml')
      ? junit(text)
      : path.endsWith('.json')
        ? json(text)
        : status(text);
    if (counts.passed + counts.failed === 0) throw new Error('no tests ran');
  } catch (error) {
    console.log(`${label}: suite did not complete (${error.message})`);
    counts = { passed: 0, failed: 1 };
  }
  console.log(`${label}: ${counts.passed} passed, ${counts.failed} failed`);
  passed += counts.passed;
  failed += counts.failed;
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed > 0 ? 1 : 0;
