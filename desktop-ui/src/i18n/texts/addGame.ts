import { addTexts } from '../textTable';

export const ADD_GAME = addTexts('addGame', {
  modal: {
    title: "Add game",
    manualTab: "Manual",
    steamTab: "Steam",
    epicTab: "Epic",
    added: "Game added to library!",
    addFailed: "Could not add game.",
  },
  manual: {
    titleLabel: "Game title *",
    titlePlaceholder: "e.g. The Witcher 3",
    pathLabel: "Executable path *",
    pathPlaceholder: "e.g. E:\\Riot Games\\Riot Client\\RiotClientServices.exe",
    argsLabel: "Launch arguments",
    optional: "(optional)",
    argsPlaceholder: "--launch-product=league_of_legends --launch-patchline=live",
    riotHint: "For Riot Client use RiotClientServices.exe as the path and product flags here.",
    coverLabel: "Cover URL",
    coverPlaceholder: "https://...",
    addGame: "Add game",
    adding: "Adding…",
  },
} as const);
