/*
 * Keeps the one global pointer to the platform in use; it isn't owned here and starts null.
 */
#include "platform/platform.h"

#include <cassert>

namespace ostrel {

namespace {
Platform* g_platform = nullptr;
}

Platform& ThePlatform()
{
    assert(g_platform && "no platform installed");
    return *g_platform;
}

void SetPlatform(Platform* platform) { g_platform = platform; }

Platform* InstalledPlatform() { return g_platform; }

}  // namespace ostrel
