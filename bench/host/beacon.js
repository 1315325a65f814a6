// Benchmark-only: tells the benchmark when the page's load event fired.
addEventListener('load', () => {
  fetch('http://127.0.0.1:4000/__bench/loaded', { mode: 'no-cors' });
});
