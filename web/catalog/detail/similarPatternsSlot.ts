import { createContext, type ComponentChildren } from 'preact';
import { useContext } from 'preact/hooks';

// What the detail dialog hands to the part that finds patterns that look like the one shown.
export interface SimilarPatternsHost {
  id: string;
  // The pattern's preview picture, as the record gives it.
  picture: string;
  zh: boolean;
  onOpen: (id: string) => void;
}

// The visual search lives in a feature of its own that already uses the catalogue's views, so
// the frame puts its part here instead of the detail dialog importing it. None: no such part.
export const SimilarPatternsSlot = createContext<
  ((host: SimilarPatternsHost) => ComponentChildren) | undefined
>(undefined);

// Where the detail dialog shows that part, if the frame gave one.
export function SimilarPatternsOutlet(host: SimilarPatternsHost) {
  const render = useContext(SimilarPatternsSlot);
  return render ? render(host) : null;
}
