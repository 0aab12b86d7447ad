// Fixed-width calendar texts: "07", and "2026-03-07" as date inputs and the service read them.
export const pad2 = (n: number): string => String(n).padStart(2, '0');

export const ymd = (year: number, month: number, day: number): string => `${String(year).padStart(4, '0')}-${pad2(month)}-${pad2(day)}`;
