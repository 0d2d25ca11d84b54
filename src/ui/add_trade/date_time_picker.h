#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <optional>

class QWidget;

namespace pennaro {

// The date picker: a month calendar limited to 1 January 2000 to 1 January 2100. Nothing when cancelled.
std::optional<QDate> pickDate(QWidget* parent, const QDate& initial);
// The time picker, to the minute. Nothing when cancelled.
std::optional<QTime> pickTime(QWidget* parent, const QTime& initial);
// The date, then the time, starting at start. A cancelled date changes nothing (nothing is returned);
// a cancelled time keeps start's hour and minute. Seconds are always 0.
std::optional<QDateTime> pickDateTime(QWidget* parent, const QDateTime& start);

} // namespace pennaro
