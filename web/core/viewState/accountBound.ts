import { getSessionToken, subscribeSession } from '../session/sessionStore';

// The account a per-account memory belongs to. The memory is emptied at every session change,
// and when it is used under another token than the one it holds values for.
export class AccountBound {
  // Undefined after a session change: the next use adopts the token then current.
  token: string | undefined = undefined;
  generation = 0;

  constructor(private readonly empty: () => void) {
    subscribeSession(() => this.clear());
  }

  clear(): void {
    this.generation += 1;
    this.token = undefined;
    this.empty();
  }

  // The current token, the memory emptied first when it held another account's values.
  adopt(): string {
    const token = getSessionToken();
    if (this.token !== token) {
      this.clear();
      this.token = token;
    }
    return token;
  }

  // Still the memory of that token and generation.
  holds(token: string, generation: number): boolean {
    return this.token === token && this.generation === generation;
  }
}
