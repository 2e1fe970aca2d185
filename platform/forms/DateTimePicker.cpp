#include "platform/forms/DateTimePicker.h"

#include "platform/forms/Application.h"
#include "platform/forms/DateFormat.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QKeyEvent>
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

bool TDateTimePicker::YearRefused(const QDate& date) const {
    // The year shown may be out of range when the program set it (an empty date reads as 1899);
    // only a change to such a year is refused.
    return date.isValid() && date.year() != this->date().year() &&
           (date.year() < kFirstYear || date.year() > kLastYear);
}

QValidator::State TDateTimePicker::validate(QString& input, int& pos) const {
    const QValidator::State state = QDateEdit::validate(input, pos);
    if (state == QValidator::Acceptable && YearRefused(dateTimeFromText(input).date()))
        return QValidator::Invalid;
    return state;
}

void TDateTimePicker::stepBy(int steps) {
    const QDate before = date();
    QDateEdit::stepBy(steps);
    const int year = date().year();
    if (year != before.year() && (year < kFirstYear || year > kLastYear)) {
        const int section = currentSectionIndex();
        setDate(before);
        setCurrentSectionIndex(section);
        setSelectedSection(currentSection());
    }
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event) {
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !Empty()) {
        const int section = currentSectionIndex() + (event->key() == Qt::Key_Right ? 1 : -1);
        if (section >= 0 && section < sectionCount()) {
            setCurrentSectionIndex(section);
            setSelectedSection(currentSection());
        }
        event->accept();
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool TDateTimePicker::event(QEvent* event) {
    m_accessibleName.Update(this, event, Hint());
    // Tab leaves the control; the date edit would move to its next part instead.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            QWidget::focusNextPrevChild(forward);
            return true;
        }
    }
    return QDateEdit::event(event);
}
