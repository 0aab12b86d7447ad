import { addTexts } from '../textTable';

export const DISCORD = addTexts('discord', {
  sessionCreate: {
    connect: "Connect Discord",
  },
} as const);
