/*
 * Checks the message box functions from outside, first with the default back end and then with a
 * recording one put in its place. The back end is global to the process, so each test expects to
 * find the default and has to leave it set.
 */
#include "platform/msgbox/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::msgbox;

struct CShownBox {
    std::string text;
    std::string caption;
    unsigned flags;
};

class CRecordingBackend final : public IMessageBoxBackend {
public:
    // The answer is chosen by the test, so that it can differ from what the default back end
    // returns.
    explicit CRecordingBackend(int answer) : m_answer(answer) {}
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
        shown.push_back({text, caption, flags});
        return m_answer;
    }
    std::vector<CShownBox> shown;

private:
    int m_answer;
};

TEST(MessageBox, DefaultBackendWritesCaptionAndTextToStandardErrorAndAnswersOk)
{
    testing::internal::CaptureStderr();
    const int result = ShowMessageBox("Disk full", "Meadow", kMessageBoxOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Meadow\nDisk full\n");
    EXPECT_EQ(result, kMessageBoxResultOk);
}

TEST(MessageBox, ReplacedBackendShowsTheBoxAndItsAnswerIsReturned)
{
    // 7 is not the OK result, so it can only have come from the recorder.
    CRecordingBackend recorder(7);
    EXPECT_EQ(SetMessageBoxBackend(&recorder), nullptr);
    EXPECT_EQ(ShowMessageBox("text", "caption", kMessageBoxOk), 7);
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0].text, "text");
    EXPECT_EQ(recorder.shown[0].caption, "caption");
    EXPECT_EQ(recorder.shown[0].flags, 0u);

    // Takes the recorder out before it goes out of scope, since the global pointer does not own
    // it.
    EXPECT_EQ(SetMessageBoxBackend(nullptr), &recorder);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBox("back", "default", kMessageBoxOk), kMessageBoxResultOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "default\nback\n");
    // Still one box: the second went to the default back end alone.
    EXPECT_EQ(recorder.shown.size(), 1u);
}

} // namespace
