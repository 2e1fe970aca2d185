#pragma once

/// How an ordering compares one field's values.
enum class TSortKind {
    /// As the field holds them: texts byte by byte, padded with blanks; dates by day.
    Natural,
    /// Texts without regard to case and accents (TextFold).
    Text,
    /// The number a text holds (NumberInText); texts that hold none after every number, without
    /// regard to case and accents.
    Number,
};
