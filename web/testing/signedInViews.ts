import { act, cleanup } from '@testing-library/preact';
import { afterEach, beforeEach, vi } from 'vitest';
import { clearSession, setSessionToken } from '../core';

// Tests of a signed-in customer's views: fake timers drive their polls and delayed loads, and
// each test ends signed out with real timers and globals restored.
export function signedInWithFakeTimers(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    setSessionToken('token-1');
  });
  afterEach(() => {
    cleanup();
    clearSession();
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });
}

// Moves the fake clock and lets the answers it released reach the screen.
export const settle = (ms = 0) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    for (let turn = 0; turn < 6; turn++) await Promise.resolve();
  });
