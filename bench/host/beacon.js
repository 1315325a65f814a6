// Benchmark-only: tells the benchmark when, by the page's own clock (milliseconds since the Unix
// epoch), the navigation started, the document arrived, its content was loaded, the load event
// fired and the first frame after it was painted. WebKit lays the page out before its load
// event and Chromium after it, so only the painted frame compares the two fully.
addEventListener('load', () => {
  const [navigation] = performance.getEntriesByType('navigation');
  const at = (offset) => String(performance.timeOrigin + offset);
  const marks = new URLSearchParams({
    navigation: at(0),
    document: at(navigation.responseEnd),
    content: at(navigation.domContentLoadedEventEnd),
    load: at(performance.now()),
  });
  requestAnimationFrame(() =>
    setTimeout(() => {
      marks.set('painted', at(performance.now()));
      fetch(`http://127.0.0.1:4000/__bench/loaded?${marks}`, { mode: 'no-cors' });
    }),
  );
});
