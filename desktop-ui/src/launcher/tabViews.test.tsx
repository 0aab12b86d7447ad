import { act, render, screen } from '@testing-library/react';
import { Component, useEffect, useState, type ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { loadedView, ViewLoading } from './tabViews';

// A view that counts its mounts and keeps a bit of state, loaded when the test says so.
function fixture() {
  const mounts: string[] = [];
  function Counter({ name }: { name: string }) {
    const [clicks, setClicks] = useState(0);
    useEffect(() => void mounts.push(name), [name]);
    return <button onClick={() => setClicks(clicks + 1)}>{`${name} ${clicks}`}</button>;
  }
  let finish: () => void = () => {};
  const loads: string[] = [];
  const View = loadedView(() => {
    loads.push('load');
    return new Promise<typeof Counter>((resolve) => (finish = () => resolve(Counter)));
  });
  return { View, mounts, loads, finish: () => act(async () => finish()) };
}

class Caught extends Component<{ children: ReactNode }, { error: unknown }> {
  state = { error: undefined as unknown };
  static getDerivedStateFromError(error: unknown) {
    return { error };
  }
  render() {
    return this.state.error ? <p>{`caught ${String(this.state.error)}`}</p> : this.props.children;
  }
}

describe('a view loaded on demand', () => {
  it('shows the loading line until it has loaded, then the view, which stays mounted with its state', async () => {
    const { View, mounts, finish } = fixture();
    const { rerender } = render(<ViewLoading><View name="a" /></ViewLoading>);
    expect(screen.getByText('Loading…')).toBeTruthy();
    await finish();
    act(() => screen.getByRole('button', { name: 'a 0' }).click());
    rerender(<ViewLoading><View name="a" /></ViewLoading>);
    expect(screen.getByRole('button', { name: 'a 1' })).toBeTruthy();
    expect(mounts).toEqual(['a']);
  });

  it('renders at once, loading nothing, when its page hands it over', () => {
    const { View, mounts, loads } = fixture();
    View.provide(({ name }: { name: string }) => <p>{`${name} handed over`}</p>);
    render(<ViewLoading><View name="c" /></ViewLoading>);
    expect(screen.getByText('c handed over')).toBeTruthy();
    expect([...mounts, ...loads]).toEqual([]);
  });

  it('renders at once where it was loaded ahead, and loads once however often it is asked', async () => {
    const { View, loads, finish } = fixture();
    const first = View.preload();
    expect(View.preload()).toBe(first);
    await finish();
    const shown = render(<ViewLoading><View name="b" /></ViewLoading>);
    expect(screen.queryByText('Loading…')).toBeNull();
    expect(screen.getByRole('button', { name: 'b 0' })).toBeTruthy();
    shown.unmount();
    render(<ViewLoading><View name="b" /></ViewLoading>);
    expect(screen.getByRole('button', { name: 'b 0' })).toBeTruthy();
    expect(loads).toEqual(['load']);
  });

  it("fails where it shows when it cannot load, for the page's error screen", async () => {
    const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
    const View = loadedView<object>(() => Promise.reject(new Error('chunk gone')));
    render(<Caught><ViewLoading><View /></ViewLoading></Caught>);
    expect(await screen.findByText('caught Error: chunk gone')).toBeTruthy();
    quiet.mockRestore();
  });
});
