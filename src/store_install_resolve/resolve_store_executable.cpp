/*
 * Runs the resolver that belongs to the request's store and reports slow runs. std::visit picks
 * the RunResolver overload from the payload's alternative, and the result is returned unchanged
 * whether or not a record is logged. The overload without a host opens the active one and passes
 * it on.
 */
#include "store_install_resolve/resolve_store_executable.hpp"

#include "diagnostics/log_writer.hpp"
#include "platform/clock.hpp"
#include "store_install_resolve/store_resolvers.hpp"

namespace quillmar::store_install_resolve {

namespace {

// Has one overload per alternative of the payload; std::visit does not compile when an alternative
// has none, so a new store needs one here.
struct RunResolver {
    const platform::WindowsHost& host;
    std::optional<std::string> operator()(const EpicRequest& r) const { return resolve_epic_executable(r.epic_catalog_id, host); }
    std::optional<std::string> operator()(const GogRequest& r) const { return resolve_gog_executable(r.gog_product_id, host); }
    std::optional<std::string> operator()(const EaRequest& r) const { return resolve_ea_executable(r.ea_product_id, host); }
    std::optional<std::string> operator()(const UbisoftRequest& r) const {
        return resolve_ubisoft_executable(r.ubisoft_space_id, host);
    }
};

}  // namespace

std::optional<std::string> resolve_store_executable(const ResolveStoreExePayload& payload,
                                                    const platform::WindowsHost& host) {
    // The clock starts with the host already open, so the time spent opening it in the other
    // overload is not counted.
    const platform::SteadyTime start = platform::steady_now();
    std::optional<std::string> found = std::visit(RunResolver{host}, payload);
    const std::uint64_t ms = platform::elapsed_whole_ms(start, platform::steady_now());
    // 2999 ms logs nothing, 3000 ms does, also when nothing was found. The outcome of the write is
    // dropped, so a failed log record does not affect the answer.
    if (ms >= kStoreResolveSlowMs) {
        Json context = Json::object();
        context["kind"] = std::string(store_kind_name(payload));
        context["durationMs"] = ms;
        context["found"] = found.has_value();
        (void)diagnostics::write_log_record("WARN", "shell.resolve", "store_resolve_slow", "QM-SHELL-IPC-001",
                                            std::move(context));
    }
    return found;
}

std::optional<std::string> resolve_store_executable(const ResolveStoreExePayload& payload) {
    return resolve_store_executable(payload, platform::open_windows_host(platform::active_wine_prefix()));
}

}  // namespace quillmar::store_install_resolve
