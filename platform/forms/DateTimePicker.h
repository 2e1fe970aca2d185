#pragma once

#include "platform/core/DateTime.h"
#include "platform/forms/AccessibleName.h"
#include "platform/forms/Control.h"

#include <QDateEdit>

/// A date picker: date only, calendar pop-up, the locale's short date format (four-digit year).
/// It keeps a time of day of its own, which Date() carries and SetDate() leaves alone. It can also
/// show no date at all, until the user picks one.
///
/// Keys as in the Windows picker: Tab and Shift+Tab leave the control, Left and Right go to the
/// previous and next part, Up and Down and typing change the part. A year outside kFirstYear to
/// kLastYear is refused as an impossible day is; a date set by the program may hold any year.
class TDateTimePicker : public QDateEdit, public TControl {
    Q_OBJECT
public:
    explicit TDateTimePicker(QWidget* parent);

    /// The day shown plus the picker's own time of day; 0 (the empty date-time) when empty.
    TDateTime Date() const;
    /// Shows the day of `value` (its whole part); the time of day stays.
    void SetDate(TDateTime value);
    /// Sets the day and the time of day.
    void SetDateTime(TDateTime value);
    TDateTime DateTime() const { return Date(); }
    /// Shows no date; picking or setting one ends that.
    void Clear();
    bool Empty() const;

    static constexpr int kFirstYear = 1900, kLastYear = 2100;

    static QDate ToQDate(TDateTime value);
    static TDateTime FromQDate(const QDate& date);

    TNotifyEvent OnChange;

    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool YearRefused(const QDate& date) const;

    TAccessibleName m_accessibleName;
    double m_timeOfDay = 0; // fraction of a day
};
