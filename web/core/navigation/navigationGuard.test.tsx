import { render } from 'preact';
import { describe, expect, it, vi } from 'vitest';
import { guardedNavigate, useNavigationGuard } from './navigationGuard';

function Sending({ busy }: { busy: boolean }) {
  useNavigationGuard(busy);
  return <p>发送中</p>;
}

describe('navigation guard', () => {
  it('drops navigations while busy and lets the next one through the moment the view leaves', () => {
    const root = document.body.appendChild(document.createElement('div'));
    const action = vi.fn();
    render(<Sending busy />, root);
    guardedNavigate(action);
    expect(action).not.toHaveBeenCalled();
    render(<Sending busy={false} />, root);
    guardedNavigate(action);
    expect(action).toHaveBeenCalledTimes(1);
    render(<Sending busy />, root);
    render(null, root);
    guardedNavigate(action);
    expect(action).toHaveBeenCalledTimes(2);
    root.remove();
  });
});
