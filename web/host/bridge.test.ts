import { afterEach, describe, expect, it, vi } from 'vitest';
import { isDesktopHost, type HostBridge } from './bridge';
import { filesFromDrop } from './droppedFiles';
import { getCurrentWindow } from './window';

function installBridge(overrides: Partial<HostBridge> = {}): void {
  window.talvero = {
    platform: 'test',
    os: 'linux',
    onCloseRequested: vi.fn(() => Promise.resolve(() => Promise.resolve())),
    destroyWindow: vi.fn(() => Promise.resolve()),
    takeDroppedFiles: vi.fn(() => Promise.resolve([])),
    notifyUnread: vi.fn(() => Promise.resolve()),
    ...overrides,
  };
}

afterEach(() => {
  delete window.talvero;
});

describe('host bridge', () => {
  it('tells the host from a browser by its presence', () => {
    expect(isDesktopHost()).toBe(false);
    installBridge();
    expect(isDesktopHost()).toBe(true);
  });

  it('refuses window operations outside the host', () => {
    expect(() => getCurrentWindow()).toThrow('HOST_BRIDGE_MISSING');
  });

  it('subscribes to the close request and cancels the subscription', async () => {
    const cancel = vi.fn(() => Promise.resolve());
    const onCloseRequested = vi.fn(() => Promise.resolve(cancel));
    const destroyWindow = vi.fn(() => Promise.resolve());
    installBridge({ onCloseRequested, destroyWindow });
    const listener = vi.fn();
    const unsubscribe = await getCurrentWindow().onCloseRequested(listener);
    expect(onCloseRequested).toHaveBeenCalledWith(listener);
    unsubscribe();
    expect(cancel).toHaveBeenCalledOnce();
    await getCurrentWindow().destroy();
    expect(destroyWindow).toHaveBeenCalledOnce();
  });
});

describe('dropped files', () => {
  it('come from the drop event in a browser', async () => {
    const file = new File(['x'], 'a.png', { type: 'image/png' });
    const event = { dataTransfer: { files: [file] } } as unknown as DragEvent;
    expect(await filesFromDrop(event)).toEqual([file]);
  });

  it('come through the bridge in the host, with their bytes', async () => {
    installBridge({
      takeDroppedFiles: () =>
        Promise.resolve([
          {
            name: '样板.jpg',
            size: 3,
            type: 'image/jpeg',
            url: 'talvero://localhost/__host/dropped/id1',
          },
        ]),
    });
    const fetchStub = vi.fn(() => Promise.resolve(new Response('abc')));
    vi.stubGlobal('fetch', fetchStub);
    const [file] = await filesFromDrop({ dataTransfer: null } as unknown as DragEvent);
    expect(fetchStub).toHaveBeenCalledWith('talvero://localhost/__host/dropped/id1');
    expect(file.name).toBe('样板.jpg');
    expect(file.type).toBe('image/jpeg');
    expect(await file.text()).toBe('abc');
  });

  it('fail clearly when the host no longer serves a dropped file', async () => {
    installBridge({
      takeDroppedFiles: () =>
        Promise.resolve([{ name: 'gone.png', size: 1, type: '', url: 'talvero://localhost/x' }]),
    });
    vi.stubGlobal('fetch', () => Promise.resolve(new Response('gone', { status: 404 })));
    await expect(filesFromDrop({ dataTransfer: null } as unknown as DragEvent)).rejects.toThrow(
      'DROPPED_FILE_UNREADABLE',
    );
  });
});
