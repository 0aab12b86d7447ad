import { addTexts } from '../textTable';

export const LAUNCH = addTexts('launch', {
  blocked: {
    chooseLaunchPlatform: "Choose a launch platform in the game details.",
    noLaunchSource: "No launch option set. Open game details and add one.",
    seedNoInstall: "No install on this PC. Add a path in game details.",
    steamNotLinked: "This game cannot launch from Steam yet. Sync your library in Settings → Stores, or choose another launch option.",
    epicNotLinked: "This game cannot launch from Epic yet. Sync your library in Settings → Stores, or choose another launch option.",
    gogNotLinked: "This GOG game is not linked yet. Sync your library or pick another launch option.",
    xboxNotLinked: "This Xbox game is not linked yet. Sync your library or pick another launch option.",
    eaNotLinked: "This EA game is not linked yet. Sync your library or pick another launch option.",
    ubisoftNotLinked: "This Ubisoft game is not linked yet. Sync your library or pick another launch option.",
    missingLocalExe: "Add the path to the .exe file in game details.",
  },
  errors: {
    defaultFailed: "Could not launch the game.",
    noDefaultSource: "No default launch source. Set it in game details first.",
    localFileHint: "{message} Check the .exe path and working directory in game details.",
    genericHint: "{message} Check the default launch source in game details.",
    noLaunchSource: "No launch source configured.",
    catalogOnly: "This entry is catalog-only. There is no install to launch.",
    noExecutablePath: "No executable path configured.",
    requiresDesktop: "Launching local games requires the Quillmar desktop app (Quillmar shell).",
    alreadyLaunching: "This game is already launching.",
  },
} as const);
