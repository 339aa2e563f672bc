// The friends' results panel fed by the real social manager from the scripted network's
// level leaderboards, and its player cells' loading, filling and avatars.
#include "BriefingTestSupport.h"

#include "game/level/FriendsLevelPanel.h"
#include "game/level/GameBriefingBase.h"
#include "game/social/AvatarCache.h"
#include "game/ui/Image.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/tests/DialogTestSupport.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::IsHiddenWidget;
using test::Part;
using test::TextOf;
using ui::test::PictureOf;
using Strings = std::vector<std::string>;

// Gives null both for a missing part and for one that is not an image.
ui::CImage* ImagePart(zj::gui::CBaseWidget& root, const std::string& name)
{
    return dynamic_cast<ui::CImage*>(Part(root, name));
}

// A filled cell as "name time place back", an empty or waiting one as "- back" with what
// it hides.
std::string Shown(CBriefingPlayerCell& cell)
{
    const std::string back = PictureOf(ImagePart(cell, "back"));
    // A hidden name is the sign of a cell without a player; its other texts are then left out of
    // the result.
    if (IsHiddenWidget(Part(cell, "user_name"))) {
        std::string state = "- " + back;
        // Each hidden part adds a word, so a waiting cell and an empty one differ in "no_waiting"
        // alone.
        for (const char* part : {"waiting", "medal", "avatar", "user_time"})
            state += IsHiddenWidget(Part(cell, part)) ? std::string(" no_") + part : "";
        return state;
    }
    return TextOf(Part(cell, "user_name")) + " " + TextOf(Part(cell, "user_time")) + " " +
        TextOf(Part(cell, "place")) + " " + back;
}

// The waiting mark is visible here, hence no "no_waiting" in the text; name, medal, avatar and
// time are hidden.
const char* const kWaiting = "- orange_back_for_goals no_medal no_avatar no_user_time";
// The data has come but there was nobody for this cell, so the waiting mark is hidden as well.
const char* const kEmpty = "- orange_back_for_goals no_waiting no_medal no_avatar no_user_time";

class FriendsLevelPanelTest : public test::CBriefingTest {
protected:
    void SetUp() override
    {
        CBriefingTest::SetUp();
        // A fatal failure inside the base's SetUp ends that function alone, so it has to be asked
        // for before going on.
        ASSERT_FALSE(HasFatalFailure());
        // The friend called "$43" has a name in the form of a text reference, which a briefing
        // button would turn into "Finish".
        SetPlayerAndFriends({"F1", "F2", "F3", "F4", "F6", "F7", "F8", "$43"}, kAvatar);
    }
    void TearDown() override
    {
        // The panel goes first, while everything the base has set up still exists.
        panel.reset();
        CBriefingTest::TearDown();
    }
    // The panel stands alone, in no window, and replaces the one opened before.
    void Open(int missionId) { panel = zj::misc::CRefPtr<CFriendsLevelPanel>(new CFriendsLevelPanel(missionId)); }
    Strings Cells()
    {
        Strings shown;
        for (CBriefingPlayerCell* cell : FindBriefingPlayerCells("/player", panel.get()))
            shown.push_back(Shown(*cell));
        return shown;
    }

    static constexpr const char* kAvatar = "http://pictures.test/f1.png";
    zj::misc::CRefPtr<CFriendsLevelPanel> panel;
};

TEST_F(FriendsLevelPanelTest, TheBestFriendsFillTheCellsAndTheLastIsKeptForThePlayer)
{
    // The boards are given out of order where that matters, and the cells go by rising time. In
    // the first case the player's 5000 is fifth, behind F4's 4000; the fourth cell is kept for the
    // player, so F4 drops out and the place shown is the cell's, 4. With the player second nothing
    // is kept, and F3 fills the last cell. A result of 0 counts as none, for a friend as for the
    // player.
    const struct {
        const char* name;
        // Each case has a mission of its own, so that none is filled from another's board.
        int mission;
        Strings board;
        Strings cells;
    } cases[] = {
        {"the player fifth", 3,
            {"F6:6000", "F1:1000", "F2:2000", "F3:3000", "F4:4000", "P:5000", "F7:7000", "F8:8000"},
            {"F1 00:01.000 Place 1 back_2", "F2 00:02.000 Place 2 back_2", "F3 00:03.000 Place 3 back_2",
                "P 00:05.000 Place 4 podlogka_golubaia"}},
        {"the player second, no cell kept", 4, {"F4:5000", "F3:4000", "F2:3000", "P:2000", "F1:1000"},
            {"F1 00:01.000 Place 1 back_2", "P 00:02.000 Place 2 podlogka_golubaia", "F2 00:03.000 Place 3 back_2",
                "F3 00:04.000 Place 4 back_2"}},
        {"two friends", 5, {"F1:1000", "F2:2000"},
            {"F1 00:01.000 Place 1 back_2", "F2 00:02.000 Place 2 back_2", kEmpty, kEmpty}},
        {"no result is skipped", 6, {"F1:0", "F2:2000"}, {"F2 00:02.000 Place 1 back_2", kEmpty, kEmpty, kEmpty}},
        {"a nickname is shown literally", 8, {"$43:3000"}, {"$43 00:03.000 Place 1 back_2", kEmpty, kEmpty, kEmpty}},
        {"the player without a result", 9, {"P:0", "F1:1000", "F2:2000", "F3:3000", "F4:4000", "F6:6000"},
            {"F1 00:01.000 Place 1 back_2", "F2 00:02.000 Place 2 back_2", "F3 00:03.000 Place 3 back_2",
                "F4 00:04.000 Place 4 back_2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.mission);
        // Checked before the delivery, so that the filled cells below can come from this board
        // alone.
        EXPECT_EQ(Cells(), Strings(4, kWaiting));
        DeliverLeaderboard(c.mission, c.board);
        RunFrame();
        EXPECT_EQ(Cells(), c.cells);
    }
}

TEST_F(FriendsLevelPanelTest, TheCellsWaitForTheDataAndAreFilledOnce)
{
    Open(3);
    for (int frame = 0; frame < 3; ++frame)
        RunFrame();
    // Frames alone change nothing; the cells keep waiting as long as no board has come.
    EXPECT_EQ(Cells(), Strings(4, kWaiting));
    DeliverLeaderboard(3, {"F1:1000"});
    RunFrame();
    const Strings filled = {"F1 00:01.000 Place 1 back_2", kEmpty, kEmpty, kEmpty};
    EXPECT_EQ(Cells(), filled);
    // Answered: new data no longer reaches the panel.
    DeliverLeaderboard(3, {"F2:500", "F1:1000"});
    RunFrame();
    // Had the second board been used, F2 with 500 would stand in the first cell.
    EXPECT_EQ(Cells(), filled);
}

TEST_F(FriendsLevelPanelTest, AFilledPanelShowsTheNewPlacesOnTheNextRun)
{
    Open(3);
    DeliverLeaderboard(3, {"F1:1000", "P:2000"});
    RunFrame();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(Cells(), (Strings{"F1 00:01.000 Place 1 back_2", "P 00:02.000 Place 2 podlogka_golubaia", kEmpty, kEmpty}));
    DeliverLeaderboard(3, {"F1:1000", "P:500"});
    // The panel no longer listens after its first fill, so the test calls the handler itself.
    EXPECT_TRUE(panel->OnLeaderboard(true, 0));
    // The player's 500 now beats F1's 1000: the two change cells, and the blue back moves along
    // with the player.
    EXPECT_EQ(Cells(), (Strings{"P 00:00.500 Place 1 podlogka_golubaia", "F1 00:01.000 Place 2 back_2", kEmpty, kEmpty}));
    EXPECT_FALSE(panel->OnLeaderboard(false, 0)) << "nothing received";
}

TEST_F(FriendsLevelPanelTest, APanelGoneBeforeItsDataIsNotCalled)
{
    Open(3);
    RunFrame();
    // This drops the panel while its request is still open. There is nothing to compare
    // afterwards: the test holds if the delivery and the frames run through without touching the
    // deleted panel.
    panel.reset();
    DeliverLeaderboard(3, {"F1:1000"});
    RunFrame();
    RunFrame();
}

TEST_F(FriendsLevelPanelTest, AnAvatarIsAskedForUntilItIsThereAndKeepsTheCellsSize)
{
    // The picture has to be on offer before the cells are filled, as they ask for it from then on.
    served.served[kAvatar] = test::SocialTestPicture("pixel.png");
    Open(3);
    DeliverLeaderboard(3, {"F1:1000", "F2:2000"});
    // In the tree, so that the frames update its cells.
    root->AddChild(panel);
    RunFrame();
    const std::vector<CBriefingPlayerCell*> cells = FindBriefingPlayerCells("/player", panel.get());
    ASSERT_EQ(cells.size(), 4u);
    // F2 has no picture address, and the cell counts that as loaded, so it does not go on asking.
    EXPECT_TRUE(cells[1]->IsAvatarLoaded()) << "an empty address";
    // The picture takes some frames to arrive; five is the limit before the test gives up.
    for (int frame = 0; frame < 5 && !cells[0]->IsAvatarLoaded(); ++frame)
        RunFrame();
    ASSERT_TRUE(cells[0]->IsAvatarLoaded());
    const AvatarEntry* entry = AvatarCache::FindEntry(kAvatar);
    ASSERT_NE(entry, nullptr);
    ui::CImage* avatar = ImagePart(*cells[0], "avatar");
    // The cell shows the cache's own texture and holds no second copy.
    EXPECT_EQ(avatar->GetImage().GetTexture(), entry->texture);
    // The size stays the 8 x 8 of the cell's template, whatever the picture's own size is.
    EXPECT_EQ(avatar->GetSize().x, 8.0f);
    EXPECT_EQ(avatar->GetSize().y, 8.0f);
    // Several frames passed while the picture was on its way, yet just one download was started.
    EXPECT_EQ(served.started, Strings{kAvatar});
    EXPECT_EQ(AvatarCache::FindEntry(""), nullptr);
    // The base's root outlives the panel's part in the test, so the panel is taken out before
    // TearDown lets go of it.
    root->RemoveChild(panel);
}

// The cell's own layout attributes apply only when its template has every part.
class BriefingPlayerCellLoadTest : public test::CBriefingTest, public testing::WithParamInterface<bool> {
protected:
    // The template is cut in the constructor because the test framework runs it before SetUp,
    // where the base puts its content in place.
    BriefingPlayerCellLoadTest()
    {
        if (!GetParam()) {
            // Removes the label from its opening bracket up to and including the closing "/>".
            // With the label at 100 and "/>" at 140 that is 140 + 2 - 100 = 42 characters.
            const size_t place = playerSlotTemplate.find("<label id='place'");
            playerSlotTemplate.erase(place, playerSlotTemplate.find("/>", place) + 2 - place);
        }
    }
};

TEST_P(BriefingPlayerCellLoadTest, TheLayoutsMedalBackAndPlaceNeedAllParts)
{
    const bool complete = GetParam();
    const zj::misc::CRefPtr<ui::CWindow> window = OpenLayout("player_cell_window");
    const std::vector<CBriefingPlayerCell*> cells = FindBriefingPlayerCells("/player", window.get());
    ASSERT_EQ(cells.size(), 1u);
    // With the label gone the cell leaves all the layout's attributes unused: the medal stays
    // visible and the back keeps the template's "px".
    EXPECT_EQ(Part(*cells[0], "place") != nullptr, complete);
    EXPECT_EQ(IsHiddenWidget(Part(*cells[0], "medal")), complete);
    EXPECT_EQ(PictureOf(ImagePart(*cells[0], "back")), complete ? "back_2" : "px");
    if (complete) {
        // Before the first fill the label shows the raw pattern; Set puts the place into it.
        EXPECT_EQ(TextOf(Part(*cells[0], "place")), "P%d");
        cells[0]->Set(u"Ann", 61000, "", "back_2", 3);
        EXPECT_EQ(TextOf(Part(*cells[0], "place")), "P3");
        // Each fill starts again from the layout's template.
        cells[0]->Set(u"Ann", 61000, "", "back_2", 5);
        // If the fill worked on the text already shown, "P3" would have no %d left and would stay
        // as it is.
        EXPECT_EQ(TextOf(Part(*cells[0], "place")), "P5");
        // 61000 ms are one minute and one second.
        EXPECT_EQ(TextOf(Part(*cells[0], "user_time")), "01:01.000");
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, BriefingPlayerCellLoadTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "AllParts" : "NoPlace"; });

} // namespace
} // namespace game
