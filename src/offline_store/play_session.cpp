/*
 * Saves, replaces, removes and reads the active user's single play session, held in row 1 of
 * play_session. A save seals the text with the store key and records the monotonic time and boot
 * id beside it; a read opens the text and turns those two values into an age. Both sides take the
 * store lock before looking at the open database and keep it until they return.
 */
#include "offline_store/play_session.hpp"

#include "offline_store/sealed_payload.hpp"
#include "platform/boot_clock.hpp"

namespace quillmar::offline_store {

namespace {

// The boot of this run, or "" when the system does not say (a reading of such a save is then
// never taken for one of this boot).
std::string current_boot() {
    auto id = platform::boot_id();
    return id ? std::move(*id) : std::string();
}

}  // namespace

OrderedJson to_json(const StoredPlaySession& session) {
    OrderedJson j = OrderedJson::object();
    j["sessionJson"] = session.session_json;
    // The key is written either way: without an age it holds an empty OrderedJson instead of being
    // left out.
    j["sinceSavedMs"] = session.since_saved_ms ? OrderedJson(*session.since_saved_ms) : OrderedJson();
    return j;
}

Status set_play_session(OfflineDb& store, std::optional<std::string_view> session_json) {
    // The limit counts the plain bytes before sealing: 1048576 pass, 1048577 are refused.
    if (session_json && session_json->size() > kMaxPlaySessionBytes) {
        return err("Play session too large: " + std::to_string(session_json->size()) + " bytes, at most " +
                   std::to_string(kMaxPlaySessionBytes));
    }
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return err(kNoActiveUserText);
    sqlite::Connection& db = *store.db;

    // Removing succeeds as well when no row is stored.
    if (!session_json) return db.execute_batch("DELETE FROM play_session");
    const std::string sealed = QM_TRY(encrypt_payload(store.key, *session_json));
    // The fixed id 1 makes each save replace the row before it.
    sqlite::Statement save = QM_TRY(db.prepare(
        "INSERT OR REPLACE INTO play_session (id, session_json, saved_monotonic_ms, boot_id) VALUES (1, ?1, ?2, ?3)"));
    // Needs a name of its own: bind_text keeps only a pointer, so boot and sealed must live until
    // run() is done.
    const std::string boot = current_boot();
    QM_TRY(save.bind_text(1, sealed));
    QM_TRY(save.bind_i64(2, platform::monotonic_ms()));
    QM_TRY(save.bind_text(3, boot));
    return save.run();
}

Result<std::optional<StoredPlaySession>> get_play_session(OfflineDb& store) {
    auto guard = store.lock.lock();
    if (guard.poisoned()) return err(support::kPoisonedLockText);
    if (!store.db) return std::optional<StoredPlaySession>();

    sqlite::Statement st =
        QM_TRY(store.db->prepare("SELECT session_json, saved_monotonic_ms, boot_id FROM play_session WHERE id = 1"));
    if (!QM_TRY(st.step())) return std::optional<StoredPlaySession>();
    StoredPlaySession session;
    session.session_json = QM_TRY(decrypt_payload(store.key, QM_TRY(st.column_text(0))));
    const std::int64_t saved = QM_TRY(st.column_i64(1));
    const std::string saved_boot = QM_TRY(st.column_text(2));
    // Saved at 5000 and read at 12500 in the same boot gives 7500; a clock below the saved value
    // leaves the age unset.
    const std::int64_t now = platform::monotonic_ms();
    // The monotonic clock starts again with every boot: a reading of another one says nothing.
    if (!saved_boot.empty() && saved_boot == current_boot() && now >= saved) session.since_saved_ms = now - saved;
    return std::optional<StoredPlaySession>(std::move(session));
}

}  // namespace quillmar::offline_store
