// The service calls of the friends and sessions screens.
import { api, FRIENDS_TOTAL_HEADER, getTotalFromResponseHeaders, SESSIONS_TOTAL_HEADER } from '../api';
import type { Session } from '../sessions/sessionsModel';
import type { WeeklyActivity } from '../time/heatmapModel';
import { fetchFriendsAllPagesForPicker, normalizeFriendsPayload, type FriendsPayload } from './friendsModel';

export async function fetchFriendsPage(
  offset: number,
  limit: number,
  search?: string,
): Promise<{ payload: FriendsPayload; total: number }> {
  const params: Record<string, string | number> = { offset, limit };
  if (search) params.search = search;
  const res = await api.get<FriendsPayload>('/friends', { params });
  const payload = normalizeFriendsPayload(res.data);
  const total = getTotalFromResponseHeaders(res.headers, FRIENDS_TOTAL_HEADER) ?? payload.friends.length + offset;
  return { payload, total };
}

export function fetchFriendsForPicker(): Promise<FriendsPayload> {
  return fetchFriendsAllPagesForPicker(fetchFriendsPage);
}

export async function searchUsersByDisplayName(displayName: string): Promise<Array<{ id: string; displayName: string }>> {
  const res = await api.get<{ users?: Array<{ id: string; displayName: string }> }>('/users/search', {
    params: { displayName },
  });
  return res.data?.users ?? [];
}

export async function postFriendRequestByUserId(userId: string): Promise<void> {
  await api.post('/friends/request', { userId });
}

export async function postFriendEmailInvite(email: string, captchaToken?: string | null): Promise<{ kind?: string }> {
  const body: Record<string, string> = { email };
  if (captchaToken) body.captchaToken = captchaToken;
  const res = await api.post<{ kind?: string }>('/friends/email-invite', body);
  return res.data ?? {};
}

const seg = (id: string) => encodeURIComponent(id);

export const friendRequests = {
  accept: (id: string) => api.post(`/friends/${seg(id)}/accept`),
  reject: (id: string) => api.post(`/friends/${seg(id)}/reject`),
  cancel: (id: string) => api.delete(`/friends/${seg(id)}`),
};

export async function fetchSessionsPage(params: {
  offset: number;
  limit: number;
  search?: string;
}): Promise<{ items: Session[]; total: number }> {
  const query: Record<string, string | number> = { offset: params.offset, limit: params.limit };
  if (params.search) query.search = params.search;
  const res = await api.get<Session[]>('/sessions', { params: query });
  const items = Array.isArray(res.data) ? res.data : [];
  const total = getTotalFromResponseHeaders(res.headers, SESSIONS_TOTAL_HEADER) ?? items.length;
  return { items, total };
}

export const sessionCalls = {
  respond: (id: string, status: 'ACCEPTED' | 'DECLINED') => api.patch(`/sessions/${seg(id)}/participation`, { status }),
  leave: (id: string) => api.delete(`/sessions/${seg(id)}/participation`),
  joinOpen: (id: string) => api.post(`/sessions/${seg(id)}/join`),
  pin: (id: string, gameId: string) => api.patch(`/sessions/${seg(id)}`, { gameId }),
  vote: (id: string, gameId: string) => api.put(`/sessions/${seg(id)}/vote`, { gameId }),
  invite: (id: string, participantUserIds: string[]) => api.post(`/sessions/${seg(id)}/invite`, { participantUserIds }),
  edit: (id: string, body: { title: string | null; hostNotes: string | null }) => api.patch(`/sessions/${seg(id)}`, body),
  remove: (id: string) => api.delete(`/sessions/${seg(id)}`),
  removeSeries: (seriesId: string) => api.delete(`/sessions/series/${seg(seriesId)}`),
};

export async function fetchWeeklyActivity(userIds: string[]): Promise<WeeklyActivity> {
  const res = await api.get<WeeklyActivity>('/telemetry/weekly-activity', { params: { userIds: userIds.join(',') } });
  return res.data;
}
