// The create-session page: who plays, which game (or a shortlist), when, then name and create.
import { useState } from 'react';

import { useDiscordConnection } from '../oauth/useDiscordConnection';
import { minDatetimeLocalInZone, resolveDisplayTimeZone } from '../time/zones';
import { CreateHeader } from './CreateHeader';
import { ChannelPicker, InviteModeChooser } from './DiscordInvite';
import { FinalizeStep, useOccurrencesField } from './FinalizeStep';
import type { CreateMode, InviteMode, SessionForm } from './form';
import { GameStep } from './GameStep';
import { ParticipantsStep } from './ParticipantsStep';
import { PlanningStep } from './PlanningStep';
import { useDiscordLists, useNewSessionActivity } from './queries';
import { gridScaleForZone } from './range';
import { useCreateActions } from './useCreateActions';
import { useCreateOpening } from './useCreateOpening';
import { useGroupGames } from './useGroupGames';
import { usePlanRange } from './usePlanRange';
import './sessionCreate.css';

export function SessionCreatePage({
  viewer,
  initialGameId = '',
  mode = 'classic',
}: {
  viewer: { id: string; activityTimezone?: string | null };
  initialGameId?: string;
  mode?: CreateMode;
}) {
  const classic = mode === 'classic';
  const zone = resolveDisplayTimeZone(viewer.activityTimezone ?? null);
  const scale = gridScaleForZone(zone);
  const [minLocal] = useState(() => minDatetimeLocalInZone(zone));

  const discord = useDiscordConnection();
  const linked = discord.status?.linked === true;
  const discordReady = discord.configured && linked;
  const opening = useCreateOpening(mode, initialGameId, minLocal, discord.refresh);
  const [form, setForm] = useState<SessionForm>(opening.form);
  const update = (patch: Partial<SessionForm>) => setForm((f) => ({ ...f, ...patch }));
  const occurrences = useOccurrencesField(form, setForm);

  const group = useGroupGames(mode, form, setForm);
  const activity = useNewSessionActivity(viewer.id, form.participantUserIds);
  const channelMode = classic && form.discordInviteMode === 'channel';
  const lists = useDiscordLists(discordReady && classic, form.discordGuildId);
  const plan = usePlanRange({
    activity: activity.data,
    participantIds: form.participantUserIds,
    zone,
    scale,
    minLocal,
    restoredStart: opening.restoredStart,
    setForm,
  });
  const actions = useCreateActions({
    mode,
    opening,
    form,
    setForm,
    takeForm: occurrences.take,
    zone,
    effectiveParticipants: group.effective,
    sharedGameIds: group.sharedGameIds,
    discordLinked: linked,
    refreshDiscord: discord.refresh,
  });

  const chooseInviteMode = (value: InviteMode) =>
    setForm((f) =>
      value === 'channel'
        ? { ...f, discordInviteMode: value, participantUserIds: [] }
        : { ...f, discordInviteMode: value, discordGuildId: '', discordChannelId: '' },
    );

  return (
    <main className="session-create" aria-labelledby="sc-title" data-mode={mode}>
      <CreateHeader mode={mode} />

      {classic && discordReady && <InviteModeChooser mode={form.discordInviteMode} onChange={chooseInviteMode} />}
      {classic && discordReady && channelMode && (
        <ChannelPicker
          saved={lists.saved}
          guilds={lists.guilds}
          channels={lists.channels}
          guildId={form.discordGuildId}
          channelId={form.discordChannelId}
          onChange={(discordGuildId, discordChannelId) => update({ discordGuildId, discordChannelId })}
        />
      )}

      {!channelMode && (
        <ParticipantsStep
          mode={mode}
          friends={group.friends}
          selected={form.participantUserIds}
          onToggle={group.toggleFriend}
          loading={group.friendsLoading}
        />
      )}

      <GameStep mode={mode} form={form} group={group} />

      {viewer.id !== '' && (
        <PlanningStep
          viewerId={viewer.id}
          zone={zone}
          scale={scale}
          activity={activity.data}
          loading={activity.isPending}
          failed={activity.isError && !activity.data}
          plan={plan}
          scheduledAt={form.scheduledAt}
          minLocal={minLocal}
          onScheduledAt={(scheduledAt) => update({ scheduledAt })}
        />
      )}

      <FinalizeStep
        mode={mode}
        form={form}
        onChange={update}
        occurrences={occurrences}
        group={group}
        actions={actions}
        showConnect={classic && discord.configured && !linked && channelMode}
      />
    </main>
  );
}
