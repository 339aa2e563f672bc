#pragma once

// A message-box back end for tests: it records what it is asked to show and answers OK.
#include "platform/msgbox/MessageBox.h"

#include <string>
#include <vector>

namespace platform::msgbox::test {

struct CShownBox {
    std::string text;
    std::string caption;
};

// Installed for its lifetime; the previous back end comes back at its end.
class CRecordingMessageBoxes final : public IMessageBoxBackend {
public:
    CRecordingMessageBoxes() : m_previous(SetMessageBoxBackend(this)) {}
    ~CRecordingMessageBoxes() override { SetMessageBoxBackend(m_previous); }
    CRecordingMessageBoxes(const CRecordingMessageBoxes&) = delete;
    CRecordingMessageBoxes& operator=(const CRecordingMessageBoxes&) = delete;

    int Show(const std::string& text, const std::string& caption, unsigned) override
    {
        shown.push_back({text, caption});
        return kMessageBoxResultOk;
    }

    std::vector<CShownBox> shown;

private:
    IMessageBoxBackend* m_previous;
};

} // namespace platform::msgbox::test
