import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession, setSessionToken } from '../../core';
import { MaterialPreviewPanel, type PreviewItem } from './MaterialPreviewPanel';

const bytes = new TextEncoder().encode('a verified picture');

async function itemWith(name: string): Promise<PreviewItem> {
  const hash = await crypto.subtle.digest('SHA-256', bytes);
  const sha256 = Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
  return {
    id: 'm-1',
    code: 'TV-101',
    name: { zh: '烟熏木纹' },
    series: '对纹地板系列',
    preview: '',
    originals: [
      {
        url: `/api/v1/catalog/materials/material-${'0'.repeat(24)}/assets/original/0`,
        sha256,
        bytes: bytes.byteLength,
        name,
      },
    ],
  };
}

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 8; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

function renderPanel(item: PreviewItem) {
  const fetchStub = vi.fn(() => Promise.resolve(new Response(bytes)));
  vi.stubGlobal('fetch', fetchStub);
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:kept');
  vi.spyOn(URL, 'revokeObjectURL').mockReturnValue(undefined);
  render(
    <MaterialPreviewPanel
      item={item}
      zh
      titleId="t"
      closeHandle={() => undefined}
      onBack={vi.fn()}
      onDetails={vi.fn()}
      onAuthFail={() => false}
    />,
  );
  return fetchStub;
}

beforeEach(() => setSessionToken('token-1'));
afterEach(() => {
  clearSession();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('preview panel', () => {
  it('shows the verified original and shows it again without a second transfer', async () => {
    const fetchStub = renderPanel(await itemWith('oak.PNG'));
    fireEvent.click(screen.getByRole('button', { name: '查看原图' }));
    await settle();
    expect(screen.getByRole('button', { name: '返回预览' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: '返回预览' }));
    fireEvent.click(screen.getByRole('button', { name: '查看原图' }));
    expect(screen.getByRole('button', { name: '返回预览' })).toBeInTheDocument();
    expect(fetchStub).toHaveBeenCalledTimes(1);

    // Another account must not see it: the next showing transfers again.
    fireEvent.click(screen.getByRole('button', { name: '返回预览' }));
    await act(() => {
      setSessionToken('token-2');
    });
    fireEvent.click(screen.getByRole('button', { name: '查看原图' }));
    await settle();
    expect(fetchStub).toHaveBeenCalledTimes(2);
  });

  it('downloads a format it cannot show, then says to download it from the details', async () => {
    renderPanel(await itemWith('scan.tif'));
    fireEvent.click(screen.getByRole('button', { name: '查看原图' }));
    await settle();
    expect(screen.getByRole('alert')).toHaveTextContent(
      '该源文件格式无法在窗口中查看，请返回详情下载原文件。',
    );
    expect(screen.queryByRole('button', { name: '返回预览' })).toBeNull();
  });
});
