#pragma once

#include "platform/forms/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

/// A stand-in for the message boxes in tests: records every box and answers from a queue.
/// Installs itself while it lives and puts the previous boxes back afterwards.
class TMessageBoxRecorder : public IMessageBoxes {
public:
    struct Box {
        std::string Text;
        std::string Caption;
        TMsgDlgType Type = mtCustom; ///< mtCustom for ShowMessage
        TMsgDlgButtons Buttons = mbOK;
        int DefaultButton = mrOk;
        int CancelButton = mrOk;
    };

    TMessageBoxRecorder();
    ~TMessageBoxRecorder() override;

    /// The next MessageDlg answers `result`; with none queued it answers its default button.
    void QueueAnswer(int result) { m_answers.push_back(result); }
    const std::vector<Box>& Boxes() const { return m_boxes; }
    void Clear() { m_boxes.clear(); }

    void ShowMessage(const std::string& text, const std::string& caption) override;
    int MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                   TMsgDlgButtons buttons, int defaultButton, int cancelButton) override;

private:
    IMessageBoxes* m_previous;
    std::deque<int> m_answers;
    std::vector<Box> m_boxes;
};
