#include "engine/diag/MessageBox.h"

#include "engine/diag/tests/ProcessLog.h"
#include "platform/msgbox/MessageBox.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace {

struct CShownBox {
    std::string text;
    std::string caption;
    unsigned flags;
    std::string logAtShow; // what the log file held when the box came up
};

class CRecordingBackend final : public platform::msgbox::IMessageBoxBackend {
public:
    int Show(const std::string& text, const std::string& caption, unsigned flags) override
    {
        shown.push_back({text, caption, flags, zj::test::CProcessLog::Get().Read()});
        return answer;
    }
    std::vector<CShownBox> shown;
    int answer = platform::msgbox::kMessageBoxResultOk;
};

class MessageBox : public ::testing::Test {
protected:
    MessageBox()
    {
        zj::test::CProcessLog::Get();
        platform::msgbox::SetMessageBoxBackend(&backend);
    }
    ~MessageBox() override { platform::msgbox::SetMessageBoxBackend(nullptr); }

    // Test cases may share the process and its log: each uses its own caption.
    std::string Caption() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

    CRecordingBackend backend;
};

TEST_F(MessageBox, LevelOneOnlyLogsAndAnswersZero)
{
    const std::string caption = Caption();
    const std::string line = "[message][1]: caption: " + caption + "\nmessage: 3 sheep and a dog\n";
    const size_t before = zj::test::CProcessLog::Get().Count(line);
    EXPECT_EQ(zj::core::ShowMessageBox(1, caption.c_str(), "%d sheep and %s", 3, "a dog"), 0);
    EXPECT_TRUE(backend.shown.empty());
    EXPECT_EQ(zj::test::CProcessLog::Get().Count(line), before + 1);
}

TEST_F(MessageBox, LevelTwoLogsFirstThenShowsTheBoxOnceAndAnswersWhatItAnswered)
{
    const std::string caption = Caption();
    backend.answer = 7;
    EXPECT_EQ(zj::core::ShowMessageBox(2, caption.c_str(), "file %s is broken", "clip.xml"), 7);
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].text, "file clip.xml is broken");
    EXPECT_EQ(backend.shown[0].caption, caption);
    EXPECT_EQ(backend.shown[0].flags, static_cast<unsigned>(platform::msgbox::kMessageBoxOk));
    const std::string line = "[message][2]: caption: " + caption + "\nmessage: file clip.xml is broken\n";
    EXPECT_NE(backend.shown[0].logAtShow.find(line), std::string::npos);
}

TEST_F(MessageBox, TheOkAnswerOfTheDefaultBoxComesBack)
{
    platform::msgbox::SetMessageBoxBackend(nullptr);
    ::testing::internal::CaptureStderr();
    const int answer = zj::core::ShowMessageBox(3, Caption().c_str(), "%s", "fatal");
    const std::string error = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, 1);
    EXPECT_NE(error.find(Caption() + "\nfatal\n"), std::string::npos);
}

struct CutCase {
    const char* name;
    std::string text;
    size_t kept;
};

// Names the row in test output (the default would print its bytes).
void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageBoxCut : public MessageBox, public ::testing::WithParamInterface<CutCase> {};

TEST_P(MessageBoxCut, ALongTextIsCutToTheBufferAtACharacterBoundary)
{
    zj::core::ShowMessageBox(2, Caption().c_str(), "%s", GetParam().text.c_str());
    ASSERT_EQ(backend.shown.size(), 1u);
    EXPECT_EQ(backend.shown[0].text, GetParam().text.substr(0, GetParam().kept));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxCut,
    ::testing::Values(CutCase{"FitsExactly", std::string(2047, 'a'), 2047},
                      CutCase{"OneByteTooMany", std::string(2048, 'a'), 2047},
                      CutCase{"Long", std::string(5000, 'a'), 2047},
                      CutCase{"TwoByteCharacterAcrossTheLimit", std::string(2046, 'a') + "\xC3\xA9", 2046},
                      CutCase{"ThreeByteCharacterAcrossTheLimit", std::string(2045, 'a') + "\xE2\x82\xAC" + "b", 2045},
                      CutCase{"FourByteCharacterEndingAtTheLimit", std::string(2043, 'a') + "\xF0\x9F\x90\x91", 2047}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

} // namespace
