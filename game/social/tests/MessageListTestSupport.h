#pragma once

// What the tests of the message cells and lists share: the popup host with its real
// profile on the recording server (server time 10000, a life every 3600 seconds), the real
// social manager logged in on the scripted social double with five friends, avatars
// served by the download double a few frames after they are asked for, one layout per
// cell template of the lists with every part a cell looks for, list layouts of both kinds,
// and the windows the lists queue, told apart by their class as they open.
#include "game/ui/tests/StartTestSupport.h"

#include "game/social/MessageCells.h"
#include "game/social/MessageContainers.h"
#include "game/social/MessageModels.h"
#include "game/social/SocialManager.h"
#include "game/social/tests/ServedDownload.h"

#include <memory>
#include <string>
#include <vector>

namespace game::test {

// Row backs, 0x00RRGGBB as read back.
constexpr uint32_t kUserBack = 0x102030;
constexpr uint32_t kLockedBack = 0x404040;
constexpr uint32_t kUsedBack = 0x806000;
constexpr uint32_t kNormalBack = 0x20C040;
constexpr uint32_t kDefaultAvatar = 0x0000C0;
// The served avatar is one red pixel.
constexpr uint32_t kServedAvatar = 0xFF0000;
constexpr int64_t kNow = 10000;
constexpr int32_t kHeartDelay = 3600;

bool Shown(const zj::gui::CBaseWidget* widget);
bool Enabled(const zj::gui::CBaseWidget* widget);
// The picture id of the cell's content back, "" without one.
std::string Back(const CSendMessageCell& cell);

class CMessageListTest : public ui::test::CStartRoadTest {
protected:
    CMessageListTest();
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<CTestGameApplication> MakeApplication() override;

    CSocialManager& Manager() { return *app->GetSocialManager(); }
    // The manager's record of the friend with that user id.
    CSendMessageModel::FriendPtr Friend(const std::string& id);
    // The friend's life cooldown set to seconds from now.
    void SetLifeCooldown(const std::string& id, int32_t seconds);
    template <class Model>
    std::shared_ptr<Model> Made(const std::string& id)
    {
        auto model = std::make_shared<Model>(Friend(id));
        model->Refresh();
        return model;
    }
    // The messages manager's list, as the messages section hands it over.
    void ReceiveMessages(const std::string& listJson);

    // A cell of the class built from the layout, in a recording parent.
    template <class Cell>
    zj::misc::CRefPtr<Cell> MakeCell(const std::string& asset)
    {
        zj::misc::CRefPtr<Cell> cell(new Cell(zj::res::MakeKey(asset)));
        holder->AddChild(cell);
        return cell;
    }
    // The list of that layout, in a recording parent; null when the layout holds none.
    CMessageModelScrollContainer* MakeList(const std::string& layout);
    // Application frames; what opened over the root in them, by kind ("wait", "sent",
    // "confirm", "blocked", "error" or the class name), each closed again at once but the
    // wait window and the confirmation.
    std::vector<std::string> Frames(int count);
    // "pressed" from the widget, as its parent hears it.
    static void PressPart(zj::gui::CBaseWidget& widget);
    // The first widget of that name at any depth below root.
    static zj::gui::CBaseWidget* Part(zj::gui::CBaseWidget& root, const std::string& name);

    CServedDownload served{3};
    zj::misc::CRefPtr<ui::test::CRecordingParent> holder;
    // "error <code>" of every error window the hook made.
    std::vector<std::string> record;

private:
    std::string m_cache;
    // Held, so that a later window is never taken for it at the same address.
    zj::misc::CRefPtr<zj::gui::CBaseWindow> m_lastModal;
};

} // namespace game::test
