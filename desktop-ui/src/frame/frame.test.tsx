import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { avatarInitials } from '../launcher/tabs';
import { ConfirmDialogProvider, useConfirmDialog } from './ConfirmDialog';
import { contextMenuPosition } from './ShellContextMenu';

describe('contextMenuPosition', () => {
  it.each([
    [[799, 599, 800, 600], { x: 652, y: 544 }],
    [[0, 0, 800, 600], { x: 8, y: 8 }],
    [[100, 120, 800, 600], { x: 100, y: 120 }],
    [[50, 50, 100, 40], { x: 8, y: 8 }],
  ])('%j -> %j', ([x, y, w, h], out) => expect(contextMenuPosition(x, y, w, h)).toEqual(out));
});

describe('avatarInitials', () => {
  it.each([
    ['', '?'],
    ['   ', '?'],
    ['ana', 'AN'],
    ['a', 'A'],
    ['Ana Maria Lima', 'AL'],
    ['  łucja  żak ', 'ŁŻ'],
  ])('%j -> %j', (name, out) => expect(avatarInitials(name)).toBe(out));
});

describe('confirm dialogs', () => {
  function Harness({ onApi }: { onApi: (api: ReturnType<typeof useConfirmDialog>) => void }) {
    onApi(useConfirmDialog());
    return null;
  }

  it('shows queued requests one at a time, in order, and Escape resolves false', async () => {
    let api!: ReturnType<typeof useConfirmDialog>;
    render(
      <ConfirmDialogProvider>
        <Harness onApi={(a) => (api = a)} />
      </ConfirmDialogProvider>,
    );
    let results: unknown[] = [];
    await act(async () => {
      results = [];
      void api.confirm('First?').then((v) => results.push(['first', v]));
      void api.confirm({ title: 'Second', message: 'Really?', confirmLabel: 'Do it', destructive: true }).then((v) => results.push(['second', v]));
      void api.alert('Third').then((v) => results.push(['third', v]));
    });
    expect(screen.getByRole('alertdialog').textContent).toContain('First?');
    expect(screen.getAllByRole('heading')).toHaveLength(1);

    await act(async () => {
      fireEvent.keyDown(document, { key: 'Escape' });
    });
    expect(screen.getByRole('alertdialog').textContent).toMatch(/Second.*Really\?.*Cancel.*Do it/);
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Do it' }));
    });
    expect(screen.getByRole('dialog').textContent).toContain('OK');
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(results).toEqual([
      ['first', false],
      ['second', true],
      ['third', undefined],
    ]);
  });
});
