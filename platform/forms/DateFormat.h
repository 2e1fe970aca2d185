#pragma once

#include <QString>

/// The locale's short date format with the year widened to four digits (a two-digit year would
/// be read back in the wrong century).
QString ShortDateFormat();
