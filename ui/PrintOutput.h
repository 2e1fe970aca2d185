#pragma once

// Printing so that a PDF file is never left half written: a print to a file goes into a new file
// beside it, which takes its place only once it is a whole PDF.

#include <functional>
#include <string>

class QPrinter;

/// Paints pages onto the printer it is given; false when its painter could not begin or end.
using TPaintPages = std::function<bool(QPrinter&)>;

/// Runs `paint` on `printer`. A printer that writes a PDF file is pointed at a new file beside the
/// target for the run and back afterwards; the new file replaces the target only when the run
/// succeeded and the file is complete. Any other printer is printed to as it is. Raises Exception
/// with why nothing was printed ("cannot write FILE: reason"); then a file that was at the target
/// stays as it was.
void PrintWhole(QPrinter& printer, const TPaintPages& paint);

/// True when the file at `path` ends as a complete PDF does: "%%EOF" after a "startxref" offset
/// that points at the cross-reference table inside the file (a short file points past its end).
bool IsCompletePdf(const std::string& path);
