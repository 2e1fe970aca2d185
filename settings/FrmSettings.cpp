#include "settings/FrmSettings.h"

#include "platform/core/ProgramPlaces.h"
#include "platform/core/SysUtils.h"
#include "platform/forms/CheckBox.h"
#include "platform/forms/DBGrid.h"
#include "platform/forms/Edit.h"
#include "platform/forms/Font.h"
#include "platform/forms/Form.h"
#include "platform/forms/PageControl.h"
#include "platform/ini/IniFile.h"

#include <QSize>
#include <algorithm>

// Every operation opens its own TIniFile and lets it go on return, thrown errors included, so no
// two operations share a file object and each one sees the file as it is on disk.

std::string TFrmSettings::FileName() {
    return ProgramFilePath(TUserPlace::upConfig, ExecutableBaseName() + ".INI");
}

void TFrmSettings::RestoreForm(TForm* form) {
    Section = SectionPrefix + form->Name();
    ReadFormSettings();
    const QSize designSize(form->Width(), form->Height());
    if (Top != -1)
        form->SetTop(Top);
    if (Left != -1)
        form->SetLeft(Left);
    // Only a form without any border keeps its size; fixed and dialog frames take the stored one.
    if (form->BorderStyle() != TFormBorderStyle::bsNone) {
        if (Height != -1)
            form->SetHeight(Height);
        if (Width != -1)
            form->SetWidth(Width);
    }
    // Stored bounds from another screen layout, or damaged ones, must not lose the window, neither
    // now nor in the file it writes back.
    form->FitOntoScreen(designSize);
    form->SetWindowState(WindowState);
}

void TFrmSettings::SaveForm(TForm* form) {
    Section = SectionPrefix + form->Name();
    // For a maximized window these are the maximized bounds, which is what gets stored.
    Top = form->Top();
    Left = form->Left();
    Height = form->Height();
    Width = form->Width();
    WindowState = form->WindowState();
    WriteFormSettings();
}

void TFrmSettings::ReadFormSettings() {
    TIniFile ini(FileName());
    Top = ini.ReadInteger(Section, "Top", -1);
    Left = ini.ReadInteger(Section, "Left", -1);
    Width = ini.ReadInteger(Section, "Width", -1);
    Height = ini.ReadInteger(Section, "Height", -1);
    // Minimized is never restored: a window must not come back out of sight.
    WindowState =
        ini.ReadBool(Section, "InitMax", false) ? TWindowState::wsMaximized : TWindowState::wsNormal;
}

void TFrmSettings::WriteFormSettings() {
    TIniFile ini(FileName());
    ini.WriteInteger(Section, "Top", Top);
    ini.WriteInteger(Section, "Left", Left);
    ini.WriteInteger(Section, "Width", Width);
    ini.WriteInteger(Section, "Height", Height);
    ini.WriteBool(Section, "InitMax", WindowState == TWindowState::wsMaximized);
}

void TFrmSettings::RestoreEdit(TEdit* edit) {
    TIniFile ini(FileName());
    edit->SetText(ini.ReadString(SectionPrefix + edit->Name, "Text", ""));
}

void TFrmSettings::SaveEdit(TEdit* edit) {
    TIniFile ini(FileName());
    ini.WriteString(SectionPrefix + edit->Name, "Text", edit->Text());
}

void TFrmSettings::RestoreGridSort(TDBGrid* grid, std::string& column, std::string& order) {
    TIniFile ini(FileName());
    column = ini.ReadString(SectionPrefix + grid->Name, "SortColumn", "");
    order = ini.ReadString(SectionPrefix + grid->Name, "SortOrder", "");
}

void TFrmSettings::SaveGridSort(TDBGrid* grid, const std::string& column, const std::string& order) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + grid->Name;
    // The order by name needs no keys; keys stored earlier are emptied.
    if (column.empty() && ini.ReadString(section, "SortColumn", "").empty())
        return;
    ini.WriteString(section, "SortColumn", column);
    ini.WriteString(section, "SortOrder", order);
}

void TFrmSettings::RestoreCheckBox(TCheckBox* checkBox) {
    TIniFile ini(FileName());
    checkBox->SetChecked(ini.ReadBool(SectionPrefix + checkBox->Name, "Checked", false));
}

void TFrmSettings::SaveCheckBox(TCheckBox* checkBox) {
    TIniFile ini(FileName());
    ini.WriteBool(SectionPrefix + checkBox->Name, "Checked", checkBox->Checked());
}

void TFrmSettings::RestorePageControl(TPageControl* pageControl) {
    TIniFile ini(FileName());
    pageControl->SetActivePageIndex(ini.ReadInteger(SectionPrefix + pageControl->Name, "ActivePageIndex", 1));
}

void TFrmSettings::SavePageControl(TPageControl* pageControl) {
    TIniFile ini(FileName());
    ini.WriteInteger(SectionPrefix + pageControl->Name, "ActivePageIndex", pageControl->ActivePageIndex());
}

void TFrmSettings::RestoreMemoSize(TControl* memo) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + memo->Name;
    memo->SetHeight(ini.ReadInteger(section, "Height", memo->Height()));
    // The default width is taken after the height is set, in case the height moved it.
    memo->SetWidth(ini.ReadInteger(section, "Width", memo->Width()));
}

void TFrmSettings::SaveMemoSize(TControl* memo) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + memo->Name;
    ini.WriteInteger(section, "Height", memo->Height());
    ini.WriteInteger(section, "Width", memo->Width());
}

void TFrmSettings::RestoreGridColumns(TDBGrid* grid) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + grid->Name;
    // "ColumnCount" is not read: the grid's own columns decide, keys beyond them are ignored.
    const int count = grid->Columns().Count();
    for (int i = 0; i < count; ++i) {
        auto& column = grid->Columns()[i];
        // A stored -1 (a column hidden at save time) leaves the width as it is.
        column.SetWidth(ini.ReadInteger(section, "ColumnWidth" + IntToStr(i), column.Width()));
    }
}

void TFrmSettings::SaveGridColumns(TDBGrid* grid, int columns) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + grid->Name;
    const int count = columns < 0 ? grid->Columns().Count() : std::min(columns, grid->Columns().Count());
    ini.WriteInteger(section, "ColumnCount", count);
    for (int i = 0; i < count; ++i)
        ini.WriteInteger(section, "ColumnWidth" + IntToStr(i), grid->Columns()[i].Width());
}

int TFrmSettings::ReadInteger(const std::string& section, const std::string& key, int defaultValue) {
    TIniFile ini(FileName());
    return ini.ReadInteger(SectionPrefix + section, key, defaultValue);
}

void TFrmSettings::WriteInteger(const std::string& section, const std::string& key, int value) {
    TIniFile ini(FileName());
    ini.WriteInteger(SectionPrefix + section, key, value);
}

void TFrmSettings::RestoreFont(TFont& font, const std::string& name) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + name;
    font.SetSize(ini.ReadInteger(section, "FontSize", 8));
    // An empty stored name leaves the font's name as it is.
    font.SetName(ini.ReadString(section, "FontName", "Arial"));
}

void TFrmSettings::SaveFont(const TFont& font, const std::string& name) {
    TIniFile ini(FileName());
    const std::string section = SectionPrefix + name;
    ini.WriteInteger(section, "FontSize", font.Size());
    ini.WriteString(section, "FontName", font.Name());
}
