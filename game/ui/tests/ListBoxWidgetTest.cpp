/*
 * Exercises a list box that stacks its items, resizes itself to fit them and hands the overflow to
 * a second box, its slave. Boxes are loaded from layout text into a shared parent, because a slave
 * is found by name among the siblings already there. Items then go in through the box and come out
 * by RemoveItem, which just unlists them, or TakeItem, which also marks them for removal and
 * refills from the slave. Lists, parents, positions and sizes show where the items went.
 */
#include "RecordingItem.h"
#include "UiTestSupport.h"

#include "engine/gui/tests/WidgetTestSupport.h"
#include "game/ui/ListBoxWidget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace game {
namespace {

using BoxPtr = zj::misc::CRefPtr<CListBoxWidget>;
using ui::test::CRecordingItemPtr;
using ui::test::MakeItem;
using zj::res::MakeKey;

class ListBoxWidgetTest : public ui::test::CUiTest {
protected:
    // The host must be started before the parent can be hung below its root.
    void SetUp() override
    {
        CUiTest::SetUp();
        Start(200, 150);
        parent = zj::gui::CWidgetPtr(new zj::gui::CWidget(zj::res::EmptyKey(), 0, 0));
        root->AddChild(parent);
    }
    void TearDown() override
    {
        // Lets go of the test's reference before the base takes the widget tree down.
        parent.reset();
        CUiTest::TearDown();
    }

    // The parent's children from the layout's elements, in their order.
    void LoadParent(const std::string& elements)
    {
        // The outer element stands for the parent itself, so its contents load as the parent's
        // children. Their order matters: it decides which siblings a box can find.
        const zj::gui::test::CLayout layout("<widget>" + elements + "</widget>");
        parent->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    }
    BoxPtr Box(const std::string& name) const
    {
        // A missing child or one of another type records a failure and still returns null, so
        // callers should ask only for boxes they have loaded.
        BoxPtr box(dynamic_cast<CListBoxWidget*>(parent->FindChildWidget(MakeKey(name), false).get()));
        EXPECT_TRUE(box) << name;
        return box;
    }
    // A box from one layout element, in the parent.
    BoxPtr LoadBox(const std::string& attributes)
    {
        LoadParent("<listbox_widget id='box' " + attributes + "/>");
        return Box("box");
    }
    std::vector<CRecordingItemPtr> Add(CListBoxWidget& box, int count, float width = 30, float height = 20)
    {
        return ui::test::AddItems(box, count, width, height);
    }
    static bool Holds(const CListBoxWidget& box, const zj::gui::CWidgetPtr& item)
    {
        return std::find(box.GetItems().begin(), box.GetItems().end(), item) != box.GetItems().end();
    }
    static bool Removed(const zj::gui::CWidgetPtr& item)
    {
        // Tests the mark, not the tree: a marked item can remain a child until the next frame.
        return (item->GetFlags() & zj::gui::CBaseWidget::kRemoved) != 0;
    }

    ui::test::CWidgetRegistryGuard registry;
    zj::gui::CWidgetPtr parent;
};

// A missing max_items means no limit, stored as -1, whereas an empty one reads as 0. Only "true"
// of the two spellings tried turns the box horizontal.
TEST_F(ListBoxWidgetTest, LoadReadsTheAttributes)
{
    const struct {
        const char* attributes;
        bool horizontal;
        int32_t maxItems;
        const char* slave;
    } cases[] = {
        {"", false, -1, ""},
        {"horizontal='true' max_items='3' slave='other'", true, 3, "other"},
        {"horizontal='yes' max_items=''", false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The parent is reused, so the previous row's box must go before another of the same name
        // is looked up.
        parent->RemoveAllChildren(false);
        const BoxPtr box = LoadBox(c.attributes);
        EXPECT_EQ(box->IsHorizontal(), c.horizontal);
        EXPECT_EQ(box->GetMaxItems(), c.maxItems);
        EXPECT_EQ(box->GetSlaveName(), c.slave);
    }
}

// The box starts 100 wide at 0, so its centre is 50. Two items of 30 make it 60 wide at 50 - 30 =
// 20; after the removal it is 30 wide at 50 - 15 = 35.
TEST_F(ListBoxWidgetTest, AHorizontalBoxGrowsAboutItsCentre)
{
    const BoxPtr box = LoadBox("horizontal='true' width='100' height='40'");
    const std::vector<CRecordingItemPtr> items = Add(*box, 2);
    EXPECT_EQ(items[0]->GetPosition(false).x, 0);
    EXPECT_EQ(items[1]->GetPosition(false).x, 30);
    EXPECT_EQ(box->GetSize().x, 60);
    EXPECT_EQ(box->GetSize().y, 20);
    EXPECT_EQ(box->GetPosition(false).x, 20);

    // A removal moves the later item back and keeps the centre where it was at first.
    EXPECT_EQ(box->RemoveItem(items[0]), items[0]);
    EXPECT_EQ(items[1]->GetPosition(false).x, 0);
    EXPECT_EQ(box->GetSize().x, 30);
    EXPECT_EQ(box->GetPosition(false).x, 35);
}

TEST_F(ListBoxWidgetTest, AVerticalBoxShrinksWhenAnItemIsRemoved)
{
    const BoxPtr box = LoadBox("width='100' height='100'");
    const std::vector<CRecordingItemPtr> items = Add(*box, 3);
    // Three items of height 20; the loaded height of 100 does not act as a minimum.
    EXPECT_EQ(box->GetSize().y, 60);
    EXPECT_EQ(box->RemoveItem(items[0]), items[0]);
    EXPECT_EQ(items[1]->GetPosition(false).y, 0);
    EXPECT_EQ(items[2]->GetPosition(false).y, 20);
    EXPECT_EQ(box->GetSize().x, 30);
    EXPECT_EQ(box->GetSize().y, 40);
    // Removed from the items only: still a child.
    EXPECT_EQ(items[0]->GetParent(), box.get());
    EXPECT_FALSE(Removed(items[0]));
    // The item is still a child but no longer listed, so a second removal finds nothing and
    // returns null.
    EXPECT_EQ(box->RemoveItem(items[0]), nullptr);

    EXPECT_EQ(box->RemoveItem(items[1]), items[1]);
    EXPECT_EQ(box->RemoveItem(items[2]), items[2]);
    // An emptied box collapses to nothing rather than going back to its loaded 100 by 100.
    EXPECT_EQ(box->GetSize().x, 0);
    EXPECT_EQ(box->GetSize().y, 0);
}

// The maximum matters only with a usable slave: with 3 and a slave the fourth item moves on,
// without one all four stay. A maximum of 0 passes everything on.
TEST_F(ListBoxWidgetTest, AFullBoxPassesItemsToItsSlave)
{
    const struct {
        const char* what;
        const char* box;
        size_t inBox;
        size_t inSlave;
    } cases[] = {
        {"three, then the slave", "max_items='3' slave='slave'", 3, 1},
        {"no slave named", "max_items='3'", 4, 0},
        {"the named slave missing", "max_items='3' slave='nobody'", 4, 0},
        {"no maximum", "slave='slave'", 4, 0},
        {"an empty maximum", "max_items='' slave='slave'", 0, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        parent->RemoveAllChildren(false);
        LoadParent(std::string("<listbox_widget id='slave'/><listbox_widget id='box' ") + c.box + "/>");
        const BoxPtr box = Box("box");
        const BoxPtr slave = Box("slave");
        const std::vector<CRecordingItemPtr> items = Add(*box, 4);
        EXPECT_EQ(box->GetItems().size(), c.inBox);
        EXPECT_EQ(slave->GetItems().size(), c.inSlave);
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i]->GetParent(), i < c.inBox ? box.get() : slave.get()) << i;
        if (c.inSlave > 0) {
            // The first item passed on starts at the top of the slave; it does not keep the offset
            // it would have had in the full box.
            EXPECT_EQ(items[c.inBox]->GetPosition(false).y, 0);
        }
    }
}

// The search happens when the box gets its parent, so a sibling that comes later in the layout is
// not there to be found.
TEST_F(ListBoxWidgetTest, TheSlaveIsADirectSiblingAddedBeforeTheBox)
{
    const struct {
        const char* what;
        const char* layout;
        bool found;
    } cases[] = {
        {"added before", "<listbox_widget id='s'/><listbox_widget id='box' slave='s'/>", true},
        {"added after", "<listbox_widget id='box' slave='s'/><listbox_widget id='s'/>", false},
        {"a grandchild", "<widget id='holder'><listbox_widget id='s'/></widget><listbox_widget id='box' slave='s'/>",
            false},
        {"not a list box", "<widget id='s'/><listbox_widget id='box' slave='s'/>", false},
        {"itself", "<listbox_widget id='box' slave='box'/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        parent->RemoveAllChildren(false);
        LoadParent(c.layout);
        const BoxPtr box = Box("box");
        // The slave is looked up only in the row that expects it, since Box reports a failure for
        // a name that is no list box.
        EXPECT_EQ(box->GetSlave(), c.found ? Box("s").get() : nullptr);
    }
}

TEST_F(ListBoxWidgetTest, ASlaveTheParentNoLongerHoldsIsNotUsed)
{
    LoadParent("<listbox_widget id='slave'/><listbox_widget id='box' max_items='1' slave='slave'/>");
    const BoxPtr box = Box("box");
    zj::misc::CRefPtr<CListBoxWidget> slave = Box("slave");
    parent->RemoveChild(slave);
    parent->UpdateTree();
    // Drops the last reference held here, so the box has to notice by itself that the slave has
    // left the parent.
    slave.reset();
    EXPECT_EQ(box->GetSlave(), nullptr);
    Add(*box, 2);
    // With the slave gone the maximum of 1 no longer holds and both items stay.
    EXPECT_EQ(box->GetItems().size(), 2u);
}

// Four items with a maximum of 2 start as 0 and 1 in the box, 2 and 3 in the slave.
TEST_F(ListBoxWidgetTest, TakingAnItemRefillsFromTheSlave)
{
    LoadParent("<listbox_widget id='slave'/><listbox_widget id='box' max_items='2' slave='slave'/>");
    const BoxPtr box = Box("box");
    const BoxPtr slave = Box("slave");
    const std::vector<CRecordingItemPtr> items = Add(*box, 4);

    // The slave's oldest item comes back after the box's last one.
    box->TakeItem(items[0]);
    EXPECT_TRUE(Removed(items[0]));
    EXPECT_EQ(box->GetItems(), (std::vector<zj::gui::CWidgetPtr>{items[1], items[2]}));
    EXPECT_EQ(items[1]->GetPosition(false).y, 0);
    EXPECT_EQ(items[2]->GetPosition(false).y, 20);
    EXPECT_EQ(items[2]->GetParent(), box.get());
    // Moving between boxes must not leave the removal mark on the item, or the next frame would
    // drop it.
    EXPECT_FALSE(Removed(items[2]));
    EXPECT_EQ(box->GetSize().y, 40);
    EXPECT_EQ(slave->GetItems(), (std::vector<zj::gui::CWidgetPtr>{items[3]}));
    EXPECT_EQ(items[3]->GetPosition(false).y, 0);
    // A moved item leaves the slave's children at once, unlike a taken one, which goes with the
    // next frame.
    EXPECT_EQ(slave->GetChildIterator().size(), 1u);
    EXPECT_EQ(slave->GetSize().y, 20);

    // A slave's item is taken from the slave.
    box->TakeItem(items[3]);
    // The call goes to the box although the slave holds the item; the box keeps its two items and
    // needs no refill.
    EXPECT_TRUE(Removed(items[3]));
    EXPECT_TRUE(slave->GetItems().empty());
    EXPECT_EQ(slave->GetSize().y, 0);
    EXPECT_EQ(box->GetItems().size(), 2u);

    // With the slave empty nothing comes back.
    box->TakeItem(items[1]);
    EXPECT_EQ(box->GetItems(), (std::vector<zj::gui::CWidgetPtr>{items[2]}));
    EXPECT_EQ(items[2]->GetPosition(false).y, 0);

    // Neither's item: nothing changes.
    const CRecordingItemPtr stranger = MakeItem(30, 20);
    parent->AddChild(stranger);
    box->TakeItem(stranger);
    EXPECT_FALSE(Removed(stranger));
    EXPECT_EQ(box->GetItems().size(), 1u);

    // Marked items leave the tree during this frame, after which the children match the lists
    // again.
    Frame();
    EXPECT_EQ(box->GetChildIterator().size(), 1u);
    EXPECT_TRUE(slave->GetChildIterator().empty());
    EXPECT_EQ(items[0]->GetParent(), nullptr);
}

TEST_F(ListBoxWidgetTest, SlaveCyclesKeepTheItemInTheBoxThatWouldPassItBack)
{
    // Named as its own slave.
    BoxPtr self = LoadBox("max_items='1' slave='box'");
    // A box cannot be its own slave, so the maximum of 1 is ignored and the three items stay.
    Add(*self, 3);
    EXPECT_EQ(self->GetItems().size(), 3u);

    // Two boxes each other's slaves: the first is given its parent again once the second
    // is there.
    parent->RemoveAllChildren(false);
    LoadParent("<listbox_widget id='a' max_items='1' slave='b'/><listbox_widget id='b' max_items='1' slave='a'/>");
    const BoxPtr a = Box("a");
    const BoxPtr b = Box("b");
    EXPECT_EQ(a->GetSlave(), nullptr);
    // When a was loaded, b did not exist yet. Giving a its parent again repeats the search and
    // closes the cycle.
    a->SetParent(parent.get());
    ASSERT_EQ(a->GetSlave(), b.get());
    ASSERT_EQ(b->GetSlave(), a.get());
    // The first item fills a and the second goes to b. The third is passed to b too, which is full
    // but would only send it back, so b keeps it: 1 and 2.
    Add(*a, 3);
    EXPECT_EQ(a->GetItems().size(), 1u);
    EXPECT_EQ(b->GetItems().size(), 2u);
    // The same in the other direction: b is full and passes the item to a, which keeps it although
    // it is full as well.
    Add(*b, 1);
    EXPECT_EQ(a->GetItems().size(), 2u);
    EXPECT_EQ(b->GetItems().size(), 2u);
}

TEST_F(ListBoxWidgetTest, ItemsAreUpdatedOncePerFrame)
{
    const BoxPtr box = LoadBox("");
    const std::vector<CRecordingItemPtr> items = Add(*box, 2);
    for (int i = 0; i < 5; ++i)
        Frame();
    // An item is both listed and a child of the box; being updated through both would count 10
    // here.
    EXPECT_EQ(items[0]->updates, 5);
    EXPECT_EQ(items[1]->updates, 5);
}

} // namespace
} // namespace game
