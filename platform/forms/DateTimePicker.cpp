#include "platform/forms/DateTimePicker.h"

#include "platform/forms/Application.h"
#include "platform/forms/DateFormat.h"

#include <QCalendarWidget>
#include <QEvent>
#include <algorithm>
#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
const QDate kFirstDay(100, 1, 1);
// One day below the range stands for "no date": Qt shows the special value text for it.
const QDate kNoDate = kFirstDay.addDays(-1);
} // namespace

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent), TControl(this) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat());
    setDateRange(kNoDate, QDate(9999, 12, 31));
    setSpecialValueText(QStringLiteral(" "));
    setDate(QDate::currentDate());
    if (QWidget* calendar = calendarWidget())
        calendar->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (OnChange)
            TApplication::GuardCall([this] { OnChange(this); });
    });
}

QDate TDateTimePicker::ToQDate(TDateTime value) {
    return kDayZero.addDays(static_cast<long long>(DateOf(value)));
}

TDateTime TDateTimePicker::FromQDate(const QDate& date) {
    return static_cast<double>(kDayZero.daysTo(date));
}

TDateTime TDateTimePicker::Date() const {
    if (Empty())
        return 0;
    const TDateTime day = FromQDate(date());
    // A date before day zero keeps its time of day as a positive fraction below the day.
    return day >= 0 ? day + m_timeOfDay : day - m_timeOfDay;
}

void TDateTimePicker::SetDate(TDateTime value) {
    setDate(std::max(ToQDate(value), kFirstDay));
}

void TDateTimePicker::Clear() {
    setDate(kNoDate);
}

bool TDateTimePicker::Empty() const {
    return date() == kNoDate;
}

bool TDateTimePicker::eventFilter(QObject* watched, QEvent* event) {
    // An empty picker's calendar would open on the marker day, centuries away; open it on today.
    if (event->type() == QEvent::Show && Empty())
        if (auto* calendar = qobject_cast<QCalendarWidget*>(watched))
            calendar->setCurrentPage(QDate::currentDate().year(), QDate::currentDate().month());
    return QDateEdit::eventFilter(watched, event);
}

void TDateTimePicker::SetDateTime(TDateTime value) {
    m_timeOfDay = std::fabs(value - DateOf(value));
    SetDate(value);
}

bool TDateTimePicker::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    return QDateEdit::event(event);
}
