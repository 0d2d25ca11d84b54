/*
 * Asks for a date, a time or both in modal dialogs and returns nothing when the user backs out.
 * pickDate and pickTime each build an EntryDialog around one input widget and pass it to runPicker
 * with a function that reads that widget. runPicker adds the buttons, sizes the frame, blocks in
 * exec and deletes the dialog. pickDateTime chains the two.
 */
#include "ui/add_trade/date_time_picker.h"

#include "ui/add_trade/entry_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace pennaro {
namespace {

// Call it once the body is filled, because the frame is measured here: width first, then the
// height that follows from it.
template <class Read>
auto runPicker(EntryDialog& frame, Read read) -> std::optional<decltype(read())>
{
    QPushButton* cancel = frame.addButton(QStringLiteral("取消"), "text", QStringLiteral("pickerCancel"));
    QPushButton* ok = frame.addButton(QStringLiteral("確定"), "filled", QStringLiteral("pickerOk"));
    ok->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, frame.dialog, &QDialog::accept);
    frame.widenToContent();
    frame.fit();
    // exec runs a nested event loop in which the parent may be destroyed and take the dialog with
    // it. The guard then turns null, and neither read nor delete may touch the widgets.
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    if (!guard)
        return std::nullopt;
    // Read before the delete, since read reaches into a child widget of the dialog; a cancelled
    // value is read too and then dropped.
    const auto value = read();
    delete guard.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<QDate> pickDate(QWidget* parent, const QDate& initial)
{
    EntryDialog frame(parent, QStringLiteral("選擇日期"), QStringLiteral("datePickerDialog"), 420);
    auto* calendar = new QCalendarWidget(frame.dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // Month and weekday names in Chinese whatever the system's locale; weeks start on Sunday and the
    // weekdays read "日", "一", … as on the home screen's calendar.
    calendar->setLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    // Has to follow setLocale, because a locale change resets the first weekday to the locale's
    // own.
    calendar->setFirstDayOfWeek(Qt::Sunday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(QDate(2000, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(initial);
    calendar->setGridVisible(false);
    calendar->setMinimumHeight(260);
    frame.body->addWidget(calendar);
    // Double-clicking a day or pressing Enter on it confirms without the OK button.
    QObject::connect(calendar, &QCalendarWidget::activated, frame.dialog, &QDialog::accept);
    return runPicker(frame, [calendar] { return calendar->selectedDate(); });
}

std::optional<QTime> pickTime(QWidget* parent, const QTime& initial)
{
    EntryDialog frame(parent, QStringLiteral("選擇時間"), QStringLiteral("timePickerDialog"), 300);
    auto* edit = new QTimeEdit(QTime(initial.hour(), initial.minute()), frame.dialog);
    edit->setObjectName(QStringLiteral("timePickerEdit"));
    edit->setDisplayFormat(QStringLiteral("HH:mm"));
    edit->setAlignment(Qt::AlignCenter);
    edit->setMinimumHeight(56);
    QFont big = edit->font();
    big.setPixelSize(28);
    edit->setFont(big);
    frame.body->addWidget(edit);
    edit->setFocus();
    return runPicker(frame, [edit] { return edit->time(); });
}

std::optional<QDateTime> pickDateTime(QWidget* parent, const QDateTime& start)
{
    const std::optional<QDate> date = pickDate(parent, start.date());
    if (!date)
        return std::nullopt;
    // With a start of 09:31:45, cancelling the time step gives 09:31:00 on the picked date.
    const QTime time = pickTime(parent, start.time()).value_or(start.time());
    return QDateTime(*date, QTime(time.hour(), time.minute(), 0));
}

} // namespace pennaro
