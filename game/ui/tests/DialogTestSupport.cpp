/*
 * Builds the world that dialog tests run in and undoes their changes to shared state. SetUp writes
 * solid pictures, the kit's GUI layout and the config file, starts the host and then loads the
 * layouts by id. A fixture that clears startInSetUp makes that StartDialogs call itself. SetDialog
 * and SetNetwork edit process-wide objects, so each saves the earlier value first, and TearDown
 * puts the saved values back. The free functions at the end read results out of the widget tree.
 */
#include "DialogTestSupport.h"

#include "engine/graphics/Texture.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/ResourceManager.h"
#include "game/app/ConfigManager.h"
#include "game/app/Value.h"
#include "game/app/tests/GameTestSupport.h"
#include "game/ui/Image.h"

namespace game::ui::test {

// "common" has to be present as an object, even an empty one: SetDialog asserts that type before
// it adds names below it.
const char* const kDialogsConfig = R"({"common": {}})";

namespace {

constexpr const char* kConfigFile = "windows.config";

// The two frame strings land in different places: frameAttributes goes inside the opening window
// tag, after the space that ends the first literal, while frameProperties follows the tag as a
// child element.
std::string Frame(const CDialogKitOptions& options)
{
    return "<window id='common_dialog' width='400' height='300' orient='vertical' " + options.frameAttributes +
        ">" + options.frameProperties +
        "<widget id='background' width='20' height='10'/>"
        "<image id='giver' image='kit_red'/>"
        "<label id='description' text='frame text' width='100' height='20'/>"
        "<label id='title_label' text='frame title' width='100' height='20'/>"
        "<widget id='regular_close' width='20' height='20' hidden='true' disabled='true'>"
        "<button id='close_button' width='20' height='20'/></widget>" +
        (options.withContent ? "<widget id='content'><label id='frame_content' width='10' height='10'/></widget>" : "") +
        "<widget id='buttons' orient='horizontal' height='24'/>"
        "<image id='picture_a' image='kit_red'/>"
        "<image id='picture_b' image='kit_red'/>"
        "<widget id='fx_holder' x='30' y='40' width='60' height='60' abs_pos='true' align='start'>"
        "<widget id='fx' width='50' height='50'/></widget>"
        "</window>";
}

// A look: the button takes its back's size (its parts are placed, not flowed); the label has a size, so that fitting its font
// without a font leaves the scale alone, and an automatic scale mode, which only a fixed
// scale turns off.
std::string Look(const std::string& id, const std::string& extra)
{
    // One id serves as both the button's id and the look its properties name, so the two can't
    // drift apart.
    return "<button id='" + id + "'><properties look='" + id +
        "' green_back='kit_green' blue_back='kit_blue' label_normal_scale='0.75' label_big_scale='1.5'/>"
        "<label id='label' text='Look' width='50' height='20' auto_scale='full' abs_pos='true'/>"
        "<image id='glow' image='kit_white' width='8' height='8' hidden='true' abs_pos='true'/>" +
        extra + "</button>";
}

std::string Kit(const CDialogKitOptions& options)
{
    return "<GUI>" + Frame(options) + Look("common_button", "") +
        Look("common_button_buy", "<label id='amount' text='10' width='30' height='20' auto_scale='full' abs_pos='true'/>") +
        Look("common_button_icon", "<image id='icon' image='kit_red' width='8' height='8' abs_pos='true'/>") +
        "<button id='custom_look' width='70' height='30' abs_pos='true'><properties look='custom_look'/>"
        "<image id='icon' image='kit_red'/><label id='label' text='Custom' width='50' height='20'/></button>"
        "<widget id='test_content' width='120' height='40'><label id='content_label' text='content' width='80' "
        "height='20'/></widget>"
        "</GUI>";
}

// Sets the alpha byte to fully opaque: 0x00FF00 becomes 0xFF00FF00.
uint32_t Solid(uint32_t rgb)
{
    return 0xFF000000u | rgb;
}

} // namespace

void CDialogTest::SetUp()
{
    CUiTest::SetUp();
    if (startInSetUp)
        StartDialogs();
}

void CDialogTest::TearDown()
{
    // Put back in the reverse order, so a name set twice gets its first value back.
    game::Value& common = game::GetProjectConfig(kConfigFile)["common"];
    // If a test sets an absent name twice, the list holds (name, none) and then (name, first
    // value). Walking backwards writes the first value and then removes the key, which leaves the
    // name absent again.
    for (auto it = m_savedDialogs.rbegin(); it != m_savedDialogs.rend(); ++it) {
        if (it->second)
            common[it->first] = *it->second;
        else
            common.RemoveKey(it->first);
    }
    m_savedDialogs.clear();
    if (m_savedMapping)
        CStringsMapping::GetInstance() = *m_savedMapping;
    m_savedMapping.reset();
    CUiTest::TearDown();
}

void CDialogTest::StartDialogs(uint32_t width, uint32_t height)
{
    const std::pair<const char*, uint32_t> pictures[] = {
        {"kit_green", kKitGreen}, {"kit_blue", kKitBlue}, {"kit_white", kKitWhite}, {"kit_red", 0xFF0000}};
    for (const auto& [id, rgb] : pictures) {
        const uint32_t colour = Solid(rgb);
        AddImage(id, static_cast<int>(kButtonWidth), static_cast<int>(kButtonHeight),
            [colour](int, int) { return colour; });
    }
    AddLayouts("dialog_kit", Kit(options));
    game::test::WriteFile(game::test::ProgramFolder(), std::string("project/") + kConfigFile, kDialogsConfig);
    Start(width, height);
    // Loading comes after Start and covers just the ids recorded by then, so a layout added later
    // isn't loaded here. A failed assert returns from StartDialogs, not from the calling test.
    for (const std::string& id : m_layouts)
        ASSERT_EQ(zj::res::GetResourceManager()->LoadAsset(zj::res::MakeKey(id)), zj::core::kResultOk) << id;
}

void CDialogTest::AddLayouts(const std::string& id, const std::string& guiXml)
{
    AddGuiAsset(id, guiXml);
    m_layouts.push_back(id);
}

void CDialogTest::SetDialog(const std::string& name, const std::string& json)
{
    game::Value& common = game::GetProjectConfig(kConfigFile)["common"];
    ASSERT_EQ(common.GetType(), game::Value::ValueTypeObject) << "windows.config is not read";
    // The entry starts as "no earlier value" and is filled in only if the name exists. TearDown
    // reads an empty entry as a key to remove.
    m_savedDialogs.emplace_back(name, std::nullopt);
    if (common.HasKey(name))
        m_savedDialogs.back().second = common[name];
    common[name] = game::Value::FromJson(json);
}

void CDialogTest::SetNetwork(const std::string& name)
{
    // Only the first call saves the mapping. A second call would otherwise store the first call's
    // network as the one to put back.
    if (!m_savedMapping)
        m_savedMapping = CStringsMapping::GetInstance();
    CStringsMapping::GetInstance().Load(name, game::Value());
}

std::string PictureOf(const CImage* image)
{
    // A missing image and an image without a texture both give an empty string, so callers needn't
    // check for null first.
    if (!image || !image->GetImage().GetTexture())
        return std::string();
    return std::string(zj::res::KeyText(image->GetImage().GetTexture()->GetId()));
}

// Walks the tree depth first. The root's own name isn't counted, and matches nested inside other
// matches are.
int CountNamed(zj::gui::CBaseWidget& root, const std::string& name)
{
    int count = 0;
    for (const zj::gui::CWidgetPtr& child : root.GetChildIterator()) {
        if (zj::res::KeyText(child->GetName()) == name)
            ++count;
        count += CountNamed(*child, name);
    }
    return count;
}

} // namespace game::ui::test
