import wordmarkUrl from '../assets/talvero-wordmark.png';

// The brand: the region (111, 273, 1607 × 318) of the 1931 × 754 wordmark picture.
export function Wordmark() {
  return (
    <svg class="wordmark" role="img" aria-label="TALVERO 岚朔" viewBox="111 273 1607 318">
      <image href={wordmarkUrl} width="1931" height="754" />
    </svg>
  );
}
