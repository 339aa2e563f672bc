/*
 * Sets up the game for the popup tests and gives them helpers to drive and inspect it. The
 * constructor fills the layouts, SetUp makes a settings folder, scripts the server and starts the
 * dialogs, and MakeApplication ties the host to that folder and to the fixture's doubles. Tests
 * then step frames, send button events or server errors, and read back labels, flags and the saved
 * profile. The order matters: the folder must exist before the application is made, and is removed
 * after the base teardown.
 */
#include "PopupTestSupport.h"

#include "engine/core/TextConversion.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/GameApplication.h"
#include "game/profile/Profile.h"
#include "game/profile/Protocol.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>

namespace game::ui::test {

std::string NamedLabelText(zj::gui::CBaseWidget& window, const char* name)
{
    // A widget of that name that is no label fails the cast and also reads as "(none)".
    const auto* label = dynamic_cast<CLabel*>(window.FindChild(zj::res::MakeKey(name), true).get());
    return label ? zj::core::WideToUtf8(label->GetText()) : std::string("(none)");
}

uint32_t NamedChildFlags(zj::gui::CBaseWidget& window, const char* name)
{
    const auto child = window.FindChild(zj::res::MakeKey(name), true);
    // All bits are set for a missing child, so masking out single flags would find them set;
    // comparing the whole value tells the two apart.
    return child ? child->GetFlags() : ~0u;
}

namespace {

// Both strings go into the markup unescaped, so the id must not contain a quote.
std::string Content(const std::string& id, const std::string& children)
{
    return "<widget id='" + id + "' width='120' height='40'>" + children + "</widget>";
}

const char* const kButtons = "<button id='ok' width='20' height='20'/><button id='other' width='20' height='20'/>";

} // namespace

CPopupTest::CPopupTest()
{
    // The start has to wait for the folder, answers and layouts that SetUp adds after the base's
    // part.
    startInSetUp = false;
    // SetUp writes only the values into the asset, so the id inside each layout has to match its
    // key by hand.
    popupLayouts = {
        {"no_internet", Content("no_internet", kButtons)},
        {"server_busy_window", Content("server_busy_window", kButtons)},
        {"wifi_template", Content("wifi_template", std::string(kButtons) +
            "<widget id='box'><checkbox id='wifi' width='20' height='20'/></widget>")},
        {"rate_app_widget", Content("rate_app_widget", "<button id='rate_now' width='20' height='20'/>"
            "<button id='never_ask' width='20' height='20'/><button id='ask_later' width='20' height='20'/>")},
        {"new_update", Content("new_update", kButtons)},
        {"comming_soon_window", Content("comming_soon_window", "<button id='yes' width='20' height='20'/>"
            "<label id='soon_label' text='soon' width='20' height='20'/>")},
        {"guest_notification", Content("guest_notification",
            "<button id='mossa_login' width='20' height='20' hidden='true' disabled='true'/>"
            "<label id='present_for_login_text' text='Get %d crystals' width='80' height='20'/>")},
        {"rules_20_window", "<window id='rules_20_window' width='200' height='100'/>"},
        {"faq_window", "<window id='faq_window' width='200' height='200'><widget id='content' width='200' "
            "height='200'><drag_box_widget id='items' width='200' height='200' orient='vertical'>"
            "<widget id='list' orient='vertical' width='200'><widget id='group' orient='vertical' align='stretch'>"
            "<widget id='first_item' height='20' align='stretch'/><widget id='second_item' height='30' "
            "align='stretch'/></widget></widget></drag_box_widget></widget></window>"},
        {"wait_window", "<window id='wait_window' width='60' height='60'>"
            "<image id='spinner' image='kit_red' width='60' height='60'/></window>"},
    };
}

void CPopupTest::SetUp()
{
    CDialogTest::SetUp();
    // mkdtemp replaces the six X in place, so it needs a writable string. m_settings is set only
    // after success; otherwise it stays empty and TearDown removes nothing.
    std::string folder = (std::filesystem::temp_directory_path() / "popup-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    m_settings = folder;
    // The messages, events and bonus actions sections poll once logged in; a poll left
    // unanswered would hold the game busy.
    server.SetStandingAnswer(5, Value::FromJson(R"({"list": []})"));
    server.SetStandingAnswer(13, Value::FromJson("{}"));
    std::string gui = "<GUI>";
    for (const auto& [id, layout] : popupLayouts)
        gui += layout;
    AddLayouts("popup_kit", gui + "</GUI>");
    // Last, since the layouts and standing answers must be in place when the game starts polling.
    StartDialogs();
}

void CPopupTest::TearDown()
{
    if (root)
        root->CloseModal();
    CDialogTest::TearDown();
    // This pointer never owned the application; it is cleared so that nothing reaches the host
    // through it after the teardown.
    m_host = nullptr;
    if (!m_settings.empty())
        std::filesystem::remove_all(m_settings);
}

std::unique_ptr<game::test::CTestGameApplication> CPopupTest::MakeApplication()
{
    auto host = std::make_unique<CPopupTestApplication>();
    host->server = &server;
    host->social = &social;
    const std::string settings = m_settings + "/settings";
    // Each char becomes one UTF-16 unit, which keeps the path intact as long as it is ASCII.
    // LocalProfileText reads from the same "settings" subfolder.
    host->settingsPath = std::u16string(settings.begin(), settings.end());
    // Kept before ownership passes to the caller, as the return type hides the popup host's own
    // counters and switches.
    m_host = host.get();
    return host;
}

CProfile& CPopupTest::Profile()
{
    return *m_host->GetProfile();
}

void CPopupTest::RunFrame(uint32_t ms)
{
    // Time moves first, so that the application and the widgets both update at the new time.
    time.Step(ms);
    app->Update();
    app->GetWidgetManager().Update();
}

void CPopupTest::Press(zj::gui::CBaseWidget& window, const std::string& sender)
{
    zj::misc::CRefPtr<zj::gui::CBaseWidget> widget = window.FindChild(zj::res::MakeKey(sender), true);
    if (!widget)
        widget = zj::misc::CRefPtr<zj::gui::CBaseWidget>(new CWidget(zj::res::MakeKey(sender), 0, 0));
    // The event goes straight to the window and no flags are looked at, so a hidden or disabled
    // button can be pressed too.
    window.OnEvent("pressed", widget.get());
}

zj::gui::CBaseWindow* CPopupTest::RootModal() const
{
    // The result carries no reference and is good only while something else holds the window.
    return root ? root->GetModalWindow().get() : nullptr;
}

std::string CPopupTest::LocalProfileText() const
{
    std::ifstream file(m_settings + "/settings/profile.local", std::ios::binary);
    // A file that did not open yields no characters, hence the empty string.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void CPopupTest::ErrorAnswer(int code)
{
    // The count before sending is the index of the next command: after 3 sent commands, 0 to 2,
    // the new one is 3.
    const size_t index = server.GetSentCount();
    ASSERT_TRUE(Profile().GetProtocol()->Send(2, Value(1)));
    // A failed assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(server.Answer(index, Value::FromJson(
        R"({"error": true, "message": "busy", "code": )" + std::to_string(code) + "}")));
    server.Update();
}

} // namespace game::ui::test
