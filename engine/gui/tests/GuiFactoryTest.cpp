// The GUI factory over authored content in live mode and packed by zjpack: loading and
// its failures, the lookups, prototypes of registered widget classes, window templates,
// dependencies, releasing, and the window preparation queue stepped frame by frame.
#include "engine/diag/tests/ProcessLog.h"
#include "engine/graphics/tests/ContentTestSupport.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "engine/gui/tests/GuiTestWidgets.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/PackagesHolder.h"
#include "tools/pack/tests/RunZjPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zj::gui {
namespace {

using test::CPrepareLog;
using test::CPreparingWidget;
using test::CPreparingWindow;
using test::CRecordingPreparation;
using zj::graphics::test::kCollection;
using zj::graphics::test::XmlDocument;
using zj::res::CAssetIdList;
using zj::res::MakeKey;

// The root has to be named GUITemplates for an asset to load. The "plain" template is the one the
// window "win" refers to, and its two sounds are what the dependency tests look for.
constexpr const char* kGuiFactoryTemplates =
    "<GUITemplates><window_template id=\"plain\" open_sound=\"snd_open\" close_sound=\"snd_close\"/>"
    "<label_template id=\"tip\"/></GUITemplates>";

// The registered test classes: their names are element ids of "ui".
constexpr const char* kProtoClass = "gf_proto";

struct CGuiAsset {
    const char* id;
    std::string layout;    // empty: no layout file named
    std::string templates; // empty: no templates file named
};

// "ui" and "ui2" are the assets that load. They share the ids "shared" and "gf_proto" with
// different x values, so the x a widget ends up with tells which asset it was read from. The other
// three each fail for a reason of their own: a templates file with the wrong root, no templates
// file, and a layout with an unclosed quote.
std::vector<CGuiAsset> Assets()
{
    return {
        {"ui",
         "<GUI><widget id=\"a\" x=\"1\"/>"
         "<gui_group><gui_group><widget id=\"deep\" x=\"7\"/></gui_group><widget id=\"grouped\" x=\"8\"/></gui_group>"
         "<window id=\"win\" window_template=\"plain\" x=\"4\"/>"
         "<widget id=\"dup\" x=\"1\"/><widget id=\"dup\" x=\"2\"/>"
         "<widget id=\"shared\" x=\"10\"/><widget id=\"gf_proto\" x=\"5\"/>"
         "<panel id=\"outer\"><widget id=\"inner\" x=\"3\"/></panel></GUI>",
         kGuiFactoryTemplates},
        {"ui2", "<GUI><widget id=\"shared\" x=\"20\"/><widget id=\"gf_proto\" x=\"50\"/></GUI>", kGuiFactoryTemplates},
        {"notpl", "<GUI><widget id=\"x\"/></GUI>", "<Other/>"},
        {"onefile", "<GUI><widget id=\"x\"/></GUI>", ""},
        {"broken", "<GUI><widget id=\"x/></GUI>", kGuiFactoryTemplates},
    };
}

using zj::test::Logged;

class GuiFactoryTest : public zj::graphics::test::CContentTest {
protected:
    void SetUp() override
    {
        // The files have to be on disk before the manager is initialised over them; true selects
        // live mode, where authored files are read directly.
        WriteContent();
        ASSERT_EQ(Manager().Init(MakeKey("xj"), true), zj::core::kResultOk);
        // Registered before any asset is loaded, because loading builds a prototype for each
        // element whose id is a registered class. The lambda keeps a pointer to this fixture and
        // counts every widget it makes.
        RegisterWidgetType(MakeKey(kProtoClass), [this]() -> CWidget* {
            ++m_protosMade;
            return new CPreparingWidget("proto", nullptr);
        });
        m_gui = zj::res::CreateGuiFactory();
    }

    void TearDown() override
    {
        zj::res::DestroyGuiFactory();
        // The registry outlives the test and its entry points at this fixture, so it has to go.
        // The factory is destroyed first and takes the prototypes of this class with it.
        WidgetRegistry().erase(MakeKey(kProtoClass));
    }

    // Looked up on each call and not kept, so it stays right after a test destroys the manager and
    // creates another.
    zj::res::CResourceManager& Manager() { return *zj::res::GetResourceManager(); }

    // Writes one description per asset with the files it names, then the collection, the package
    // and the profile. For "ui" that gives ui.layout.xml and ui.tpl.xml, while "onefile" gets no
    // templates_file attribute and no such file.
    void WriteContent() const
    {
        std::string collection = "<collection id=\"main\">";
        std::string package = "<package id=\"main\">";
        for (const CGuiAsset& asset : Assets()) {
            const std::string id = asset.id;
            std::string files = "file=\"" + id + ".layout.xml\"";
            if (!asset.templates.empty())
                files += " templates_file=\"" + id + ".tpl.xml\"";
            WriteAsset("Gui", id, files + ">");
            Write(std::string(kCollection) + id + ".layout.xml", XmlDocument(asset.layout));
            if (!asset.templates.empty())
                Write(std::string(kCollection) + id + ".tpl.xml", XmlDocument(asset.templates));
            collection += "<res id=\"" + id + "\"/>";
            // The collection lists every asset, so the failing ones can still be asked for by id.
            // The package holds only the two that load, since it is the one the packing test
            // builds and loads whole.
            if (id == "ui" || id == "ui2")
                package += "<res id=\"" + id + "\" collection=\"main\"/>";
        }
        Write(std::string(kCollection) + "collection.xml", XmlDocument(collection + "</collection>"));
        Write("packages/main.xml", XmlDocument(package + "</package>"));
        Write("project/assetprofiles.xml", zj::graphics::test::OneProfileDocument());
    }

    // The x a widget of the given class got from the element id.
    float AppliedX(const std::string& elementId)
    {
        // A new widget for each call, so that an x applied earlier cannot be taken for the result
        // of this one.
        zj::misc::CRefPtr<CPreparingWidget> widget(new CPreparingWidget("w", nullptr));
        // No element in the test content has an x of -1, so that value can only mean that the
        // factory refused the id.
        if (!m_gui->ApplyGui(MakeKey(elementId), widget.get()))
            return -1;
        return widget->GetPosition(false).x;
    }

    // Not owned here: CreateGuiFactory and DestroyGuiFactory govern its life. A test that
    // recreates the factory has to assign this again before using the helpers.
    zj::res::CGuiFactory* m_gui = nullptr;
    int m_protosMade = 0;
};

struct CLoadCase {
    const char* id;
    zj::core::Result result;
};

class GuiFactoryLoadTest : public GuiFactoryTest, public ::testing::WithParamInterface<CLoadCase> {};

TEST_P(GuiFactoryLoadTest, FailedLoadsLeaveNoRecord)
{
    EXPECT_EQ(Manager().LoadAsset(MakeKey(GetParam().id)), GetParam().result);
    // A failed load must leave nothing half built, so the asset is checked through the loaded
    // flag, its record and its templates.
    EXPECT_FALSE(m_gui->IsLoaded(MakeKey(GetParam().id)));
    EXPECT_EQ(m_gui->FindRecord(MakeKey(GetParam().id)), nullptr);
    EXPECT_EQ(m_gui->GetTemplates(MakeKey(GetParam().id)), nullptr);
}

// The wrong templates root counts as an asset not found, while a missing templates file and
// malformed XML both count as invalid data.
INSTANTIATE_TEST_SUITE_P(Cases, GuiFactoryLoadTest,
    ::testing::Values(CLoadCase{"notpl", zj::core::kErrorAssetNotFound}, CLoadCase{"onefile", zj::core::kErrorInvalidData},
        CLoadCase{"broken", zj::core::kErrorInvalidData}));

TEST_F(GuiFactoryTest, LoadsIndexGroupsAndKeepTheLaterDuplicate)
{
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    ASSERT_TRUE(m_gui->IsLoaded(MakeKey("ui")));
    const zj::res::CGuiRecord* record = m_gui->FindRecord(MakeKey("ui"));
    ASSERT_NE(record, nullptr);
    std::vector<std::string> ids;
    // The elements are keyed and ordered by id, so the list below can be compared whole and a
    // duplicate id appears once.
    for (const auto& [id, element] : record->elements)
        ids.emplace_back(zj::res::KeyText(id));
    // In id order; the nested groups' elements as if they stood under "GUI", the groups
    // themselves and the children of other elements not.
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "deep", "dup", "gf_proto", "grouped", "outer", "shared",
                                             "win"}));
    EXPECT_FLOAT_EQ(AppliedX("deep"), 7);
    // "dup" is written twice, with x 1 and then 2; the later one replaces the earlier.
    EXPECT_FLOAT_EQ(AppliedX("dup"), 2);
    // "inner" stands inside the panel "outer", so it is not indexed and cannot be applied by its
    // id.
    EXPECT_EQ(AppliedX("inner"), -1);
    // Loading an asset that is already in is refused; to replace it, it has to be released first.
    EXPECT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kErrorIdNotUnique);
}

TEST_F(GuiFactoryTest, WrongTypeIsRefusedWithItsMessage)
{
    const zj::res::CAssetKey profile = MakeKey("xj");
    // The description is a Gui one by class but says "Widgets" as its type. The refusal therefore
    // rests on the type's name.
    auto* desc = new zj::res::CGuiAssetDesc(MakeKey("Widgets"), MakeKey("odd"), &profile);
    // The log belongs to the whole process and may already hold this line from another test, so
    // only the increase is checked.
    const size_t before = Logged("CCGuiFactory::OnNewResource called with invalid asset: odd");
    EXPECT_EQ(m_gui->OnNewResource(desc, std::make_unique<zj::res::CAssetData>()), zj::core::kErrorAssetNotFound);
    EXPECT_EQ(Logged("CCGuiFactory::OnNewResource called with invalid asset: odd"), before + 1);
    EXPECT_FALSE(m_gui->IsLoaded(MakeKey("odd")));
    EXPECT_EQ(m_gui->CreateDescription(MakeKey("odd"), profile, MakeKey("Image")), nullptr);
    zj::res::CXmlAssetDesc* made = m_gui->CreateDescription(MakeKey("odd"), profile, MakeKey("Gui"));
    ASSERT_NE(dynamic_cast<zj::res::CGuiAssetDesc*>(made), nullptr);
    EXPECT_TRUE(made->GetType().Equals(zj::res::kNarrow, MakeKey("Gui")));
    // This description was made directly and handed to no factory, so the test has to release it.
    zj::res::ReleaseAssetDesc(made);
    EXPECT_EQ(m_gui->PrepareDataForPackaginge(nullptr, nullptr, false), zj::core::kResultOk);
}

TEST_F(GuiFactoryTest, SharedIdsApplyFromTheFirstAssetInIdOrder)
{
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui2")), zj::core::kResultOk);
    // With only "ui2" loaded its own value of 20 applies, and "a", which exists in "ui" alone, is
    // not found.
    EXPECT_FLOAT_EQ(AppliedX("shared"), 20);
    EXPECT_EQ(AppliedX("a"), -1);
    // "ui" sorts first, though it was loaded later.
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    // The same id now gives 10. Adding an asset can change what an id resolves to, and the order
    // of loading has no say in it.
    EXPECT_FLOAT_EQ(AppliedX("shared"), 10);
    EXPECT_EQ(m_gui->FindTemplateRecord(MakeKey("shared")), m_gui->FindRecord(MakeKey("ui")));
    EXPECT_EQ(m_gui->FindTemplateRecord(MakeKey("nowhere")), nullptr);
    // "a" is a known id by now, so the refusal comes from the missing widget.
    EXPECT_FALSE(m_gui->ApplyGui(MakeKey("a"), nullptr));
}

TEST_F(GuiFactoryTest, LookupsLoadOnDemand)
{
    const zj::core::CKeyString& widget = MakeKey("widget");
    // Nothing has been loaded so far; the lookup itself brings "ui" in. The last argument lets the
    // search go down into nested groups, and "deep" lies two groups down.
    const zj::core::CSettingsGroup* found = m_gui->FindGuiElement(MakeKey("ui"), widget, "deep", true);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetAttribute(MakeKey("x")), "7");
    EXPECT_TRUE(m_gui->IsLoaded(MakeKey("ui")));
    // Directly under "GUI" only, without the flag.
    EXPECT_EQ(m_gui->FindGuiElement(MakeKey("ui"), widget, "deep", false), nullptr);
    EXPECT_NE(m_gui->FindGuiElement(MakeKey("ui"), widget, "a", false), nullptr);
    // The element's name has to match as well as its id: "win" is a window, so asking for a widget
    // with that id finds nothing.
    EXPECT_EQ(m_gui->FindGuiElement(MakeKey("ui"), widget, "win", true), nullptr);
    EXPECT_NE(m_gui->FindGuiElement(MakeKey("ui"), MakeKey("window"), "win", false), nullptr);

    const zj::core::CSettingsGroup* node = nullptr;
    const zj::core::CSettingsGroup* templates = nullptr;
    // The answer tells whether the asset could be had, not whether the element was found. For
    // "missing" it is true, with a null node and with the templates filled in.
    EXPECT_TRUE(m_gui->FindGuiElementAndTemplates(MakeKey("ui"), &node, &templates, widget, "missing", true));
    EXPECT_EQ(node, nullptr);
    ASSERT_NE(templates, nullptr);
    EXPECT_EQ(templates, m_gui->GetTemplates(MakeKey("ui")));
    EXPECT_TRUE(templates->GetName().Equals(zj::res::kNarrow, MakeKey("GUITemplates")));
    EXPECT_NE(templates->FindChildByAttribute(MakeKey("window_template"), MakeKey("id"), "plain", false), nullptr);
    EXPECT_FALSE(m_gui->FindGuiElementAndTemplates(MakeKey("nothing"), &node, &templates, widget, "a", true));
    // The templates pointer was set by the call before, so this shows that a failed lookup clears
    // its outputs and leaves no old pointer behind.
    EXPECT_EQ(templates, nullptr);
}

TEST_F(GuiFactoryTest, UnknownAssetMakesOneLoadAttempt)
{
    const size_t before = Logged("nothing");
    EXPECT_EQ(m_gui->FindGuiElement(MakeKey("nothing"), MakeKey("widget"), "a", true), nullptr);
    // The resource manager reports each failed attempt once.
    EXPECT_EQ(Logged("nothing"), before + 1);
    EXPECT_EQ(m_gui->GetTemplates(MakeKey("nothing")), nullptr);
}

TEST_F(GuiFactoryTest, RegisteredClassesGetPrototypesReplacedOnReload)
{
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    // A reference into the factory's record, good only until "ui" is released further down. What
    // is needed after that is copied into held first.
    const zj::res::CGuiElement& proto = m_gui->FindRecord(MakeKey("ui"))->elements.find(MakeKey(kProtoClass))->second;
    ASSERT_TRUE(proto.prototypeBuilt);
    ASSERT_NE(proto.prototype, nullptr);
    auto* widget = static_cast<CPreparingWidget*>(proto.prototype.get());
    EXPECT_EQ(widget->loads, 1);
    EXPECT_FLOAT_EQ(widget->GetPosition(false).x, 5);
    // "a" is not the name of a registered class, so no prototype is attempted for it.
    EXPECT_FALSE(m_gui->FindRecord(MakeKey("ui"))->elements.find(MakeKey("a"))->second.prototypeBuilt);

    // An asset loaded later builds its prototype from the first asset's element.
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui2")), zj::core::kResultOk);
    const zj::res::CGuiElement& proto2 = m_gui->FindRecord(MakeKey("ui2"))->elements.find(MakeKey(kProtoClass))->second;
    ASSERT_NE(proto2.prototype, nullptr);
    // The element in "ui2" says 50, but the prototype is filled by id across all loaded assets,
    // and "ui" comes first with 5.
    EXPECT_FLOAT_EQ(proto2.prototype->GetPosition(false).x, 5);

    // One reference for the record and one for this pointer make 2. The release takes the record's
    // away and leaves 1, which shows that the factory keeps no other.
    zj::misc::CRefPtr<CBaseWidget> held = proto.prototype;
    EXPECT_EQ(held->GetRefCount(), 2u);
    EXPECT_EQ(m_gui->ReleaseResource(MakeKey("ui")), zj::core::kResultOk);
    EXPECT_EQ(held->GetRefCount(), 1u);
    EXPECT_EQ(m_gui->ReleaseResource(MakeKey("ui")), zj::core::kErrorAssetNotFound);
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    const zj::res::CGuiElement& again = m_gui->FindRecord(MakeKey("ui"))->elements.find(MakeKey(kProtoClass))->second;
    // Holding on to the old prototype keeps its address in use, so a different pointer really does
    // mean a different object.
    EXPECT_NE(again.prototype, held);
    // One for the first load of "ui", one for "ui2" and one for "ui" loaded again.
    EXPECT_EQ(m_protosMade, 3);
}

TEST_F(GuiFactoryTest, WindowTemplateRunsTheHookAndTakesTheReference)
{
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    zj::misc::CRefPtr<CPreparingWindow> window(new CPreparingWindow("w", nullptr));
    EXPECT_EQ(window->GetRefCount(), 1u);
    // The temporary pointer carries a reference of its own into the call. A count of 1 afterwards
    // shows that this reference was given back and that none was kept.
    EXPECT_TRUE(m_gui->ApplyWindowTemplate(MakeKey("win"), CWindowPtr(window)));
    EXPECT_EQ(window->GetRefCount(), 1u);
    EXPECT_EQ(window->loads, 1);
    EXPECT_EQ(window->hooks, 1);
    // The position comes from the window's element in "ui", which sets x to 4.
    EXPECT_FLOAT_EQ(window->GetPosition(false).x, 4);
    // An id nobody defines loads nothing and runs no hook.
    EXPECT_FALSE(m_gui->ApplyWindowTemplate(MakeKey("nowhere"), CWindowPtr(window)));
    // Still 1 from the first call, and so is the reference count: a refused call gives its
    // reference back as well.
    EXPECT_EQ(window->hooks, 1);
    EXPECT_EQ(window->GetRefCount(), 1u);
}

TEST_F(GuiFactoryTest, LoadFromAssetAnswersWhileTheFactoryExists)
{
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    zj::misc::CRefPtr<CPreparingWidget> widget(new CPreparingWidget("w", nullptr));
    EXPECT_TRUE(widget->LoadFromAsset(MakeKey("grouped")));
    EXPECT_FLOAT_EQ(widget->GetPosition(false).x, 8);
    EXPECT_FALSE(widget->LoadFromAsset(MakeKey("nowhere")));
    // With the factory gone the widget must answer false and not reach for it, and the load count
    // stays at the 1 of the first success.
    zj::res::DestroyGuiFactory();
    EXPECT_EQ(zj::res::GetGuiFactory(), nullptr);
    EXPECT_FALSE(widget->LoadFromAsset(MakeKey("grouped")));
    EXPECT_EQ(widget->loads, 1);
    // The new factory starts empty, so loading "ui" succeeds here where a factory that still had
    // it would report that the id is not unique.
    m_gui = zj::res::CreateGuiFactory();
    ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    EXPECT_TRUE(widget->LoadFromAsset(MakeKey("grouped")));
}

// Plain strings let two lists be compared whole, order included, and printed readably when a test
// fails.
std::vector<std::string> Texts(const CAssetIdList& list)
{
    std::vector<std::string> texts;
    for (const zj::res::CAssetKey& id : list)
        texts.emplace_back(zj::res::KeyText(id));
    return texts;
}

bool Holds(const CAssetIdList& list, const char* id)
{
    const std::vector<std::string> texts = Texts(list);
    return std::find(texts.begin(), texts.end(), id) != texts.end();
}

TEST_F(GuiFactoryTest, DependenciesAreTheWindowsOfTheElements)
{
    CAssetIdList list;
    // An empty id is told apart from an id that cannot be loaded: the first is not available, the
    // second a general error. "broken" exists but fails to parse and counts as the second kind.
    EXPECT_EQ(m_gui->GetDependencies(&list, zj::res::EmptyKey()), zj::core::kErrorNotAvailable);
    EXPECT_EQ(m_gui->GetDependencies(&list, MakeKey("nothing")), zj::core::kErrorGeneral);
    EXPECT_EQ(m_gui->GetDependencies(&list, MakeKey("broken")), zj::core::kErrorGeneral);
    // None of the three failed calls may have added anything, or the successful call would start
    // from a list already filled.
    EXPECT_TRUE(list.empty());
    // Not yet loaded: loaded first.
    ASSERT_EQ(m_gui->GetDependencies(&list, MakeKey("ui")), zj::core::kResultOk);
    EXPECT_TRUE(m_gui->IsLoaded(MakeKey("ui")));
    // The sounds are not in the layout. They are reached from the window "win" through its
    // window_template "plain" in the templates file.
    EXPECT_TRUE(Holds(list, "snd_open"));
    EXPECT_TRUE(Holds(list, "snd_close"));
    // Loaded: described all the same.
    CAssetIdList again;
    ASSERT_EQ(m_gui->GetDependencies(&again, MakeKey("ui")), zj::core::kResultOk);
    EXPECT_EQ(Texts(again), Texts(list));
}

TEST_F(GuiFactoryTest, PackedAssetsLoadAndDescribeThemselvesInBinaryMode)
{
    const std::string output = m_folder / "out";
    std::string printed;
    // Packs the test content for the profile "xj", the one the manager is initialised with again
    // below. The tool's output is kept so that a failure can show it.
    ASSERT_EQ(zj::packtest::RunZjPack(m_folder.Path(), {"packages", m_content, output, "--profile", "xj"}, &printed), 0)
        << printed;
    // The live factories and manager have to go before the folder is changed, or they would go on
    // serving the authored files. They are destroyed in the reverse of the order in which they are
    // created again.
    zj::res::DestroyGuiFactory();
    zj::res::DestroyGraphicsFactory();
    zj::res::DestroyResourceManager();
    UseFolder(output);
    zj::res::CreateResourceManager();
    m_factory = zj::res::CreateGraphicsFactory();
    m_gui = zj::res::CreateGuiFactory();
    // False selects binary mode, so what follows can only come from the packed output.
    ASSERT_EQ(Manager().Init(MakeKey("xj"), false), zj::core::kResultOk);
    auto holder = std::make_unique<zj::res::CPackagesHolder>();
    holder->SetPackageIds("main");
    holder->LoadPackages(false);
    ASSERT_TRUE(m_gui->IsLoaded(MakeKey("ui"))) << printed;
    ASSERT_TRUE(m_gui->IsLoaded(MakeKey("ui2")));
    // "deep" lies in two nested groups, so finding it shows that the groups survive packing.
    const zj::core::CSettingsGroup* deep = m_gui->FindGuiElement(MakeKey("ui"), MakeKey("widget"), "deep", true);
    ASSERT_NE(deep, nullptr);
    EXPECT_EQ(deep->GetAttribute(MakeKey("x")), "7");
    EXPECT_FLOAT_EQ(AppliedX("shared"), 10);
    CAssetIdList list;
    EXPECT_EQ(m_gui->GetDependencies(&list, MakeKey("ui")), zj::core::kResultOk);
    EXPECT_TRUE(Holds(list, "snd_open"));
    // The package unloads its assets over frames.
    holder.reset();
    // Runs only as many frames as the unloading takes, at most 10, so the test ends even if the
    // asset never leaves.
    for (int frame = 0; frame < 10 && m_gui->IsLoaded(MakeKey("ui")); ++frame)
        Manager().Update();
    EXPECT_FALSE(m_gui->IsLoaded(MakeKey("ui")));
}

// The queue: a window whose packages are in gets the element named by the request and is
// prepared one widget per frame.
class GuiFactoryQueueTest : public GuiFactoryTest {
protected:
    void SetUp() override
    {
        GuiFactoryTest::SetUp();
        // The elements that the requests name have to be in already; the requests then wait only
        // for the packages of their windows.
        ASSERT_EQ(Manager().LoadAsset(MakeKey("ui")), zj::core::kResultOk);
    }

    // Makes one child for each entry of notReady, named after the window and its index: "w" with
    // {3, 0} has w0, which is not ready for three calls, and w1, ready at once. With loaded false
    // the window's packages are left out, which holds its request back.
    zj::misc::CRefPtr<CPreparingWindow> Window(const std::string& name, const std::vector<int>& notReady, bool loaded = true)
    {
        zj::misc::CRefPtr<CPreparingWindow> window(new CPreparingWindow(name, &m_log));
        for (size_t i = 0; i < notReady.size(); ++i)
            window->AddChild(CWidgetPtr(new CPreparingWidget(name + std::to_string(i), &m_log, notReady[i])));
        if (loaded)
            window->LoadPackages(false);
        return window;
    }

    // Frames until the first "prepared" line, at most limit.
    int FramesUntilPrepared(int limit = 20)
    {
        // Counts the calls made here, not those a test made before. The log is not cleared, so a
        // "prepared" line from earlier would end the count at 1; -1 means that the limit ran out.
        for (int frame = 1; frame <= limit; ++frame) {
            m_gui->ProcessPendingReleases();
            if (std::find_if(m_log.begin(), m_log.end(), [](const std::string& l) { return l.rfind("prepared", 0) == 0; }) !=
                m_log.end())
                return frame;
        }
        return -1;
    }

    // Declared before the requester, which holds a pointer to it, so it is destroyed after it.
    CPrepareLog m_log;
    std::shared_ptr<CRecordingPreparation> m_requester = std::make_shared<CRecordingPreparation>(&m_log);
};

TEST_F(GuiFactoryQueueTest, ThreeReadyChildrenArePreparedOnTheFifthFrame)
{
    auto window = Window("w", {0, 0, 0});
    ASSERT_TRUE(window->IsAllLoaded());
    m_gui->QueueWidgetPreparation(MakeKey("win"), window, m_requester);
    m_gui->ProcessPendingReleases();
    // Applied and started, nobody asked yet.
    EXPECT_EQ(window->loads, 1);
    EXPECT_EQ(window->hooks, 1);
    EXPECT_FLOAT_EQ(window->GetPosition(false).x, 4);
    EXPECT_TRUE(m_log.empty());
    // The first frame only applied the element. The next four take the window and its three
    // children, one each, and the request is told in the same frame as the last child, which makes
    // five in all.
    EXPECT_EQ(FramesUntilPrepared(), 4);
    // The window took its element's id as its name; a later child stands first.
    EXPECT_EQ(m_log, (CPrepareLog{"w", "w2", "w1", "w0", "prepared win"}));
    EXPECT_EQ(m_gui->GetQueuedCount(), 0u);
    // The queue held a reference while the request ran; back at 1, only the test's own is left.
    EXPECT_EQ(window->GetRefCount(), 1u);
}

TEST_F(GuiFactoryQueueTest, TheResourceManagersFrameStepsTheQueue)
{
    auto window = Window("w", {0});
    m_gui->QueueWidgetPreparation(MakeKey("win"), window, m_requester);
    // Three frames are exactly enough: one applies the element, one prepares the window, and one
    // prepares w0 and reports.
    for (int frame = 0; frame < 3; ++frame)
        Manager().Update();
    EXPECT_EQ(m_log, (CPrepareLog{"w", "w0", "prepared win"}));
    EXPECT_EQ(m_gui->GetQueuedCount(), 0u);
}

TEST_F(GuiFactoryQueueTest, SlowWidgetsDelayAndHiddenSubtreesAreSkipped)
{
    auto window = Window("w", {3, 0});
    // The hidden child is left out altogether, so it costs no frame and writes no line.
    window->FindChild(MakeKey("w1"), false)->SetFlags(CBaseWidget::kHidden);
    m_gui->QueueWidgetPreparation(MakeKey("win"), window, m_requester);
    // One frame to apply, two for the window and w0, and three more in which w0 answered that it
    // was not ready. That is also why w0 is logged four times.
    EXPECT_EQ(FramesUntilPrepared(), 1 + 2 + 3);
    EXPECT_EQ(m_log, (CPrepareLog{"w", "w0", "w0", "w0", "w0", "prepared win"}));
}

TEST_F(GuiFactoryQueueTest, WaitsForThePackagesOfItsWindow)
{
    auto window = Window("w", {}, false);
    ASSERT_FALSE(window->IsAllLoaded());
    m_gui->QueueWidgetPreparation(MakeKey("win"), window, m_requester);
    // However many frames pass, the element is not applied while the packages are missing, so
    // loads stays 0.
    for (int frame = 0; frame < 3; ++frame)
        m_gui->ProcessPendingReleases();
    EXPECT_EQ(window->loads, 0);
    window->LoadPackages(false);
    // The wait has used up no step: the first frame now applies the element, and the second
    // prepares the window, which has no children, and reports.
    EXPECT_EQ(FramesUntilPrepared(), 2);
    EXPECT_EQ(window->loads, 1);
}

TEST_F(GuiFactoryQueueTest, CancellingByAssetIdAndReleaseAllCancelFirst)
{
    // Waiting for their packages, so that they keep their names.
    auto first = Window("first", {0}, false);
    auto second = Window("second", {0}, false);
    auto third = Window("third", {0}, false);
    m_gui->QueueWidgetPreparation(MakeKey("win"), first, m_requester);
    // Queued between the two "win" requests, so cancelling by that id has to pass over it and go
    // on to the third.
    m_gui->QueueWidgetPreparation(MakeKey("a"), second, m_requester);
    m_gui->QueueWidgetPreparation(MakeKey("win"), third, m_requester);
    m_gui->ProcessPendingReleases();
    m_gui->CancelWidgetPreparation(MakeKey("win"));
    EXPECT_EQ(m_log, (CPrepareLog{"cancelled first", "cancelled third"}));
    EXPECT_EQ(m_gui->GetQueuedCount(), 1u);
    // A cancelled request gives its window back at once, without waiting for another frame.
    EXPECT_EQ(first->GetRefCount(), 1u);

    // The records are still there while the requests are told.
    std::vector<bool> loadedWhenCancelled;
    // Asks the factory from inside the cancellation, which is the moment when a requester might
    // still look up its asset.
    m_requester->onCancelled = [&] { loadedWhenCancelled.push_back(m_gui->IsLoaded(MakeKey("ui"))); };
    m_gui->QueueWidgetPreparation(MakeKey("win"), first, m_requester);
    m_log.clear();
    EXPECT_EQ(m_gui->ReleaseAll(), zj::core::kResultOk);
    // The remaining requests are told in the order they were queued: "second" was there before
    // "first" was queued again.
    EXPECT_EQ(m_log, (CPrepareLog{"cancelled second", "cancelled first"}));
    EXPECT_EQ(loadedWhenCancelled, (std::vector<bool>{true, true}));
    EXPECT_FALSE(m_gui->IsLoaded(MakeKey("ui")));
    EXPECT_EQ(m_gui->GetQueuedCount(), 0u);
}

TEST_F(GuiFactoryQueueTest, RequestsMayBeCancelledFromInsideAStep)
{
    // A widget that, while being prepared, cancels every request including its own.
    class CCancellingWidget : public CPreparingWidget {
    public:
        CCancellingWidget(zj::res::CGuiFactory* gui, CPrepareLog* log) : CPreparingWidget("cancel", log), m_gui(gui) {}
        bool PrepareResources() override
        {
            // An empty id matches every request, here the one being stepped and the one behind it.
            // The queue therefore shrinks while the factory is in the middle of its step.
            m_gui->CancelWidgetPreparation(zj::res::EmptyKey());
            // The widget goes on working after its own request is gone. The test's reference to
            // the window keeps the window and this child alive meanwhile.
            return CPreparingWidget::PrepareResources();
        }

    private:
        zj::res::CGuiFactory* m_gui;
    };
    auto window = Window("w", {});
    window->AddChild(CWidgetPtr(new CCancellingWidget(m_gui, &m_log)));
    auto other = Window("other", {0});
    m_gui->QueueWidgetPreparation(MakeKey("win"), window, m_requester);
    m_gui->QueueWidgetPreparation(MakeKey("win"), other, m_requester);
    // The first frame applies both elements and the second prepares both windows. In the third the
    // child cancels everything, and the last two frames must find nothing left to do, so the child
    // of "other" does not appear in the log.
    for (int frame = 0; frame < 5; ++frame)
        m_gui->ProcessPendingReleases();
    // Both took the element's id as their name; the cancelled one is not told prepared.
    EXPECT_EQ(m_log, (CPrepareLog{"w", "other", "cancelled win", "cancelled win", "cancel"}));
    EXPECT_EQ(m_gui->GetQueuedCount(), 0u);
}

} // namespace
} // namespace zj::gui
