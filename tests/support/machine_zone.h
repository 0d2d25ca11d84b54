#pragma once

#include <QtGlobal>

#include <ctime>

namespace pennaro::test {

// Test mains call this first. Under Wine the host's TZ reaches Windows programs, and the Windows C
// runtime would read it (in its own format, where "Asia/Taipei" means UTC with US daylight saving)
// instead of Windows' own zone, which is what a Windows user's programs follow. Elsewhere TZ stays.
inline void useTheMachineZone()
{
#ifdef Q_OS_WIN
    qunsetenv("TZ");
    _tzset();
#endif
}

} // namespace pennaro::test
