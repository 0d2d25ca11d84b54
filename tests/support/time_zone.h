#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace pennaro::test {

// Runs `body` with the process time zone set to `zone`, then puts the previous one back.
template <class Body>
void inTimeZone(const char *zone, Body body) {
    const QByteArray previous = qgetenv("TZ");
    const bool hadPrevious = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    body();
    if (hadPrevious)
        qputenv("TZ", previous);
    else
        qunsetenv("TZ");
    tzset();
}

}  // namespace pennaro::test
