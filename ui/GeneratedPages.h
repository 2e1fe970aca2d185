#pragma once

// The controls made from the field table: the Settings page's column groups and the editor's further
// pages. They are laid out from the fields they are handed and the font's measures, so that more
// fields wrap into further columns and scroll where the room ends, and never cover a designed control.

#include <QRect>
#include <utility>
#include <vector>

class QScrollArea;
class QWidget;
class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TPanel;
struct TWineField;

/// The Settings page's groups of the grid's further columns and of the own fields' names.
struct TColumnGroups {
    /// The grid's further columns of WINES, right of the designed Display Columns.
    TGroupBox* MoreColumns = nullptr;
    /// The user's names of the own fields, right of More Columns.
    TGroupBox* OwnLabels = nullptr;
    /// The cellar's columns, under the designed groups.
    TGroupBox* CellarColumns = nullptr;
    /// What holds the groups: each scrolls where its part of the page is full.
    QScrollArea* UpperArea = nullptr;
    QScrollArea* LowerArea = nullptr;
    /// One box per column field, in the order given.
    std::vector<std::pair<const TWineField*, TCheckBox*>> Boxes;
    /// One edit per own field, in the order given.
    std::vector<std::pair<const TWineField*, TEdit*>> LabelEdits;
};

/// Makes the column groups on `page` for the grid fields `columns` (the cellar's go to their own
/// group) and the own fields `ownFields`. `upper` is the least room right of the designed groups,
/// level with Display Columns, `lower` the least room under them; both reach to the page's edges as
/// it grows. The cellar's group joins the upper row when the page has no room for it below.
TColumnGroups BuildColumnGroups(QWidget* page, const std::vector<const TWineField*>& columns,
                                const std::vector<const TWineField*>& ownFields, const QRect& upper,
                                const QRect& lower);

/// One field's label and control on a generated editor page.
struct TPageField {
    const TWineField* Field;
    TLabel* Label;
    QWidget* Control;
};

/// A generated editor page: its fields' labels and controls, on a scrolling content widget.
struct TFieldPage {
    QScrollArea* Scroll = nullptr;
    QWidget* Content = nullptr;
    std::vector<TPageField> Fields;
    /// Beside the tasting date, when the page has it.
    TButton* ClearTasteDateBtn = nullptr;
    /// Beside the bottles, when the page has them.
    TButton* AddBottlesBtn = nullptr;
    /// The wrapping line under the fields, when asked for.
    TLabel* Note = nullptr;
};

/// Lays `fields` on `page`: labels beside their controls, or above them (`labelsAbove`, for names
/// the user chooses), in as many columns as the page's height asks for and its width allows, again
/// whenever the page changes size; a memo takes the height left under them. The page scrolls when
/// that still is not room enough. `noteName` adds a wrapping line of that name under the fields.
TFieldPage BuildFieldPage(TPanel* page, const std::vector<const TWineField*>& fields, bool labelsAbove,
                          const char* noteName = nullptr);
