#pragma once

#include <QObject>
#include <string>
#include <vector>

class TAction;
class TImageList;

/// A form's actions and the pictures they use.
class TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject* owner);

    std::string Name;
    TImageList* Images() const { return m_images; }
    void SetImages(TImageList* images) { m_images = images; }
    int ActionCount() const { return static_cast<int>(m_actions.size()); }
    TAction* Actions(int index) const { return m_actions[static_cast<size_t>(index)]; }

    // Used by TAction.
    void AddAction(TAction* action) { m_actions.push_back(action); }

private:
    TImageList* m_images = nullptr;
    std::vector<TAction*> m_actions;
};
