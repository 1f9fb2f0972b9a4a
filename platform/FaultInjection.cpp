#include "platform/FaultInjection.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace platform {

namespace {

std::mutex gFaultMutex;  // guards gFaultHook
FaultHook gFaultHook;
std::atomic<bool> gHooked{false};  // whether gFaultHook is set: most calls need not look

}  // namespace

void SetFaultHookForTesting(const FaultHook& hook)
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gFaultHook = hook;
    gHooked.store(static_cast<bool>(hook));
}

int InjectedFault(const std::string& operation, const std::string& path)
{
    FaultHook hook;
    if (gHooked.load()) {
        std::lock_guard<std::mutex> lock(gFaultMutex);
        hook = gFaultHook;
    }
    if (hook)
        return hook(operation, path);
#ifdef TOLK_TEST_HOOKS
    const char* listed = std::getenv("TOLK_FAULTS");
    if (listed == nullptr)
        return 0;
    std::istringstream names(listed);
    std::string name;
    while (std::getline(names, name, ',')) {
        if (name == operation)
            return EIO;
    }
#else
    (void)path;
#endif
    return 0;
}

long InjectedClockBehind()
{
#ifdef TOLK_TEST_HOOKS
    const char* behind = std::getenv("TOLK_CLOCK_BEHIND");
    return behind != nullptr ? std::strtol(behind, nullptr, 10) : 0;
#else
    return 0;
#endif
}

}  // namespace platform
