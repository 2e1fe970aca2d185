#pragma once

#include "store/WineHistory.h"

#include <QDialog>
#include <string>
#include <vector>

class QDialogButtonBox;
class TComboBox;
class TDateTimePicker;
class TEdit;
class TMemo;

/// One tasting of a wine, added or changed from the editor's History page: its date, rating and
/// sheet, the taster's own note, the occasion and who tasted.
class TTastingDlg : public QDialog {
    Q_OBJECT
public:
    /// Shows `tasting` (a new one: dated today); `qualities` are offered for the quality.
    TTastingDlg(QWidget* parent, const TTasting& tasting, const std::vector<std::string>& qualities = {});

    /// The tasting as the controls say, with the key, wine, movement and origin it came with.
    TTasting Tasting() const;

    TDateTimePicker* TastedPicker;
    TComboBox* RatingComboBox;
    TEdit* AppearanceEdit;
    TEdit* NoseEdit;
    TEdit* PalateEdit;
    TEdit* FoodEdit;
    TEdit* ConclusionEdit;
    TComboBox* QualityComboBox;
    TMemo* NotesMemo;
    TEdit* OccasionEdit;
    TEdit* TasterEdit;
    QDialogButtonBox* Buttons;

private:
    TTasting m_tasting;
};
