#pragma once

#include <functional>

namespace folia {

class DBase;

// For tests only: makes a multi-step operation fail at a named step ("DeleteGroup:documents",
// "SetPassword:deleted", "backup:copied", "repair:copied", "repair:verified") when the hook
// returns true for it.
struct DBaseTesting {
    static void setFaultHook(DBase& db, std::function<bool(const char* step)> hook);
};

}  // namespace folia
