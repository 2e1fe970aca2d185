#pragma once

#include "platform/forms/FormTypes.h"

#include <string>

class TCheckBox;
class TControl;
class TDBGrid;
class TEdit;
class TFont;
class TForm;
class TPageControl;

/// Copies the geometry of forms and the state of single controls to and from the settings INI
/// file (FileName). Each control has a section named after it; nothing is kept open
/// between calls, so every value is read from or written to the disk at the moment of the call.
/// A write that cannot be done raises Exception "Unable to write to <file>".
class TFrmSettings {
public:
    /// Section of the form handled by the last RestoreForm or SaveForm.
    std::string Section;
    // Form geometry in screen pixels; -1 means not stored.
    int Left = -1;
    int Width = -1;
    int Top = -1;
    int Height = -1;
    TWindowState WindowState = TWindowState::wsNormal;
    /// Put in front of every component name to make its section name.
    std::string SectionPrefix;

    /// The executable's path with the extension ".INI"; for an installed program the same file name
    /// in the user's configuration folder.
    static std::string FileName();

    /// Position, size (kept by a borderless form) and window state: maximized or normal.
    void RestoreForm(TForm* form);
    /// The current outer rectangle (the maximized one for a maximized window) and whether it is
    /// maximized.
    void SaveForm(TForm* form);
    /// Top, Left, Width, Height and InitMax of `Section` into the fields, and back.
    void ReadFormSettings();
    void WriteFormSettings();

    void RestoreEdit(TEdit* edit);
    void SaveEdit(TEdit* edit);
    void RestoreCheckBox(TCheckBox* checkBox);
    void SaveCheckBox(TCheckBox* checkBox);
    /// The first-run default is the second page.
    void RestorePageControl(TPageControl* pageControl);
    void SavePageControl(TPageControl* pageControl);
    /// Height and width of a memo, plain or data-aware.
    void RestoreMemoSize(TControl* memo);
    void SaveMemoSize(TControl* memo);
    /// Column widths by position; a hidden column is stored as -1 and restoring -1 keeps its width.
    /// Saving takes the first `count` columns (all when negative).
    void RestoreGridColumns(TDBGrid* grid);
    void SaveGridColumns(TDBGrid* grid, int count = -1);
    /// One integer of the section `section` (after SectionPrefix), for state no control holds.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    /// The name of the column a grid's list is ordered by ("SortColumn") and its way ("SortOrder":
    /// "Ascending" or "Descending"); empty when none is stored.
    void RestoreGridSort(TDBGrid* grid, std::string& column, std::string& order);
    void SaveGridSort(TDBGrid* grid, const std::string& column, const std::string& order);
    /// Size and name of `font` in the section `name` (a memo shares its own section with its font).
    void RestoreFont(TFont& font, const std::string& name);
    void SaveFont(const TFont& font, const std::string& name);
};
