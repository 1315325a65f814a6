import { act, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { clearSession } from '../core';
import { photoProblem, photoType } from './photoIntake';
import { RecognitionDialog } from './RecognitionDialog';

const settle = () =>
  act(async () => {
    for (let turn = 0; turn < 6; turn++) await new Promise((resolve) => setTimeout(resolve, 0));
  });

function serveStatus(status: Record<string, unknown>) {
  vi.stubGlobal(
    'fetch',
    vi.fn(() => Promise.resolve(new Response(JSON.stringify(status)))),
  );
}

async function openWithPhoto(status: Record<string, unknown> = { enabled: true, available: true }) {
  serveStatus(status);
  const { container } = render(<RecognitionDialog zh onClose={vi.fn()} onOpenSurface={vi.fn()} />);
  await settle();
  const chooser = container.querySelector<HTMLInputElement>('input[type="file"]')!;
  const photo = new File([new Uint8Array([0xff, 0xd8, 0xff, 0xe0])], 'wall.jpg', {
    type: 'image/jpeg',
  });
  fireEvent.change(chooser, { target: { files: [photo] } });
  await settle();
  return container;
}

const button = (name: string) => screen.getByRole('button', { name });

beforeEach(() => {
  // The test document loads no pictures: photos are shown from their own address.
  vi.stubGlobal('createImageBitmap', undefined);
  vi.spyOn(URL, 'createObjectURL').mockReturnValue('blob:photo');
  vi.spyOn(URL, 'revokeObjectURL').mockReturnValue(undefined);
});

afterEach(() => {
  clearSession();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('choosing a photo', () => {
  it.each([
    [{ name: 'scan.PNG', type: '' }, 'image/png'],
    [{ name: 'a.jpeg', type: '' }, 'image/jpeg'],
    [{ name: 'a.png', type: 'image/gif' }, undefined],
    [{ name: 'a.bmp', type: '' }, undefined],
  ])('takes %j as %s', (file, type) => expect(photoType(file)).toBe(type));

  it.each([
    [6_291_456, undefined, undefined],
    [6_291_457, undefined, 'TOO_LARGE'],
    [0, undefined, 'TOO_LARGE'],
    [1_000_001, 1_000_000, 'TOO_LARGE'],
    [1_000_000, 1_000_000, undefined],
  ])('a JPEG of %d bytes under a limit of %s: %s', (size, limit, problem) => {
    expect(photoProblem({ name: 'a.jpg', type: 'image/jpeg', size }, limit)).toBe(problem);
  });
});

describe('search area and consent', () => {
  it('asks for consent only once the service is ready, and in manual mode only with a frame', async () => {
    await openWithPhoto();
    const send = button('同意上传并识别');
    expect(send).toBeEnabled();
    fireEvent.click(button('手动框选'));
    expect(send).toBeDisabled();
    fireEvent.click(screen.getByText('使用百分比坐标框选（键盘）'));
    fireEvent.click(button('添加区域'));
    expect(send).toBeEnabled();
    expect(screen.getByText(/已选 1\/6 区/)).toBeInTheDocument();
  });

  it('keeps the frames across modes and refuses a typed frame past the edge', async () => {
    await openWithPhoto();
    fireEvent.click(button('手动框选'));
    fireEvent.click(screen.getByText('使用百分比坐标框选（键盘）'));
    const left = screen.getByLabelText('左侧 %');
    fireEvent.input(left, { target: { value: '60' } });
    fireEvent.click(button('添加区域'));
    expect(screen.getByRole('alert')).toHaveTextContent('图片或框选无效，请重新选择。');
    fireEvent.input(left, { target: { value: '50' } });
    fireEvent.input(screen.getByLabelText('顶部 %'), { target: { value: '50' } });
    fireEvent.click(button('添加区域'));
    fireEvent.click(button('添加区域'));
    expect(screen.getByText(/已选 2\/6 区/)).toBeInTheDocument();
    fireEvent.click(button('整张检索'));
    fireEvent.click(button('手动框选'));
    expect(screen.getByText(/已选 2\/6 区/)).toBeInTheDocument();
    fireEvent.click(button('撤销上一框'));
    expect(screen.getByText(/已选 1\/6 区/)).toBeInTheDocument();
  });

  it('stops adding frames at the limit the service names', async () => {
    await openWithPhoto({ enabled: true, available: true, maxRegions: 3 });
    fireEvent.click(button('手动框选'));
    fireEvent.click(screen.getByText('使用百分比坐标框选（键盘）'));
    for (let i = 0; i < 3; i++) fireEvent.click(button('添加区域'));
    expect(screen.getByText(/已选 3\/3 区/)).toBeInTheDocument();
    expect(button('添加区域')).toBeDisabled();
  });

  it('refuses a picture of another type with its reason', async () => {
    serveStatus({ enabled: true, available: true });
    const { container } = render(
      <RecognitionDialog zh={false} onClose={vi.fn()} onOpenSurface={vi.fn()} />,
    );
    await settle();
    const chooser = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    fireEvent.change(chooser, {
      target: { files: [new File(['GIF8'], 'a.gif', { type: 'image/gif' })] },
    });
    expect(screen.getByRole('alert')).toHaveTextContent('Choose a JPG, PNG or WEBP image.');
  });

  it('drops the frames with the photo they were drawn on, keeping the mode', async () => {
    const container = await openWithPhoto();
    fireEvent.click(button('手动框选'));
    fireEvent.click(screen.getByText('使用百分比坐标框选（键盘）'));
    fireEvent.click(button('添加区域'));
    const chooser = container.querySelector<HTMLInputElement>('input[type="file"]')!;
    fireEvent.change(chooser, {
      target: {
        files: [new File([new Uint8Array([0xff, 0xd8])], 'next.jpg', { type: 'image/jpeg' })],
      },
    });
    await settle();
    expect(screen.getByText(/next\.jpg/)).toBeInTheDocument();
    expect(screen.getByText(/已选 0\/6 区/)).toBeInTheDocument();
    fireEvent.click(button('清除照片'));
    expect(screen.getByRole('heading', { name: '从一张花色照片开始' })).toBeInTheDocument();
  });

  it('cannot send while the service says it is not available', async () => {
    await openWithPhoto({ enabled: true, available: false });
    expect(button('同意上传并识别')).toBeDisabled();
  });
});
