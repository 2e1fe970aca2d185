#pragma once

#include "store/WineHistory.h"

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QDialogButtonBox;
struct TWineField;

/// One tasting of a wine, added or changed from the editor's History page: its date, rating and
/// sheet, the taster's own note, the occasion and who tasted, one control for each column of
/// TASTINGS the user writes, named after the column and its kind ("NoseEdit").
class TTastingDlg : public QDialog {
    Q_OBJECT
public:
    /// Shows `tasting` (a new one: dated today); `heldValues` offers the values the journal holds
    /// in the WINES column that shows a field (the quality).
    TTastingDlg(QWidget* parent, const TTasting& tasting,
                const std::function<std::vector<std::string>(const TWineField&)>& heldValues = {});

    /// The tasting as the controls say, with the key, wine, movement and origin it came with.
    TTasting Tasting() const;
    /// The control of the column `name` of TASTINGS; nullptr for one the dialog does not show.
    QWidget* Control(std::string_view name) const;

    QDialogButtonBox* Buttons;

private:
    TTasting m_tasting;
    std::vector<std::pair<const TWineField*, QWidget*>> m_controls;
};

/// Whether the user writes the column `field` of TASTINGS (not its wine, movement, origin, order or
/// who wrote it).
bool UserWritesTastingField(const TWineField& field);
