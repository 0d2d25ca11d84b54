/*
 * Lets the user choose a span of days in a modal dialog and turns a span into its label.
 * pickDaySpan builds the dialog, blocks in exec() until it closes, and returns the two dates only
 * if they were applied in the right order. The order check sits in the handler of the apply
 * button, so an accepted dialog cannot hold a start after its end. The label and the date fields
 * share one format and therefore read alike.
 */
#include "ui/analytics/range_dialog.h"

#include "ui/theme/theme.h"
#include "ui/widgets/themed_dialog.h"

#include <QDateEdit>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>

namespace pennaro {
namespace {

// Used both by QDateEdit as a display format and by QDate::toString, so it may hold only what both
// understand.
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

QDateEdit* dateField(const QDate& date, const QString& objectName, QWidget* parent)
{
    auto* edit = new QDateEdit(date, parent);
    edit->setObjectName(objectName);
    edit->setDisplayFormat(kDateFormat);
    edit->setCalendarPopup(true);
    // QDateEdit moves a date outside this range to the nearest limit, so an initial date of
    // 1999/05/03 would show as 2000/01/01.
    edit->setDateRange(QDate(2000, 1, 1), QDate(2100, 12, 31));
    edit->setMinimumHeight(40);
    return edit;
}

} // namespace

QString daySpanLabel(const DaySpan& span)
{
    const QString from = span.from.toString(kDateFormat);
    return span.from == span.to ? from : from + QStringLiteral(" – ") + span.to.toString(kDateFormat);
}

std::optional<DaySpan> pickDaySpan(QWidget* parent, const DaySpan& initial)
{
    const DialogFrame frame = makeDialog(parent, QStringLiteral("自訂區間"), 360);
    frame.dialog->setObjectName(QStringLiteral("DaySpanDialog"));
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->setVerticalSpacing(6);
    auto* fromLabel = new QLabel(QStringLiteral("從"), frame.dialog);
    fromLabel->setProperty("variant", QStringLiteral("fieldLabel"));
    auto* toLabel = new QLabel(QStringLiteral("到"), frame.dialog);
    toLabel->setProperty("variant", QStringLiteral("fieldLabel"));
    QDateEdit* from = dateField(initial.from, QStringLiteral("spanFrom"), frame.dialog);
    QDateEdit* to = dateField(initial.to, QStringLiteral("spanTo"), frame.dialog);
    fromLabel->setBuddy(from);
    toLabel->setBuddy(to);
    // One above the other: side by side they would not fit a narrow dialog in a wide font.
    fields->addWidget(fromLabel, 0, 0);
    fields->addWidget(from, 1, 0);
    fields->addWidget(toLabel, 2, 0);
    fields->addWidget(to, 3, 0);
    // The row of the second label is 6 px taller than the label needs, which sets the two label
    // and field groups apart.
    fields->setRowMinimumHeight(2, fromLabel->sizeHint().height() + 6);
    frame.body->addLayout(fields);
    // One line kept for what is wrong, so that the buttons stay where they are when it shows.
    QLabel* problem = makeLabel(QString(), Colors::loss, 12, false, frame.dialog);
    problem->setObjectName(QStringLiteral("spanProblem"));
    // The height fits a single line of this font, so a longer message would be cut off.
    problem->setFixedHeight(problem->fontMetrics().height() + 2);
    frame.body->addWidget(problem);

    QPushButton* cancel = addDialogButton(frame, QStringLiteral("取消"), "text");
    QPushButton* apply = addDialogButton(frame, QStringLiteral("套用"), "filled");
    // A date field may need more than the usual dialog width in a wide font.
    frame.dialog->ensurePolished();
    // Measured only now that the fields and buttons are all in place and styled; a widget added
    // after this point would not be counted. The limit is only ever raised, so a dialog that
    // already fits keeps its usual width.
    const int wanted = frame.dialog->layout()->minimumSize().width();
    if (wanted > frame.dialog->maximumWidth())
        frame.dialog->setMaximumWidth(wanted);
    apply->setObjectName(QStringLiteral("spanApply"));
    apply->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, frame.dialog, &QDialog::reject);
    QObject::connect(apply, &QPushButton::clicked, frame.dialog, [dialog = frame.dialog, from, to, problem] {
        // Only a start after the end is refused; equal dates pass and give a span of one day.
        // Returning without accept() keeps exec() running, with the focus back on the start date.
        if (from->date() > to->date()) {
            problem->setText(QStringLiteral("開始日期不能晚於結束日期"));
            from->setFocus();
            return;
        }
        dialog->accept();
    });
    // Changing either date may cure the problem, so both clear the message; the order is checked
    // again at the next click on apply.
    const auto clearProblem = [problem] { problem->clear(); };
    QObject::connect(from, &QDateEdit::dateChanged, problem, clearProblem);
    QObject::connect(to, &QDateEdit::dateChanged, problem, clearProblem);
    from->setFocus();

    // exec() runs its own event loop, in which the parent can be destroyed and take the dialog
    // with it. The guard then turns null.
    const QPointer<QDialog> guard(frame.dialog);
    const int result = frame.dialog->exec();
    // The dates are read before the delete because the fields are children of the dialog. If the
    // dialog is already gone, `initial` merely fills the variable: exec() reports a rejection then
    // and nothing is returned. Deleting the null pointer does nothing.
    const DaySpan chosen = guard ? DaySpan{from->date(), to->date()} : initial;
    delete guard.data();
    if (result != QDialog::Accepted)
        return std::nullopt;
    return chosen;
}

} // namespace pennaro
