/*
 * Runs a popup queue inside a window that gives it a turn each frame, and checks which window is
 * up, who owns it and when it is destroyed. The fixture shows the owner as the root's modal child,
 * so the popups become modal children one level below. Windows made by the fixture write to one
 * shared record, which gives the order of showing, and may set a flag once they are gone.
 */
#include "UiTestSupport.h"

#include "engine/res/KeyStringValue.h"
#include "game/ui/PopupQueue.h"

#include <string>
#include <vector>

namespace game::ui::test {
namespace {

using WindowPtr = zj::misc::CRefPtr<CWindow>;

// A window that holds a queue and offers it a turn every frame, as the start and map
// windows do.
class CQueueOwner : public CWindow {
public:
    CQueueOwner() : CWindow(zj::res::EmptyKey()) {}
    void Update() override
    {
        CWindow::Update();
        popups.ShowNext();
    }
    PopupQueue popups{this};
};

class PopupQueueTest : public CUiTest {
protected:
    void SetUp() override
    {
        CUiTest::SetUp();
        Start();
        owner = new CQueueOwner;
        root->ShowModal(owner);
        Frame();
    }
    void TearDown() override
    {
        if (root)
            root->CloseModal();
        owner.reset();
        CUiTest::TearDown();
    }
    CQueueOwner& Owner() { return static_cast<CQueueOwner&>(*owner); }
    WindowPtr Popup(const std::string& name, bool* destroyed = nullptr)
    {
        // The name comes back in the record, so "first" is logged as "first shown".
        return WindowPtr(new game::test::CRecordingWindow(name, record, destroyed));
    }
    // Frames until the owner has no modal child or another one than window.
    void RunWhileShown(CWindow* window)
    {
        // At most ten frames, so a window that stays up fails the caller's next check instead of
        // hanging the test. The pointer is only compared, so the window may be destroyed during
        // the loop.
        for (int i = 0; i < 10 && owner->GetModalWindow().get() == window; ++i)
            Frame();
    }

    WindowPtr owner;
    std::vector<std::string> record;
};

TEST_F(PopupQueueTest, PushedWindowsShowOneAfterAnotherOverTheOwner)
{
    bool firstGone = false;
    WindowPtr first = Popup("first", &firstGone);
    WindowPtr second = Popup("second");
    Owner().popups.Push(first);
    Owner().popups.Push(second);
    // No frame has run since the pushes: the first push shows its window itself. The queue is not
    // empty because of the second window; a shown window no longer counts.
    EXPECT_EQ(owner->GetModalWindow(), first);
    EXPECT_EQ(first->GetOwner(), owner.get());
    EXPECT_FALSE(Owner().popups.IsEmpty());
    Frame();
    Frame();
    EXPECT_EQ(owner->GetModalWindow(), first) << "the second waits while the first is up";
    EXPECT_EQ(record, std::vector<std::string>{"first shown"});

    first->Close(false);
    // The test's own reference would keep the window alive and firstGone false.
    first.reset();
    RunWhileShown(static_cast<CWindow*>(owner->GetModalWindow().get()));
    EXPECT_TRUE(firstGone);
    EXPECT_EQ(owner->GetModalWindow(), second);
    EXPECT_EQ(second->GetOwner(), owner.get());
    EXPECT_TRUE(Owner().popups.IsEmpty());
    EXPECT_EQ(record, (std::vector<std::string>{"first shown", "second shown"}));
}

TEST_F(PopupQueueTest, APushWhileTheOwnerHasAModalChildShowsNothing)
{
    WindowPtr other = Popup("other");
    // Shown directly, not through the queue, yet it holds the queue back all the same.
    owner->ShowModal(other);
    WindowPtr queued = Popup("queued");
    Owner().popups.Push(queued);
    EXPECT_EQ(owner->GetModalWindow(), other);
    EXPECT_FALSE(Owner().popups.IsEmpty());
    Owner().popups.ShowNext();
    EXPECT_EQ(owner->GetModalWindow(), other);
    EXPECT_EQ(record, std::vector<std::string>{"other shown"});

    other->Close(false);
    RunWhileShown(other.get());
    EXPECT_EQ(owner->GetModalWindow(), queued);
}

TEST_F(PopupQueueTest, AnEmptyQueueShowsNothing)
{
    EXPECT_TRUE(Owner().popups.IsEmpty());
    Owner().popups.ShowNext();
    EXPECT_EQ(owner->GetModalWindow(), nullptr);
}

TEST_F(PopupQueueTest, AWindowStillQueuedGoesWithTheQueue)
{
    bool shownGone = false;
    bool queuedGone = false;
    {
        WindowPtr shown = Popup("shown", &shownGone);
        WindowPtr queued = Popup("queued", &queuedGone);
        Owner().popups.Push(shown);
        Owner().popups.Push(queued);
    }
    // The block's references are gone by now.
    EXPECT_FALSE(queuedGone) << "the queue holds it";
    // The root's reference goes here and the fixture's on the next line; the queue is a member of
    // the owner and goes with it.
    root->CloseModal();
    owner.reset();
    EXPECT_TRUE(queuedGone);
    EXPECT_TRUE(shownGone);
    EXPECT_EQ(record, std::vector<std::string>{"shown shown"});
}

} // namespace
} // namespace game::ui::test
