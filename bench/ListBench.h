#pragma once

class TResultTable;
class TWineDataModule;

/// The list's own views of a loaded journal, each against its floor: ordering by a column, the
/// find box's first and fifth keystroke, and the wine filter. `runs` timed runs after a warm-up.
void MeasureListViews(TWineDataModule& dm, int wines, int runs, TResultTable& results);
