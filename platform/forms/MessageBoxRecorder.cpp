#include "platform/forms/MessageBoxRecorder.h"

TMessageBoxRecorder::TMessageBoxRecorder() : m_previous(SetMessageBoxes(this)) {}

TMessageBoxRecorder::~TMessageBoxRecorder() {
    SetMessageBoxes(m_previous);
}

void TMessageBoxRecorder::ShowMessage(const std::string& text, const std::string& caption) {
    m_boxes.push_back({text, caption, mtCustom, mbOK, mrOk, mrOk});
}

int TMessageBoxRecorder::MessageDlg(const std::string& text, const std::string& caption, TMsgDlgType type,
                                    TMsgDlgButtons buttons, int defaultButton, int cancelButton) {
    m_boxes.push_back({text, caption, type, buttons, defaultButton, cancelButton});
    if (m_answers.empty())
        return defaultButton;
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}
