import { act, renderHook } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from 'vitest';
import { usePhotoIntake, type PhotoIntakeOptions } from './usePhotoIntake';

// A reader that finishes when the test says so.
class ManualReader extends EventTarget {
  static made: ManualReader[] = [];
  result: string | null = null;
  read = false;
  aborted = false;
  constructor() {
    super();
    ManualReader.made.push(this);
  }
  readAsDataURL() {
    this.read = true;
  }
  abort() {
    this.aborted = true;
    this.dispatchEvent(new Event('abort'));
  }
  finish(result: string) {
    this.result = result;
    this.dispatchEvent(new Event('load'));
  }
  fail() {
    this.dispatchEvent(new Event('error'));
  }
}

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 4; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

const jpeg = (name = 'wall.jpg', bytes = 4, type = 'image/jpeg') =>
  new File([new Uint8Array(bytes)], name, { type });

function intake(options: Partial<PhotoIntakeOptions> = {}) {
  const calls: string[] = [];
  const setError = vi.fn();
  const hook = renderHook(() =>
    usePhotoIntake({
      maxBytes: undefined,
      alive: () => true,
      busy: () => false,
      onChoose: () => calls.push('choose'),
      onRead: () => calls.push('read'),
      onTaken: () => calls.push('taken'),
      setError,
      ...options,
    }),
  );
  return { hook, calls, setError, current: () => hook.result.current };
}

let addresses = 0;
let revoke: MockInstance<typeof URL.revokeObjectURL>;
beforeEach(() => {
  ManualReader.made = [];
  addresses = 0;
  vi.stubGlobal('FileReader', ManualReader);
  // The test document loads no pictures: photos are shown from their own address.
  vi.stubGlobal('createImageBitmap', undefined);
  vi.spyOn(URL, 'createObjectURL').mockImplementation(() => `blob:photo-${++addresses}`);
  revoke = vi.spyOn(URL, 'revokeObjectURL').mockReturnValue(undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('checks before reading', () => {
  it.each([
    ['a GIF', jpeg('a.png', 4, 'image/gif'), undefined, 'UNSUPPORTED_TYPE'],
    ['an empty file', jpeg('a.jpg', 0), undefined, 'TOO_LARGE'],
    ['a file over the status limit', jpeg('a.jpg', 1001), 1000, 'TOO_LARGE'],
    ['a file over 6 MiB', jpeg('a.jpg', 6_291_457), 10_000_000, 'TOO_LARGE'],
  ])('refuse %s, reading nothing but closing the camera', async (_, file, maxBytes, failure) => {
    const { current, calls, setError } = intake({ maxBytes });
    await act(() => current().take(file));
    expect(setError).toHaveBeenCalledWith(failure);
    expect(ManualReader.made).toEqual([]);
    expect(calls).toEqual(['choose']);
    expect(current().reading).toBe(false);
  });

  it('take nothing at all while a search runs', async () => {
    const { current, calls } = intake({ busy: () => true });
    await act(() => current().take(jpeg()));
    expect(calls).toEqual([]);
    expect(ManualReader.made).toEqual([]);
  });
});

describe('reading a photo', () => {
  it('reads it once into Base64 and shows it from a preview', async () => {
    const { current, calls } = intake();
    await act(() => current().take(new File(['x'], 'scan.PNG')));
    expect(current().reading).toBe(true);
    expect(calls).toEqual(['choose', 'read']);
    ManualReader.made[0].finish('data:image/png;base64,AAAA');
    await settle();
    expect(current().reading).toBe(false);
    expect(current().photo).toMatchObject({
      name: 'scan.PNG',
      mime: 'image/png',
      bytes: 1,
      base64: 'AAAA',
      preview: { kind: 'address', url: 'blob:photo-1' },
    });
    expect(calls).toEqual(['choose', 'read', 'taken']);
    expect(ManualReader.made).toHaveLength(1);
  });

  it.each([
    ['fails', (reader: ManualReader) => reader.fail(), 'READ_FAILED'],
    ['has no comma', (reader: ManualReader) => reader.finish('AAAA'), 'INVALID_INPUT'],
  ])('says so when the read %s, and releases the preview', async (_, end, failure) => {
    const { current, setError, calls } = intake();
    await act(() => current().take(jpeg()));
    end(ManualReader.made[0]);
    await settle();
    expect(setError).toHaveBeenCalledWith(failure);
    expect(current().photo).toBeUndefined();
    expect(calls).not.toContain('taken');
    expect(revoke).toHaveBeenCalledWith('blob:photo-1');
  });

  it('ignores a second pick while the first is read, and replaces the first once it is shown', async () => {
    const { current } = intake();
    await act(() => current().take(jpeg('first.jpg')));
    await act(() => current().take(jpeg('second.jpg')));
    expect(ManualReader.made).toHaveLength(1);
    ManualReader.made[0].finish('data:image/jpeg;base64,AAAA');
    await settle();
    await act(() => current().take(jpeg('second.jpg')));
    ManualReader.made[1].finish('data:image/jpeg;base64,BBBB');
    await settle();
    expect(current().photo).toMatchObject({ name: 'second.jpg', base64: 'BBBB' });
    expect(revoke).toHaveBeenCalledWith('blob:photo-1');
    expect(revoke).not.toHaveBeenCalledWith('blob:photo-2');
  });

  it.each([
    ['stopped', (hook: { abort: () => void }) => hook.abort(), () => true],
    ['ends with the view', () => undefined, () => false],
  ])('drops a read that was %s, and its preview', async (_, stop, alive) => {
    let open = true;
    const { current, setError, calls } = intake({ alive: () => open || alive() });
    await act(() => current().take(jpeg()));
    await act(() => stop(current()));
    open = false;
    ManualReader.made[0].finish('data:image/jpeg;base64,AAAA');
    await settle();
    expect(current().photo).toBeUndefined();
    expect(setError).not.toHaveBeenCalled();
    expect(calls).not.toContain('taken');
    expect(revoke).toHaveBeenCalledWith('blob:photo-1');
  });

  it('clears the photo and releases its preview', async () => {
    const { current } = intake();
    await act(() => current().take(jpeg()));
    ManualReader.made[0].finish('data:image/jpeg;base64,AAAA');
    await settle();
    await act(() => current().clear());
    expect(current().photo).toBeUndefined();
    expect(revoke).toHaveBeenCalledWith('blob:photo-1');
  });
});

describe('pasting', () => {
  it('takes the first pasted picture, wherever the focus is', async () => {
    const { current } = intake();
    const paste = new Event('paste', { cancelable: true });
    Object.defineProperty(paste, 'clipboardData', {
      value: { files: [new File(['t'], 'notes.txt', { type: 'text/plain' }), jpeg('pasted.jpg')] },
    });
    await act(() => {
      document.dispatchEvent(paste);
    });
    expect(paste.defaultPrevented).toBe(true);
    expect(ManualReader.made).toHaveLength(1);
    expect(current().reading).toBe(true);
  });
});
