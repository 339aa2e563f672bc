#pragma once

// The game test host with host-1's recording server and a purchase plug-in, on the
// scripted window back end and stepped game time.
#include "engine/core/tests/SteppedTime.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/app/api/testing/TestPurchase.h"
#include "game/app/testing/TestGameApplication.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdlib.h>
#include <string>
#include <vector>

namespace game::test {

// Records what the profile hands to the push-notification slot.
class CProfileTestApplication : public CTestGameApplication {
public:
    void SetPushNotifications(bool enabled) override { pushNotifications.push_back(enabled); }
    std::vector<bool> pushNotifications;
};

class ProfileHostTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<CProfileTestApplication>();
        app->server = &server;
        // The application saves the profile when it goes: into a folder of the test's own.
        std::string folder = (std::filesystem::temp_directory_path() / "profile-host-XXXXXX").string();
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        m_scratch = folder;
        const std::string settings = folder + "/settings";
        app->settingsPath = std::u16string(settings.begin(), settings.end());
    }
    void TearDown() override
    {
        app.reset();
        platform::window::SetWindowBackend(nullptr);
        if (!m_scratch.empty())
            std::filesystem::remove_all(m_scratch);
    }
    // The JSON text of the command sent at index.
    std::string SentJson(size_t index) const { return server.GetSent(index).data.ToString(); }
    bool HasDebugLine(const std::string& part) const
    {
        for (const std::string& line : app->debugLines) {
            if (line.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    CRecordingServer server;
    std::unique_ptr<CProfileTestApplication> app;

private:
    std::string m_scratch;
};

} // namespace game::test
