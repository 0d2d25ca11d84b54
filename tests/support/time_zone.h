#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

#include <cstdio>
#include <ctime>

namespace pennaro::test {

#ifdef Q_OS_WIN

// Windows programs take local time from Windows' own zone, which a program cannot change for itself
// (the C runtime reads TZ only in its own, DST-less format). A body for a zone runs when the machine's
// zone keeps that zone's offsets over the years the tests use; for other zones it is left out, and
// scripts/windows-test runs the program again with the machine in those zones.
inline bool machineZoneIs(const char* zone)
{
    const QTimeZone wanted(zone);
    const QTimeZone machine = QTimeZone::systemTimeZone();
    if (!wanted.isValid() || !machine.isValid())
        return false;
    const QDateTime from(QDate(2018, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime to(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (QDateTime t = from; t < to; t = t.addDays(5))
        if (wanted.offsetFromUtc(t) != machine.offsetFromUtc(t))
            return false;
    for (const QTimeZone::OffsetData& change : wanted.transitions(from, to)) {
        for (const qint64 step : {-1, 0}) {
            const QDateTime t = change.atUtc.addSecs(step);
            if (wanted.offsetFromUtc(t) != machine.offsetFromUtc(t))
                return false;
        }
    }
    return true;
}

template <class Body>
void inTimeZone(const char* zone, Body body)
{
    if (!machineZoneIs(zone)) {
        std::printf("[ left out ] the machine's zone is %s, not %s\n",
                    QTimeZone::systemTimeZoneId().constData(),
                    zone);
        return;
    }
    body();
}

#else

// Runs `body` with the process time zone set to `zone`, then puts the previous one back.
template <class Body>
void inTimeZone(const char* zone, Body body)
{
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

#endif

} // namespace pennaro::test
