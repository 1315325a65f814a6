import { apiRequest } from '../core';
import { readCatalogItem, type CatalogItem } from './catalogItem';

// One pattern of the library by its id, as fresh as the server has it; undefined when the
// server's record cannot be shown.
export async function fetchLibraryItem(
  id: string,
  signal?: AbortSignal,
): Promise<CatalogItem | undefined> {
  const answer = await apiRequest<{ item?: unknown }>(
    `/catalog/library/${encodeURIComponent(id)}`,
    { signal },
  );
  return readCatalogItem(answer?.item);
}
