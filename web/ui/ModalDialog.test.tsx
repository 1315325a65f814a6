import { fireEvent, render, screen } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { describe, expect, it, vi } from 'vitest';
import { ModalDialog } from './ModalDialog';

function Dialog({
  onClose = vi.fn(),
  children,
}: {
  onClose?: () => void;
  children?: ComponentChildren;
}) {
  return (
    <ModalDialog labelledBy="dialog-title" onClose={onClose}>
      <h2 id="dialog-title">连接设置</h2>
      {children}
    </ModalDialog>
  );
}

const threeButtons = (
  <>
    <button type="button">first</button>
    <button type="button">middle</button>
    <button type="button">last</button>
  </>
);

// An owner that shows the dialog from a button and may refuse to close it.
function Owner({ refuse = false }: { refuse?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <div style={{ overflow: 'auto' }} data-testid="page">
      <button type="button" onClick={() => setOpen(true)}>
        open
      </button>
      {open && <Dialog onClose={() => !refuse && setOpen(false)}>{threeButtons}</Dialog>}
    </div>
  );
}

const focused = () => document.activeElement;
const card = () => screen.getByRole('dialog');

describe('ModalDialog', () => {
  it('is a modal dialog named by its heading, in the chosen card form', () => {
    render(
      <ModalDialog labelledBy="dialog-title" onClose={vi.fn()} wide media>
        <h2 id="dialog-title">花色详情</h2>
      </ModalDialog>,
    );
    expect(screen.getByRole('dialog', { name: '花色详情' })).toHaveAttribute('aria-modal', 'true');
    expect(card()).toHaveClass('zoom-card', 'wide', 'media');
    expect(card().parentElement).toHaveClass('zoom-mask');
  });

  it('focuses the first focusable element, skipping hidden, inert and disabled ones', () => {
    render(
      <Dialog>
        <button type="button" style={{ display: 'none' }}>
          hidden
        </button>
        <div inert>
          <button type="button">inert</button>
        </div>
        <input type="hidden" />
        <button type="button" disabled>
          disabled
        </button>
        <a href="/x">link</a>
      </Dialog>,
    );
    expect(focused()).toHaveTextContent('link');
  });

  it('keeps the focus on the card when every button is disabled', async () => {
    render(
      <Dialog>
        <button type="button" disabled>
          save
        </button>
      </Dialog>,
    );
    expect(focused()).toBe(card());
    await userEvent.tab();
    expect(focused()).toBe(card());
    await userEvent.tab({ shift: true });
    expect(focused()).toBe(card());
  });

  it.each([
    ['Shift+Tab on the first wraps to the last', 'first', true, 'last'],
    ['Tab on the last wraps to the first', 'last', false, 'first'],
    ['Tab on the first moves on normally', 'first', false, 'middle'],
  ])('%s', async (_, from, shift, to) => {
    render(<Dialog>{threeButtons}</Dialog>);
    screen.getByRole('button', { name: from }).focus();
    await userEvent.tab({ shift });
    expect(focused()).toHaveTextContent(to);
  });

  it.each([
    ['Tab', false, 'first'],
    ['Shift+Tab', true, 'last'],
  ])('from the card itself, %s goes to the %s', async (_, shift, to) => {
    render(<Dialog>{threeButtons}</Dialog>);
    card().focus();
    await userEvent.tab({ shift });
    expect(focused()).toHaveTextContent(to);
  });

  it('asks to close on Escape and on a click beside the card, never on a click inside', async () => {
    const onClose = vi.fn();
    render(<Dialog onClose={onClose}>{threeButtons}</Dialog>);
    await userEvent.click(screen.getByRole('heading'));
    await userEvent.click(card());
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(card().parentElement as HTMLElement);
    expect(onClose).toHaveBeenCalledTimes(1);
    const escape = fireEvent.keyDown(screen.getByRole('button', { name: 'middle' }), {
      key: 'Escape',
    });
    expect(escape).toBe(false);
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('stays open and keeps the focus where it was when the owner refuses to close', async () => {
    render(<Owner refuse />);
    await userEvent.click(screen.getByRole('button', { name: 'open' }));
    screen.getByRole('button', { name: 'middle' }).focus();
    await userEvent.keyboard('{Escape}');
    expect(card()).toBeInTheDocument();
    expect(focused()).toHaveTextContent('middle');
  });

  it('locks the scrolling above it and gives focus and scrolling back when closed', async () => {
    document.documentElement.style.overflow = 'clip';
    render(<Owner />);
    const page = screen.getByTestId('page');
    const opener = screen.getByRole('button', { name: 'open' });
    await userEvent.click(opener);
    for (const element of [page, document.body, document.documentElement]) {
      expect(element.style.overflow).toBe('hidden');
    }
    const focus = vi.spyOn(opener, 'focus');
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(focused()).toBe(opener);
    expect(focus).toHaveBeenCalledWith({ preventScroll: true });
    expect(page.style.overflow).toBe('auto');
    expect(document.body.style.overflow).toBe('');
    expect(document.documentElement.style.overflow).toBe('clip');
    document.documentElement.style.overflow = '';
  });
});
