#pragma once
// ProcessSnapshotCache: managed state of game integration: one lock around a snapshot of the
// processes, the time of its last full refresh and the set of normalised executable paths seen.
#include "support/poison_mutex.hpp"

namespace quillmar::process_snapshot {

struct ProcessSnapshotCache {
    support::PoisonMutex lock;
};

}  // namespace quillmar::process_snapshot
