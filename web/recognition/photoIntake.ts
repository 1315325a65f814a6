import { maxPhotoBytes } from './recognitionResult';

const typesByEnding: readonly [RegExp, string][] = [
  [/\.png$/i, 'image/png'],
  [/\.webp$/i, 'image/webp'],
  [/\.jpe?g$/i, 'image/jpeg'],
];
const photoTypes = new Set(['image/jpeg', 'image/png', 'image/webp']);

// The photo type of a chosen file: the type it declares, else the one its name's ending gives.
export function photoType(file: { name: string; type: string }): string | undefined {
  const type = file.type || typesByEnding.find(([ending]) => ending.test(file.name))?.[1] || '';
  return photoTypes.has(type) ? type : undefined;
}

// Why a chosen file cannot be searched, before a byte of it is read.
export function photoProblem(
  file: { name: string; type: string; size: number },
  statusMaxBytes: number | undefined,
): 'UNSUPPORTED_TYPE' | 'TOO_LARGE' | undefined {
  if (!photoType(file)) return 'UNSUPPORTED_TYPE';
  const limit = Math.min(statusMaxBytes ?? maxPhotoBytes, maxPhotoBytes);
  return file.size < 1 || file.size > limit ? 'TOO_LARGE' : undefined;
}
