#include "platform/forms/DateTimePicker.h"

#include "platform/forms/Application.h"
#include "platform/forms/DateFormat.h"

#include <cmath>

namespace {
const QDate kDayZero(1899, 12, 30);
} // namespace

TDateTimePicker::TDateTimePicker(QWidget* parent) : QDateEdit(parent), TControl(this) {
    setCalendarPopup(true);
    setDisplayFormat(ShortDateFormat());
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    setDate(QDate::currentDate());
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
    const TDateTime day = FromQDate(date());
    // A date before day zero keeps its time of day as a positive fraction below the day.
    return day >= 0 ? day + m_timeOfDay : day - m_timeOfDay;
}

void TDateTimePicker::SetDate(TDateTime value) {
    setDate(ToQDate(value));
}

void TDateTimePicker::SetDateTime(TDateTime value) {
    m_timeOfDay = std::fabs(value - DateOf(value));
    SetDate(value);
}
