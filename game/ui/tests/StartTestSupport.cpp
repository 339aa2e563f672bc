/*
 * Drives the start road for tests by putting recorders into process-wide hooks and by playing the
 * command server's side of the profile's conversation. SetUp saves the hook table and the
 * level-start snapshot before the popup host is built, and TearDown puts them back once the host
 * is down. A login is a fixed order of request, answer and frame: LoadProfile sends it, and
 * AnswerLogin answers it and then the requests that the next frames bring out. Two counters, over
 * sent requests and over debug lines, let Deferred and TakeLines return just what is new.
 */
#include "StartTestSupport.h"

#include "game/app/SceneManager.h"
#include "game/level/SceneDataModel.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"

#include <algorithm>

namespace game::ui::test {

namespace {

// Mission 2 follows mission 1.
const char* const kDictionaries =
    R"({"missions": [{"mission_id": 1, "parent_mission_id": 0}, {"mission_id": 2, "parent_mission_id": 1}]})";

// A plain window that stands for a scene that is not built here.
class CSceneStandIn : public zj::gui::CWindow {};

} // namespace

void CStartRoadTest::SetUp()
{
    m_savedHooks = std::make_unique<CGameHooks>(GetGameHooks());
    m_savedSnapshot = GetLevelStartSnapshot();
    CPopupTest::SetUp();
    server.SetReady(true);
    server.SetServerTime(2000);
    server.SetDictionaries(Value::FromJson(kDictionaries));
    InstallRecorders();
}

void CStartRoadTest::TearDown()
{
    CPopupTest::TearDown();
    madeScenes.clear();
    GetLevelStartSnapshot() = m_savedSnapshot;
    if (m_savedHooks)
        GetGameHooks() = *m_savedHooks;
}

void CStartRoadTest::InstallRecorders()
{
    CGameHooks& hooks = GetGameHooks();
    hooks = CGameHooks();
    // Both recorders capture this, so they must not outlive the fixture; TearDown writes the saved
    // table over them.
    hooks.createMapWindow = [this](const Value& params) {
        madeScenes.push_back({CSceneManager::kSceneMap, params, nullptr});
        return zj::gui::CWindowPtr(new CSceneStandIn);
    };
    hooks.createGameWindow = [this](std::shared_ptr<CSceneDataModel> model) {
        madeScenes.push_back({CSceneManager::kSceneLevel, Value(), std::move(model)});
        return zj::gui::CWindowPtr(new CSceneStandIn);
    };
}

void CStartRoadTest::AnswerLogin(const std::string& levels)
{
    const int login = LastCommand(0);
    // Checked before the cast below, which would turn -1 into a huge index.
    ASSERT_GE(login, 0);
    ASSERT_TRUE(server.Answer(static_cast<size_t>(login), Value::FromJson(R"({"user_id": 8})")));
    // The answer arrives at the end of a frame; the sections ask for their data in the next.
    const size_t before = server.GetSentCount();
    RunFrame();
    RunFrame();
    Value answer = Value::FromJson(R"({"cash": {"life": 3, "max_life": 5, "real_game": 10}})");
    if (!levels.empty())
        answer["levels"] = Value::FromJson(levels);
    // The count is read anew on each pass, so a request sent while an earlier one is being
    // answered gets its answer too.
    for (size_t index = before; index < server.GetSentCount(); ++index) {
        const bool profileRequest = server.GetSent(index).data["cmd"].AsInt() == 2;
        server.Answer(index, profileRequest ? answer : Value::FromJson("{}"));
    }
    RunFrame();
    // The messages section's first poll goes out and is answered.
    RunFrame();
}

void CStartRoadTest::LoadProfile(const std::string& levels)
{
    RunFrame();
    ASSERT_TRUE(Profile().SocialLogin("xj/win_auto_5", "user", ""));
    AnswerLogin(levels);
}

std::vector<std::string> CStartRoadTest::Queued()
{
    return TakeQueuedCommands(server, *Profile().GetProtocol());
}

std::vector<std::string> CStartRoadTest::Deferred()
{
    Profile().GetProtocol()->FlushDeferred();
    std::vector<std::string> commands;
    for (; m_batchesRead < server.GetSentCount(); ++m_batchesRead) {
        const game::test::CRecordingServer::SSent& sent = server.GetSent(m_batchesRead);
        if (!sent.isCommand || sent.data["cmd"].AsInt() != profile::CProtocol::kBatchCommand)
            continue;
        for (const Value& entry : sent.data["data"]["list"].AsList())
            commands.push_back(std::to_string(entry["cmd"].AsInt()) + " " + entry["data"].ToString());
        server.Answer(m_batchesRead, Value::FromJson("{}"));
    }
    server.Update();
    return commands;
}

int CStartRoadTest::LastCommand(int command) const
{
    // The index runs one above the entry it reads, so the unsigned value never drops below zero:
    // with three entries it reads 2, 1 and 0, then stops and falls through to -1.
    for (size_t index = server.GetSentCount(); index > 0; --index) {
        const game::test::CRecordingServer::SSent& sent = server.GetSent(index - 1);
        if (sent.isCommand && sent.data["cmd"].AsInt() == command)
            return static_cast<int>(index - 1);
    }
    return -1;
}

std::vector<std::string> CStartRoadTest::TakeLines()
{
    const std::vector<std::string>& lines = app->debugLines;
    // The lower of the two numbers keeps the start inside the vector when the log has become
    // shorter than what was already read.
    std::vector<std::string> taken(lines.begin() + static_cast<std::ptrdiff_t>(std::min(m_linesRead, lines.size())),
        lines.end());
    m_linesRead = lines.size();
    return taken;
}

size_t CStartRoadTest::CountLine(const std::string& line) const
{
    return static_cast<size_t>(std::count(app->debugLines.begin(), app->debugLines.end(), line));
}

CSceneManager& CStartRoadTest::Scenes()
{
    return *app->GetSceneManager();
}

} // namespace game::ui::test
