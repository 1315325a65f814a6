import { act, render, screen } from '@testing-library/preact';
import userEvent from '@testing-library/user-event';
import { useLayoutEffect } from 'preact/hooks';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useAccountValue, type AccountValueSetter } from './accountValueCache';
import { clearSession, setSessionToken } from '../session/sessionStore';

// Every setter the views were given, the latest last.
const setters: AccountValueSetter<string>[] = [];
const latestSetter = () => setters[setters.length - 1];

// A draft that should survive leaving the view, as the chat's half-written message does.
function Draft({ name = 'service:text' }: { name?: string }) {
  const [text, setText] = useAccountValue(name, '');
  useLayoutEffect(() => {
    setters.push(setText);
  });
  return (
    <input
      aria-label="draft"
      value={text}
      onInput={(event) => setText(event.currentTarget.value)}
    />
  );
}

beforeEach(() => {
  setSessionToken('tok-a');
});

afterEach(() => {
  clearSession();
  setters.length = 0;
});

describe('useAccountValue', () => {
  it('keeps a value across the removal of the view under the same account', async () => {
    const first = render(<Draft />);
    await userEvent.type(screen.getByLabelText('draft'), 'hello');
    first.unmount();
    render(<Draft />);
    expect(screen.getByLabelText('draft')).toHaveValue('hello');
  });

  it('keeps values apart by name', async () => {
    render(<Draft name="a" />);
    await userEvent.type(screen.getByLabelText('draft'), 'one');
    render(<Draft name="b" />);
    expect(
      screen.getAllByLabelText('draft').map((input) => (input as HTMLInputElement).value),
    ).toEqual(['one', '']);
  });

  it.each([
    ['another account signs in', () => setSessionToken('tok-b')],
    ['the same account signs in again', () => setSessionToken('tok-a')],
    ['the account signs out', () => clearSession()],
  ])('forgets everything when %s, also in a view still shown', async (_, change) => {
    render(<Draft />);
    await userEvent.type(screen.getByLabelText('draft'), 'secret');
    await act(change);
    expect(screen.getByLabelText('draft')).toHaveValue('');
  });

  it('ignores a setter kept from before a session change', async () => {
    render(<Draft />);
    const oldSetter = latestSetter();
    await act(() => setSessionToken('tok-b'));
    await act(() => oldSetter('written late'));
    expect(screen.getByLabelText('draft')).toHaveValue('');
    await act(() => latestSetter()('fresh'));
    expect(screen.getByLabelText('draft')).toHaveValue('fresh');
  });

  it('computes an update from the stored value', async () => {
    render(<Draft />);
    await act(() => latestSetter()('a'));
    await act(() => latestSetter()((old) => `${old}b`));
    await act(() => latestSetter()((old) => `${old}c`));
    expect(screen.getByLabelText('draft')).toHaveValue('abc');
  });
});
