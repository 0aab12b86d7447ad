// Changes to the user's library at the service: a launch source's executable path and local
// launch options, the default source of a game, and removing a source or a whole game.
import { api } from '../api';

const seg = encodeURIComponent;

export function saveExecutablePath(sourceId: string, executablePath: string): Promise<unknown> {
  return api.patch(`/library/launch-sources/${seg(sourceId)}/executable-path`, { executablePath });
}

export function saveLocalLaunchOptions(sourceId: string, options: { launchArgs: string; workingDir: string }): Promise<unknown> {
  return api.patch(`/library/launch-sources/${seg(sourceId)}/local-launch`, options);
}

export function setDefaultLaunchSource(userGameId: string, launchSourceId: string): Promise<unknown> {
  return api.patch(`/library/user-games/${seg(userGameId)}/default-launch`, { launchSourceId });
}

export function removeLaunchSource(sourceId: string): Promise<unknown> {
  return api.delete(`/library/launch-sources/${seg(sourceId)}`);
}

export function removeLibraryEntry(userGameId: string): Promise<unknown> {
  return api.delete(`/library/user-games/${seg(userGameId)}`);
}
