#pragma once

// The purchase plug-in's frame: a folder of the test's own as the current folder, holding
// "game.xml" (with the billing name) and, when the test writes one, the billing
// description; the game test host with the real profile and its purchase section on the
// recording command server (frames are the test's); a purchase manager of the test's own
// whose store is either a recording test back-end or, with the SDK wrapper stand-in, the
// real "xj_pc" back-end.
#include "game/profile/tests/SectionTestHost.h"

#include "engine/core/AppSettings.h"
#include "game/app/Value.h"
#include "game/app/api/Server.h"
#include "game/app/api/testing/RecordingServer.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/PurchaseBonus.h"
#include "gemkplatform/tests/support/TempTree.h"
#include "integration/PurchasePlugin.h"
#include "integration/purchase/PurchaseBase.h"
#include "integration/purchase/PurchaseItem.h"
#include "integration/purchase/PurchaseManager.h"
#include "integration/sdk/SproutClientSDK.h"
#include "integration/sdk/tests/SdkWrapperProcess.h"
#include "integration/tests/EngineLogFile.h"
#include "integration/tests/EventLog.h"
#include "integration/tests/PurchaseTestData.h"
#include "integration/tests/WaitFor.h"
#include "platform/os/tests/TestFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace integration::test {

inline constexpr char kTestStore[] = "test_pc";

// What the test back-end was asked, as "<call> <purchaseId>", and the items it made, as
// "<name> <key>=<value>...".
struct StoreRecord {
    std::vector<std::string> calls;
    std::vector<std::string> created;
    bool owned = false;
    // Called with each call's text, before it is noted.
    std::function<void(const std::string&)> onCall;

    size_t CountOf(const std::string& call) const
    {
        size_t count = 0;
        for (const std::string& text : calls)
            count += text == call ? 1 : 0;
        return count;
    }
};

inline std::string PropertiesText(const purchase::CPurchaseItem::Properties& properties)
{
    std::string text;
    for (const auto& [key, value] : properties)
        text += (text.empty() ? "" : " ") + key + "=" + value;
    return text;
}

// A store back-end that only writes down what it is asked; the test reports the store's
// results through Callback().
class CTestStore : public purchase::CPurchaseBase {
public:
    explicit CTestStore(StoreRecord& record) : m_record(record) {}

    bool IsOwned(const Properties& item) override
    {
        Note("owned", item);
        return m_record.owned;
    }
    void Buy(const Properties& item) override { Note("buy", item); }
    void ReservedHook1(const Properties&) override {}
    void ReservedHook2(const Properties&) override {}
    void Consume(const Properties& item) override { Note("consume", item); }
    void RequestInfo(const Properties& item) override { Note("info", item); }
    std::shared_ptr<purchase::CPurchaseItem> CreateItem(const std::string& name, const Properties& properties) override
    {
        m_record.created.push_back(name + " " + PropertiesText(properties));
        return CPurchaseBase::CreateItem(name, properties);
    }

    purchase::IPurchaseCallback* Callback() const { return m_callback; }

private:
    void Note(const char* call, const Properties& item)
    {
        const auto found = item.find("purchaseId");
        const std::string text = std::string(call) + " " + (found != item.end() ? found->second : std::string());
        if (m_record.onCall)
            m_record.onCall(text);
        m_record.calls.push_back(text);
    }

    StoreRecord& m_record;
};

// The recording command server, also noting the thread of every command.
class CThreadNotingServer : public game::api::IServer {
public:
    explicit CThreadNotingServer(game::test::CRecordingServer& inner) : m_inner(inner) {}

    void Update() override { m_inner.Update(); }
    bool IsReady() const override { return m_inner.IsReady(); }
    std::string GetDictionariesVersion() const override { return m_inner.GetDictionariesVersion(); }
    std::string GetDictionariesTime() const override { return m_inner.GetDictionariesTime(); }
    const game::Value& GetDictionaries() const override { return m_inner.GetDictionaries(); }
    int64_t GetServerTime() const override { return m_inner.GetServerTime(); }
    std::shared_ptr<Status> SendCommand(const game::Value& data, Callback callback) override
    {
        threads.push_back(std::this_thread::get_id());
        return m_inner.SendCommand(data, std::move(callback));
    }
    std::shared_ptr<Status> SendRequest(const std::string& url, bool post, const std::string& queryName,
                                        const game::Value& data, Callback callback) override
    {
        return m_inner.SendRequest(url, post, queryName, data, std::move(callback));
    }

    std::vector<std::thread::id> threads;

private:
    game::test::CRecordingServer& m_inner;
};

// The money packs of the items 101 and 102.
inline constexpr char kPacks[] = R"({"reals": [{"id": 101, "real": 100, "sum": 99, "mode": "best"},
                                                {"id": 102, "real": 500, "sum": 499, "mode": "top"}]})";

class PurchasePluginFixture : public game::test::SectionTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chdir(m_tree.Root().c_str()), 0);
        // Settings naming a company give a user data folder: it is made in the test's tree.
        platform::os::test::CScopedEnvironment::Set("XDG_DATA_HOME", (m_tree / "data").c_str());
        WriteSettings(m_billingName);
        SectionTest::SetUp();
        social.network = "xj";
        server.SetDictionaries(DictionariesPlus(kPacks));
        app->server = &m_server;
        events = std::make_unique<CEventLog>();
    }
    void TearDown() override
    {
        DestroyPlugin();
        m_manager.reset();
        m_client.reset();
        events.reset();
        SectionTest::TearDown();
        zj::core::DestroyAppSettings();
    }

    // "game.xml" with the billing name (none: no "billing" group); the next reading takes it.
    void WriteSettings(const std::string* billingName) const
    {
        std::ofstream out(m_tree / "game.xml", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<settings company=\"Co\" product=\"Farm\" version=\"100\">";
        if (billingName)
            out << "<billing name=\"" << *billingName << "\"/>";
        out << "</settings>\n";
        out.close();
        zj::core::DestroyAppSettings();
    }
    void WriteSettings(const std::string& billingName) const { WriteSettings(&billingName); }
    void WriteBilling(const std::string& xml) const
    {
        std::filesystem::create_directories(m_tree / "properties");
        std::ofstream(m_tree / "properties/billing.xml", std::ios::binary) << xml;
    }

    // The plug-in on a manager of the test's own: with the stand-in started, on the real
    // store back-end and a client of the stand-in polling every pollPeriodMs; otherwise on
    // the recording back-end under the billing name.
    void MakePlugin(int pollPeriodMs = 5)
    {
        if (m_wrapper.Port() > 0) {
            m_client = std::make_unique<orvane::SproutClientSDK>(m_wrapper.ClientOptions(1000, pollPeriodMs));
            m_manager = std::make_unique<purchase::CPurchaseManager>(m_client.get());
        } else {
            m_manager = std::make_unique<purchase::CPurchaseManager>();
            m_manager->SetStoreCreatorForTesting(m_billingName,
                                                 [this] { return std::make_unique<CTestStore>(store); });
        }
        plugin = std::make_unique<CPurchasePlugin>(*m_manager);
        app->purchase = plugin.get();
    }
    void DestroyPlugin()
    {
        if (app)
            app->purchase = nullptr;
        plugin.reset();
    }
    // The SDK wrapper stand-in with the products coins and gems.
    void StartWrapper(const std::string& script = "")
    {
        m_billingName = "xj_pc";
        WriteSettings(m_billingName);
        WriteBilling(BillingXml(m_billingName));
        ASSERT_TRUE(m_wrapper.Start({"", kProducts, script}));
    }

    CTestStore& TestStore() const { return *static_cast<CTestStore*>(m_manager->GetBackEnd()); }
    purchase::IPurchaseCallback& Callback() const { return *TestStore().Callback(); }
    CPurchasePlugin::Item Item(const char* name) const { return m_manager->GetItem(name); }
    // The item bought: the store's signature and purchase data, as the back-end sets them.
    void MarkBought(const char* name, const std::string& purchaseData = "placehold") const
    {
        Item(name)->SetProperty("purchaseSignature", "sig");
        Item(name)->SetProperty("purchaseData", purchaseData);
    }

    // The purchase plug-in's events among all the application's.
    size_t PurchaseEventCount() const
    {
        return events->Of("purchase_status_updated").size() + events->Of("purchase_info_updated").size()
               + events->Of("purchase_error").size();
    }
    // One pack's diamonds, with the purchase bonus of the loaded profile.
    static int32_t Credit(int32_t real) { return game::GetAmountWithPurchaseBonus(real); }
    std::vector<int> Statuses() const
    {
        std::vector<int> statuses;
        for (const game::Value& event : events->Of("purchase_status_updated"))
            statuses.push_back(event["status"].AsInt());
        return statuses;
    }
    // The positions of the validation commands among the recorded ones.
    std::vector<size_t> Validations() const
    {
        std::vector<size_t> found;
        for (size_t index = 0; index < server.GetSentCount(); ++index) {
            if (server.GetSent(index).isCommand && server.GetSent(index).data["cmd"].AsInt() == 4)
                found.push_back(index);
        }
        return found;
    }
    const game::Value& ValidationData(size_t number = 0) const { return server.GetSent(Validations().at(number)).data["data"]; }
    // Answers the validation and lets a frame pass.
    void AnswerValidation(const char* answer, size_t number = 0)
    {
        ASSERT_TRUE(server.Answer(Validations().at(number), game::Value::FromJson(answer)));
        Frame();
    }
    size_t WrapperCount(const std::string& method) const { return m_wrapper.RequestsOf(method).size(); }
    // Waits until the stand-in has answered count more polls, so that their records are
    // queued on this side.
    bool WaitForPolls(size_t count) const
    {
        const size_t target = WrapperCount("Update") + count + 1;
        return WaitFor([&] { return WrapperCount("Update") >= target; });
    }
    // Plug-in updates until the condition holds; false after ten seconds.
    bool UpdatesUntil(const std::function<bool()>& done)
    {
        return WaitFor([&] {
            plugin->Update();
            return done();
        });
    }

    platform::os::test::CScopedCurrentFolder m_currentFolder;
    platform::os::test::CScopedEnvironment m_environment{{"XDG_DATA_HOME"}};
    gemk::testing::CTempTree m_tree;
    CEngineLogTail engineLog;
    std::string m_billingName = kTestStore;
    StoreRecord store;
    orvane::test::CSdkWrapperProcess m_wrapper;
    std::unique_ptr<orvane::SproutClientSDK> m_client;
    std::unique_ptr<purchase::CPurchaseManager> m_manager;
    CThreadNotingServer m_server{server};
    std::unique_ptr<CEventLog> events;
    std::unique_ptr<CPurchasePlugin> plugin;
    const std::thread::id m_mainThread = std::this_thread::get_id();
};

} // namespace integration::test
