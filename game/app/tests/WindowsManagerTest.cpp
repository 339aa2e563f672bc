#include "GameTestSupport.h"

#include "engine/core/tests/SteppedTime.h"
#include "engine/gui/WidgetManager.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/WindowsManager.h"
#include "game/app/testing/TestGameApplication.h"
#include "platform/window/ScriptedWindowBackend.h"

#include <gtest/gtest.h>

namespace game {
namespace {

using test::CRecordingWindow;

class WindowsManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::window::SetWindowBackend(&backend);
        app = std::make_unique<test::CTestGameApplication>();
    }
    void TearDown() override
    {
        app.reset();
        platform::window::SetWindowBackend(nullptr);
    }

    // The widget manager installs the new root in its update, as the engine's frame does.
    void SetRoot(const zj::gui::CWindowPtr& root)
    {
        app->SetRootWindow(root);
        app->GetWidgetManager().Update();
    }
    zj::misc::CRefPtr<CRecordingWindow> Window(const std::string& name)
    {
        return zj::misc::CRefPtr<CRecordingWindow>(new CRecordingWindow(name, record));
    }

    zj::test::CScopedTimeManager time;
    platform::window::CScriptedWindowBackend backend;
    std::unique_ptr<test::CTestGameApplication> app;
    std::vector<std::string> record;
};

// Each queued window opens over the one before: three stack, one a frame.
TEST_F(WindowsManagerTest, OpensOneQueuedWindowPerFrameInOrderEachOverTheLast)
{
    SetRoot(zj::gui::CWindowPtr(new zj::gui::CBaseWindow()));
    CWindowsManager& manager = *app->GetWindowsManager();
    EXPECT_TRUE(manager.IsEmpty());
    for (const char* name : {"first", "second", "third"})
        manager.EnqueueWindow(Window(name).get());
    EXPECT_FALSE(manager.IsEmpty());
    std::vector<std::vector<std::string>> frames;
    for (int frame = 0; frame < 4; ++frame) {
        record.clear();
        manager.Update();
        frames.push_back(record);
    }
    EXPECT_EQ(frames, (std::vector<std::vector<std::string>>{{"first shown"}, {"second shown"}, {"third shown"}, {}}));
    EXPECT_TRUE(manager.IsEmpty());
    std::vector<std::string> chain;
    for (zj::gui::CWindowPtr w = app->GetRootWidget()->GetModalWindow(); w; w = w->GetModalWindow())
        chain.emplace_back(w->GetName().GetText());
    EXPECT_EQ(chain, (std::vector<std::string>{"first", "second", "third"}));
}

// A dialog over the root gets the queued window; a closing one holds it back until it is
// gone, and the root gets it then.
TEST_F(WindowsManagerTest, OpensOverTheRootsModalChildAndWaitsForAClosingOne)
{
    const zj::gui::CWindowPtr root(new zj::gui::CBaseWindow());
    SetRoot(root);
    const zj::misc::CRefPtr<CRecordingWindow> dialog = Window("dialog");
    root->ShowModal(dialog);
    CWindowsManager& manager = *app->GetWindowsManager();
    const zj::misc::CRefPtr<CRecordingWindow> queued = Window("queued");
    manager.EnqueueWindow(queued.get());
    record.clear();
    manager.Update();
    EXPECT_EQ(record, std::vector<std::string>{"queued shown"});
    EXPECT_EQ(dialog->GetModalWindow(), queued);
    EXPECT_EQ(root->GetModalWindow(), dialog);

    queued->Close(false);
    manager.EnqueueWindow(Window("later").get());
    record.clear();
    for (int frame = 0; frame < 3 && dialog->GetModalWindow(); ++frame) {
        manager.Update();
        EXPECT_TRUE(record.empty());
        root->UpdateTree();
    }
    ASSERT_EQ(dialog->GetModalWindow(), nullptr);
    manager.Update();
    EXPECT_EQ(record, std::vector<std::string>{"later shown"});
    EXPECT_STREQ(dialog->GetModalWindow()->GetName().GetText(), "later");
}

TEST_F(WindowsManagerTest, WaitsWithoutARootAndWhileTheRootCloses)
{
    CWindowsManager& manager = *app->GetWindowsManager();
    manager.EnqueueWindow(Window("queued").get());
    manager.Update();
    EXPECT_TRUE(record.empty());

    const zj::misc::CRefPtr<CRecordingWindow> closing = Window("root");
    SetRoot(closing);
    record.clear();
    closing->Close(false);
    ASSERT_TRUE(closing->IsClosing());
    manager.Update();
    EXPECT_TRUE(record.empty());

    const zj::gui::CWindowPtr removed(new zj::gui::CBaseWindow());
    removed->AddFlags(8);
    SetRoot(removed);
    manager.Update();
    EXPECT_TRUE(record.empty());
    EXPECT_FALSE(manager.IsEmpty());

    SetRoot(zj::gui::CWindowPtr(new zj::gui::CBaseWindow()));
    manager.Update();
    EXPECT_EQ(record, std::vector<std::string>{"queued shown"});
    EXPECT_TRUE(manager.IsEmpty());
}

// The queue holds its own reference: a window somebody else holds outlives the manager,
// one that nobody holds goes with it unopened.
TEST_F(WindowsManagerTest, DestructionReleasesOnlyTheQueuesReferences)
{
    bool heldDestroyed = false;
    bool orphanDestroyed = false;
    const zj::misc::CRefPtr<CRecordingWindow> held(new CRecordingWindow("held", record, &heldDestroyed));
    {
        CWindowsManager manager;
        manager.EnqueueWindow(held.get());
        manager.EnqueueWindow(new CRecordingWindow("orphan", record, &orphanDestroyed));
        manager.EnqueueWindow(nullptr);
        EXPECT_EQ(held->GetRefCount(), 2u);
    }
    EXPECT_FALSE(heldDestroyed);
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_TRUE(orphanDestroyed);
    EXPECT_TRUE(record.empty());
}

// A game window closes over frames: hidden at the next update, flagged removed at the one
// after, then closed and released by its owner's update.
TEST_F(WindowsManagerTest, GameWindowClosesThroughItsOwnerOverFrames)
{
    const zj::misc::CRefPtr<CRecordingWindow> root = Window("root");
    zj::misc::CRefPtr<CRecordingWindow> child = Window("child");
    EXPECT_STREQ(child->GetName().GetText(), "child");
    EXPECT_FALSE(child->IsLayoutLoaded());
    root->ShowModal(child);
    ASSERT_EQ(root->GetModalWindow(), child);
    root->UpdateTree();
    root->OnBack();
    EXPECT_EQ(record, (std::vector<std::string>{"child shown", "root back", "child back"}));
    EXPECT_TRUE(child->IsClosing());
    EXPECT_FALSE(root->IsClosing());
    root->UpdateTree();
    EXPECT_EQ(child->GetFlags() & 9u, 1u);
    root->UpdateTree();
    EXPECT_EQ(child->GetFlags() & 8u, 8u);
    root->UpdateTree();
    EXPECT_EQ(root->GetModalWindow(), nullptr);
    EXPECT_EQ(child->GetRefCount(), 1u);
    child.reset();
    // The child's close callback closed the root after it.
    EXPECT_TRUE(root->IsClosing());
    root->SetDimOwner(false);
    EXPECT_FALSE(root->GetDimOwner());
}

// A root game window on its way out, frame by frame, never gets the queued window; its
// successor does.
TEST_F(WindowsManagerTest, QueuedWindowWaitsUntilTheClosingRootIsGone)
{
    const zj::misc::CRefPtr<CRecordingWindow> root = Window("root");
    SetRoot(root);
    CWindowsManager& manager = *app->GetWindowsManager();
    manager.EnqueueWindow(Window("queued").get());
    root->Close(false);
    record.clear();
    for (int frame = 0; frame < 3; ++frame) {
        root->UpdateTree();
        manager.Update();
    }
    EXPECT_EQ(root->GetFlags() & 8u, 8u);
    EXPECT_TRUE(record.empty());
    SetRoot(Window("next"));
    record.clear();
    manager.Update();
    EXPECT_EQ(record, std::vector<std::string>{"queued shown"});
}

} // namespace
} // namespace game
