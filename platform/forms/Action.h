#pragma once

#include "platform/forms/FormTypes.h"

#include <QObject>
#include <string>

class TActionList;

/// A user command that menu items and buttons run. Linked controls follow its Caption, Hint and
/// ImageIndex.
class TAction : public QObject {
    Q_OBJECT
public:
    /// Joins `list` (its Images give the action's picture); `list` may be nullptr.
    explicit TAction(TActionList* list);

    std::string Name;
    std::string Category;
    int Tag = 0;

    TActionList* ActionList() const { return m_list; }
    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);
    const std::string& Hint() const { return m_hint; }
    void SetHint(const std::string& hint);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int index);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    /// Runs OnExecute with the action as sender (not guarded); false when there is none.
    bool Execute();

    TNotifyEvent OnExecute;

signals:
    /// Caption, hint, picture or enabled state changed.
    void Changed();

private:
    TActionList* m_list;
    std::string m_caption;
    std::string m_hint;
    int m_imageIndex = -1;
    bool m_enabled = true;
};
