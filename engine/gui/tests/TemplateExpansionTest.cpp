// Hostile layouts: templates that hold widgets naming them again, chains that multiply
// or nest past the bounds, and many siblings in one container.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/TemplateExpansion.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/WidgetTestSupport.h"
#include "engine/res/GuiAssetDesc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CLayout;
using zj::res::MakeKey;

using zj::test::Logged;

// The document's first child is the window and the next sibling is its templates. Both are
// dereferenced, so both must be present. Types are registered before Load, which creates widgets
// from element names.
zj::misc::CRefPtr<CWindow> LoadWindow(const CLayout& layout)
{
    RegisterWidgetTypes();
    zj::misc::CRefPtr<CWindow> window(new CWindow);
    const zj::core::CSettingsGroup* node = layout.Node().GetFirstChild();
    window->Load(*node, *node->GetNextSibling());
    return window;
}

// A window loaded from the document's first element with its second as the templates.
struct CLoadedWindow {
    explicit CLoadedWindow(const std::string& xml) : layout(xml), window(LoadWindow(layout)) {}
    // The children the layout made: those beyond the parts of a window loaded empty.
    size_t Made() const
    {
        // A window has parts of its own even when its layout is empty, so a bare window is loaded
        // and its children are subtracted. The result counts only direct children, not widgets
        // nested deeper.
        const CLayout none("<doc><w/><templates/></doc>");
        return window->GetChildIterator().size() - LoadWindow(none)->GetChildIterator().size();
    }
    // The order of these two members matters: they are initialised as declared, and LoadWindow
    // reads the layout, so the layout must come first.
    CLayout layout;
    zj::misc::CRefPtr<CWindow> window;
};

// Templates t1 .. t<levels>, each holding one widget of kind naming the next by attribute.
std::string Chain(int levels, const std::string& kind, const std::string& attribute, const std::string& extra)
{
    std::string xml = "<doc><w><" + kind + "_widget " + attribute + "=\"t1\"/></w><templates>";
    for (int level = 1; level <= levels; ++level) {
        xml += "<" + kind + "_template id=\"t" + std::to_string(level) + "\"" + extra + ">";
        // The last template stays empty and ends the chain. For two levels, the window's widget
        // names t1, t1 holds a widget naming t2, and t2 holds nothing.
        if (level < levels)
            xml += "<" + kind + "_widget " + attribute + "=\"t" + std::to_string(level + 1) + "\"/>";
        xml += "</" + kind + "_template>";
    }
    // The label template is added for every kind, because button chains pass label_template="l" as
    // extra and need it to exist.
    return xml + "<label_template id=\"l\"/></templates></doc>";
}

struct CCycleCase {
    const char* name;
    const char* xml;
    const char* logged; // the line naming the template
};

class TemplateCycles : public testing::TestWithParam<CCycleCase> {};

TEST_P(TemplateCycles, EndWithALoggedLineAndMakeNothing)
{
    // The log is shared by the tests in this process, so a line is counted before and after and
    // only the difference is checked.
    const size_t before = Logged(GetParam().logged);
    CLoadedWindow loaded(GetParam().xml);
    // The outermost widget goes too: a cycle found deep inside discards everything the layout
    // would have made, not just the inner widget.
    EXPECT_EQ(loaded.Made(), 0u);
    EXPECT_EQ(Logged(GetParam().logged), before + 1);
}

// Each case closes the loop by a different route: a widget directly in the button's template, one
// wrapped in a vbox, and one inside the named object that supplies the edit field's scroll bar.
INSTANTIATE_TEST_SUITE_P(Table, TemplateCycles,
    testing::Values(
        CCycleCase{"TheButtonsLabel",
            "<doc><w><button_widget id=\"b\" button_template=\"t\"/></w><templates>"
            "<button_template id=\"t\" label_template=\"l\"><button_widget button_template=\"t\"/></button_template>"
            "<label_template id=\"l\"/></templates></doc>",
            "template button_template 't' is loaded within itself"},
        CCycleCase{"TheComboBoxsParts",
            "<doc><w><combobox_widget combobox_template=\"c\"/></w><templates>"
            "<combobox_template id=\"c\"><vbox><combobox_widget combobox_template=\"c\"/></vbox></combobox_template>"
            "</templates></doc>",
            "template combobox_template 'c' is loaded within itself"},
        CCycleCase{"TheEditFieldsScrollBar",
            "<doc><w><edit_widget edit_template=\"e\" vert_scroll=\"true\"/></w><templates>"
            "<edit_template id=\"e\"><named_object name=\"vertical_scroll\"><vertical_scroll>"
            "<edit_widget edit_template=\"e\" vert_scroll=\"true\"/></vertical_scroll></named_object>"
            "</edit_template></templates></doc>",
            "template edit_template 'e' is loaded within itself"}),
    [](const testing::TestParamInfo<CCycleCase>& info) { return info.param.name; });

TEST(TemplateExpansion, AnAssetWhoseTemplateHoldsItselfIsRefused)
{
    RegisterWidgetTypes();
    zj::res::CGuiFactory factory;
    const std::string layout = "<?xml version=\"1.0\"?><GUI><combobox_widget id=\"combobox_widget\" combobox_template=\"c\"/></GUI>";
    const std::string templates = "<?xml version=\"1.0\"?><GUITemplates><combobox_template id=\"c\"><combobox_widget combobox_template=\"c\"/>"
                                  "</combobox_template></GUITemplates>";
    auto data = std::make_unique<zj::res::CAssetData>();
    data->blockCount = 2;
    // Block 0 carries the layout and block 1 the templates. Both point into the local strings and
    // are marked as not owned, so the strings must outlive the call to OnNewResource.
    data->blocks[0] = zj::fs::CDataBlock{reinterpret_cast<const uint8_t*>(layout.data()), static_cast<uint32_t>(layout.size()), zj::fs::kBlockNotOwned};
    data->blocks[1] =
        zj::fs::CDataBlock{reinterpret_cast<const uint8_t*>(templates.data()), static_cast<uint32_t>(templates.size()), zj::fs::kBlockNotOwned};
    const zj::res::CAssetKey id = MakeKey("cyclic");
    const size_t before = Logged("template combobox_template 'c' is loaded within itself");
    EXPECT_EQ(factory.OnNewResource(new zj::res::CGuiAssetDesc(MakeKey("Gui"), id, nullptr), std::move(data)),
        zj::core::kErrorInvalidData);
    // The refused asset must leave no record behind, or a later lookup would find a half-built
    // one.
    EXPECT_EQ(factory.FindRecord(id), nullptr);
    EXPECT_EQ(Logged("template combobox_template 'c' is loaded within itself"), before + 1);
}

// Ten combo box templates, each loaded three times by the level above: 3^10 loads
// without the bound on the widgets made.
TEST(TemplateExpansion, AMultiplyingChainStopsAtTheWidgetBound)
{
    // 3^10 is 59049, well past the bound of 10000, so the chain cannot finish normally. One added
    // line is expected, which means that the loads still pending after the bound is hit do not log
    // it again.
    const size_t before = Logged("makes more than 10000 widgets");
    const auto start = std::chrono::steady_clock::now();
    CLoadedWindow loaded(Chain(10, "combobox", "combobox_template", ""));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(loaded.Made(), 0u);
    EXPECT_EQ(Logged("makes more than 10000 widgets"), before + 1);
    // Without the bound it takes many seconds; bounded, far under a second even loaded.
    EXPECT_LT(took, std::chrono::seconds(5));
}

struct CDepthCase {
    int levels;
    bool loads;
};

class TemplateDepth : public testing::TestWithParam<CDepthCase> {};

// The widget count and the log are checked together: a chain within the bound makes its one button
// and logs nothing, while a deeper one makes none and logs a single line, even when it is 40
// levels long.
TEST_P(TemplateDepth, SixteenNestedTemplatesLoadAndSeventeenDoNot)
{
    const size_t before = Logged("nests templates more than 16 deep");
    CLoadedWindow loaded(Chain(GetParam().levels, "button", "button_template", " label_template=\"l\""));
    EXPECT_EQ(loaded.Made(), GetParam().loads ? 1u : 0u);
    EXPECT_EQ(Logged("nests templates more than 16 deep"), before + (GetParam().loads ? 0 : 1));
}

// 16 and 17 sit on either side of the bound, so a shift by one in the depth count fails here.
INSTANTIATE_TEST_SUITE_P(Table, TemplateDepth,
    testing::Values(CDepthCase{1, true}, CDepthCase{16, true}, CDepthCase{17, false}, CDepthCase{40, false}));

TEST(TemplateExpansion, AFailedLoadDoesNotSpoilTheNextOne)
{
    CLoadedWindow failed(Chain(17, "button", "button_template", " label_template=\"l\""));
    ASSERT_EQ(failed.Made(), 0u);
    CLoadedWindow good(Chain(3, "button", "button_template", " label_template=\"l\""));
    EXPECT_EQ(good.Made(), 1u);
    // The failure state outlives a single widget but must not outlive the load. It has to be clear
    // again here, or each later layout would come out empty.
    EXPECT_FALSE(CTemplateExpansion::Failed());
}

// Sibling order.

std::string Names(const CBaseWidget& parent)
{
    std::string names;
    for (const CWidgetPtr& child : parent.GetChildIterator())
        names += std::string(zj::res::KeyText(child->GetName())) + " ";
    return names;
}

// Widgets "0" .. "<count - 1>" with layers from the list in turn ("" for none).
std::string Siblings(size_t count, const std::vector<std::string>& layers)
{
    std::string xml = "<w>";
    for (size_t i = 0; i < count; ++i) {
        // The layers repeat in turn: with {"", "2", "1"}, children 0 and 3 get none, 1 and 4 get
        // layer 2, and 2 and 5 get layer 1.
        const std::string& layer = layers[i % layers.size()];
        xml += "<box_widget id=\"" + std::to_string(i) + "\"" + (layer.empty() ? "" : " layer=\"" + layer + "\"") +
            "/>";
    }
    return xml + "</w>";
}

TEST(TemplateExpansion, LoadedAndCopiedSiblingsKeepTheOrderOfAddingThemOneByOne)
{
    RegisterWidgetTypes();
    // Sixty children over nine entries make each layer recur, so ties between equal layers are
    // tested as well as the order of different ones. Negative values are mixed in with positive
    // ones.
    const std::vector<std::string> layers = {"", "3", "-1", "1", "", "7", "3", "0", "-5"};
    const CLayout layout(Siblings(60, layers));
    zj::misc::CRefPtr<CWidget> loaded(new CWidget(MakeKey("root"), 0, 0));
    loaded->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());

    zj::misc::CRefPtr<CWidget> added(new CWidget(MakeKey("root"), 0, 0));
    // The reference order is built by hand: each child is created from its element name, loaded
    // and then passed to AddChild in document order. Load may place children in bulk, but it has
    // to end in this same order.
    for (const zj::core::CSettingsGroup* node = layout.Node().GetFirstChild(); node; node = node->GetNextSibling()) {
        CWidgetPtr child(CreateWidget(node->GetName()));
        child->Load(*node, zj::core::CSettingsGroup::GetEmptyGroup());
        added->AddChild(child);
    }
    ASSERT_EQ(loaded->GetChildIterator().size(), 60u);
    EXPECT_EQ(Names(*loaded), Names(*added));
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*loaded);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Names(*copy), Names(*loaded));
}

// Told its parent, a loaded child finds the siblings loaded before it and no later ones.
class CSiblingCounter : public CWidget {
public:
    CSiblingCounter() : CWidget(MakeKey(""), 0, 0) {}
    void SetParent(CBaseWidget* parent) override
    {
        CWidget::SetParent(parent);
        // The parent's list already holds this child when SetParent runs, hence the minus one. If
        // a loader told the children their parent before adding them, the first one would wrap
        // around to a huge count.
        siblingsSeen = parent->GetChildIterator().size() - 1;
    }
    CBaseWidget* Clone() override { return new CSiblingCounter(*this); }
    size_t siblingsSeen = 0;
};

TEST(TemplateExpansion, EachLoadedChildFindsTheSiblingsBeforeIt)
{
    RegisterWidgetTypes();
    RegisterWidgetType(MakeKey("te_counter"), [] { return static_cast<CWidget*>(new CSiblingCounter); });
    // The counter inside the vbox element expects three siblings: two counters and the box. Its
    // contents therefore join the root's children directly, and the vbox adds no level or sibling
    // of its own.
    const CLayout layout("<w><te_counter id=\"0\"/><box_widget/><te_counter id=\"2\"/><vbox><te_counter id=\"3\"/>"
                         "</vbox></w>");
    zj::misc::CRefPtr<CWidget> root(new CWidget(MakeKey("root"), 0, 0));
    root->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    // Erased once loading is done, as the entry is needed only while elements are turned into
    // widgets.
    WidgetRegistry().erase(MakeKey("te_counter")); // the registry is process-wide
    std::vector<size_t> seen;
    for (const char* id : {"0", "2", "3"})
        seen.push_back(dynamic_cast<CSiblingCounter&>(*root->FindChildWidget(MakeKey(id), false)).siblingsSeen);
    EXPECT_EQ(seen, (std::vector<size_t>{0, 2, 3}));
}

TEST(TemplateExpansion, TwentyThousandSiblingsLoadAndCopyInLinearTime)
{
    RegisterWidgetTypes();
    const CLayout layout(Siblings(20000, {"", "2", "1"}));
    const auto start = std::chrono::steady_clock::now();
    zj::misc::CRefPtr<CWidget> root(new CWidget(MakeKey("root"), 0, 0));
    root->Load(layout.Node(), zj::core::CSettingsGroup::GetEmptyGroup());
    zj::misc::CRefPtr<CBaseWidget> copy = CBaseWidget::DeepClone(*root);
    // The clock stops before the checks, so the time covers one load and one deep copy and none of
    // the assertions.
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(root->GetChildIterator().size(), 20000u);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetChildIterator().size(), 20000u);
    // Layer 2 first, newest first among equals.
    EXPECT_EQ(zj::res::KeyText(root->GetChildIterator().front()->GetName()), "19999");
    EXPECT_EQ(zj::res::KeyText(root->GetChildIterator().back()->GetName()), "0");
    // One insertion per child took tens of seconds; linear work is far under this bound.
    EXPECT_LT(took, std::chrono::seconds(10));
}

} // namespace
} // namespace zj::gui
