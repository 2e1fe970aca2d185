#pragma once

#include <string>

class TDBGrid;

/// One column of a TDBGrid: the field it shows, its title and width.
class TColumn {
public:
    TColumn(TDBGrid* grid, int logicalIndex, const std::string& fieldName, const std::string& title);
    TColumn(const TColumn&) = delete;
    TColumn& operator=(const TColumn&) = delete;

    const std::string& FieldName() const { return m_fieldName; }
    const std::string& Title() const { return m_title; }
    void SetTitle(const std::string& title);

    /// -1 while hidden.
    int Width() const;
    /// Narrower than this, a column is given its default width instead.
    static constexpr int kMinWidth = 5;

    /// -1 leaves the width unchanged; setting the default width of a column that has none of its
    /// own keeps it following the default (the field's display width). A width from 0 to
    /// kMinWidth - 1 gives the column its default width back.
    void SetWidth(int width);
    bool Visible() const;
    /// A column shown again has the width it had.
    void SetVisible(bool visible);

    /// The width from the field's display width (or the grid's standard width without a field).
    int DefaultWidth() const;
    /// A width was given (by the program or by the user dragging) rather than the default.
    bool WidthAssigned() const { return m_widthAssigned; }
    /// Index in the grid's model, which never changes when the user moves the column.
    int LogicalIndex() const { return m_logicalIndex; }

    // Used by TDBGrid.
    void MarkWidthAssigned() { m_widthAssigned = true; }

private:
    TDBGrid* m_grid;
    int m_logicalIndex;
    std::string m_fieldName;
    std::string m_title;
    bool m_widthAssigned = false;
};
