import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { Field, TextField } from './Field';

afterEach(cleanup);

describe('labelled fields', () => {
  it.each([
    ['the label holds the control', undefined],
    ['the label names the control by id', 'f1'],
  ])('%s: the label text names it', (_name, id) => {
    render(
      <Field label="Notes" htmlFor={id}>
        <textarea id={id} />
      </Field>,
    );
    expect(screen.getByLabelText('Notes').tagName).toBe('TEXTAREA');
  });

  it('a field by id without label text has no label', () => {
    const { container } = render(<TextField id="f1" aria-label="Password" value="" onChange={() => {}} />);
    expect(container.querySelector('label')).toBeNull();
    expect(screen.getByLabelText('Password').id).toBe('f1');
  });

  it('hands the typed text on, and describes the input by its hint', () => {
    const onChange = vi.fn();
    render(<TextField id="zone" label="Time zone" hint="As the schedule shows it" error="" value="" onChange={onChange} />);
    const input = screen.getByLabelText('Time zone');
    fireEvent.change(input, { target: { value: 'Europe/Warsaw' } });
    expect(onChange).toHaveBeenCalledWith('Europe/Warsaw');
    expect(document.getElementById(input.getAttribute('aria-describedby') ?? '')?.textContent).toBe('As the schedule shows it');
    expect(input.hasAttribute('aria-invalid')).toBe(false);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('an error marks the input invalid and is announced', () => {
    render(<TextField id="mail" label="Email" error="Enter an email address." value="" onChange={() => {}} />);
    expect(screen.getByLabelText('Email').getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('alert').textContent).toBe('Enter an email address.');
  });

  it('the toggle shows the password typed and hides it again', () => {
    render(<TextField id="pw" label="Password" toggle value="secret" onChange={() => {}} />);
    const input = screen.getByLabelText('Password');
    expect(input.getAttribute('type')).toBe('password');
    fireEvent.click(screen.getByRole('button', { name: 'Show password' }));
    expect(input.getAttribute('type')).toBe('text');
    fireEvent.click(screen.getByRole('button', { name: 'Hide password' }));
    expect(input.getAttribute('type')).toBe('password');
  });
});
