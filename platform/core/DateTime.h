#pragma once

/// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

/// Today's local date, no time of day.
TDateTime Date();

/// Whole days of `value` (the date part).
/// (The day is the whole part truncated toward zero, as negative date-times keep a positive time.)
inline TDateTime DateOf(TDateTime value) {
    return static_cast<double>(static_cast<long long>(value));
}

/// Day numbers of the Firebird client (ISC_DATE counts from 17 November 1858).
constexpr int kIscDateOfDateTimeZero = 15018;

TDateTime EncodeDate(int year, int month, int day);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
