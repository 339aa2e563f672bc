/*
 * Assembles a dialog from a frame, a content layout and a configuration entry, then routes its
 * events. The constructor puts the content into the frame, and Setup must come after it because it
 * finds the widgets to fill by path. Setup hands each button entry to AddButton and only records
 * the names of full-screen clips; Show looks these up and lifts them out, so Setup has to run
 * before the Show that should lift them. Parts that the layout does not have are skipped.
 */
#include "game/ui/CommonDialog.h"

#include "engine/core/SettingsGroup.h"
#include "engine/core/TextConversion.h"
#include "engine/gui/LabelWidget.h"
#include "engine/gui/LayoutBox.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/StringsMapping.h"
#include "game/ui/Button.h"
#include "game/ui/Image.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"
#include "game/ui/WindowContent.h"

#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace game::ui {

namespace {

using zj::res::MakeKey;

constexpr const char* kFrameAsset = "common_dialog";
constexpr const char* kConfigFile = "windows.config";

// Bits of a button's "flag", which may be added up: 10 is 2 + 8, a buy button with the big label
// scale, and its glow shows because the buy bit is enough for that.
constexpr int kFlagBigLabel = 2;
constexpr int kFlagBlueBack = 4;
constexpr int kFlagBuy = 8;
constexpr int kFlagGlow = 16;

// A decimal as atof reads it, whatever locale the process runs in.
float ReadDecimal(const std::string& text)
{
    // Made on the first call and kept for the whole run. In a locale with a decimal comma, a plain
    // atof would stop at the point and read "0.8" as 0.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return static_cast<float>(classic ? strtod_l(text.c_str(), nullptr, classic) : std::atof(text.c_str()));
}

std::u16string MappedWide(const Value& value)
{
    return zj::core::Utf8ToWide(GetStringsMappingText(value));
}

bool IsString(const Value& value)
{
    return value.GetType() == Value::ValueTypeString;
}

// The button's property of that name, when its layout gives one.
const std::string* ButtonProperty(const CButton& button, const char* name, std::string& storage)
{
    // The result points into the caller's storage, so it holds only until the next call with the
    // same string.
    storage = button.GetProperty(name);
    return storage.empty() ? nullptr : &storage;
}

} // namespace

CCommonDialog::CCommonDialog(const zj::core::CKeyString& contentAsset) : CCommonDialog(nullptr, contentAsset) {}

CCommonDialog::CCommonDialog(CWindow* owner, const zj::core::CKeyString& contentAsset)
    : CWindow(MakeKey(kFrameAsset), owner)
{
    LoadWindowContent(this, contentAsset);
}

CCommonDialog::~CCommonDialog() = default;

void CCommonDialog::Setup(const std::string& name)
{
    // Read through a const view: the writing lookup would add the missing members.
    const Value& config = GetProjectConfig(kConfigFile);
    // Kept as a member because Show and GetDescription use the dialog after this call has ended;
    // the const reference below again selects the reading lookup.
    m_description = config["common"][name];
    const Value& description = m_description;

    if (const std::string& background = GetStringsMappingText(description["background"]); !background.empty()) {
        const std::vector<CWidget*> widgets = FindGameWidgets("/background", this);
        if (!widgets.empty())
            widgets.front()->SetBackground(MakeKey(background));
    }

    if (const std::u16string title = MappedWide(description["title"]); !title.empty())
        SetTitle(title);

    for (const Value& button : description["buttons"].AsList())
        AddButton(button);

    if (const Value& giver = description["giver"]; IsString(giver) && !giver.AsString().empty()) {
        const std::vector<CImage*> images = FindImages("/giver", this);
        if (!images.empty())
            images.front()->SetImage(MakeKey(giver.AsString()));
    }

    if (const std::u16string text = MappedWide(description["description"]); !text.empty()) {
        const std::vector<CLabel*> labels = FindLabels("/description", this);
        if (!labels.empty())
            labels.front()->SetText(text);
    }

    // One of the two branches runs each time, so the state the layout gave the close button does
    // not matter.
    if (description["close_button"].AsBool())
        ShowAndEnableChildByPath(this, "regular_close", true);
    else
        HideAndDisableChildByPath(this, "regular_close", true);

    // Each key is a widget path below the dialog and each value a picture: an entry "hero" with
    // the value "hero_big" puts "hero_big" on the first image found at "/hero".
    for (const auto& [key, value] : description["images"].AsMap()) {
        const std::vector<CImage*> images = FindImages("/" + key, this);
        if (!images.empty())
            images.front()->SetImage(MakeKey(value.AsString()));
    }

    for (const Value& clip : description["fullscreen_clips"].AsList()) {
        if (IsString(clip))
            m_fullscreenClips.push_back(MakeKey(clip.AsString()));
    }

    // Laid out last, when the texts, pictures and buttons that can change sizes are all in place.
    UpdateLayout(true);
    ArrangeLayout(true);
}

void AddLayoutSpacer(zj::gui::CBaseWidget& box, const std::string& width)
{
    // The gap goes through Load as attribute text, so it can be written in the same form as a
    // "width" in a layout.
    zj::misc::CRefPtr<CWidget> spacer(new CWidget(zj::res::EmptyKey(), 0, 0));
    zj::core::CSettingsGroup node(MakeKey("spacer"));
    node.AddAttributeText("width", width.c_str());
    spacer->Load(node, zj::core::CSettingsGroup::GetEmptyGroup());
    AddChildToLayout(box, spacer);
}

void AddChildToLayout(zj::gui::CBaseWidget& parent, const zj::gui::CWidgetPtr& child)
{
    parent.AddChild(child);
    // A child without a layout box still joins the tree, but the parent's layout does not place
    // it.
    if (const auto parentLayout = parent.GetLayoutBox(); parentLayout && child->GetLayoutBox())
        parentLayout->AddChildBox(child->GetLayoutBox());
}

void CCommonDialog::AddButton(const Value& description)
{
    const std::u16string label = MappedWide(description["label"]);
    const int flags = description["flag"].AsInt();
    const std::string& id = GetStringsMappingText(description["id"]);

    // Without a box nothing would hold the button.
    const zj::gui::CWidgetPtr box = FindChildWidget(MakeKey("buttons"), true);
    if (!box)
        return;

    // The count rises only at the end of this method, so the first button gets no spacer, and
    // three buttons get two.
    if (m_buttonCount > 0) {
        if (const std::string gap = GetProperty("buttons_gap"); !gap.empty())
            AddLayoutSpacer(*box, gap);
    }

    zj::misc::CRefPtr<CButton> button(new CButton(MakeKey(id), 0, 0));
    // Set before any asset is loaded, so that the button keeps the id from the description, by
    // which event handlers recognise it.
    button->SetNameFromLayout(false);
    // "widget" wins over "icon", and both win over the buy flag's choice of asset. The flag still
    // affects the scale of "amount" and the glow further down, whichever asset was loaded.
    if (const Value& widget = description["widget"]; IsString(widget)) {
        button->LoadFromAsset(MakeKey(widget.AsString()));
        // An absolutely placed box would stay out of the row's flow.
        if (const CLayoutBoxPtr buttonBox = button->GetLayoutBox())
            buttonBox->SetAbsolutePosition(false);
    } else if (const Value& icon = description["icon"]; IsString(icon)) {
        button->LoadFromAsset(MakeKey("common_button_icon"));
        button->SetChildImage("icon", MakeKey(icon.AsString()), true);
    } else {
        button->LoadFromAsset(MakeKey((flags & kFlagBuy) ? "common_button_buy" : "common_button"));
    }

    std::string storage;
    if (const std::string* back = ButtonProperty(*button, (flags & kFlagBlueBack) ? "blue_back" : "green_back", storage))
        button->SetBackground(MakeKey(*back));

    // With an empty label the whole block is skipped, so "amount" keeps its own scale too.
    if (!label.empty()) {
        const std::vector<CLabel*> labels = FindLabels("/label", button.get());
        CLabel* text = labels.empty() ? nullptr : labels.front();
        if (text) {
            text->SetText(label);
            text->UpdateAutoScale();
        }
        const char* scaleName = (flags & kFlagBigLabel) ? "label_big_scale" : "label_normal_scale";
        if (const std::string* scaleText = ButtonProperty(*button, scaleName, storage)) {
            const float scale = ReadDecimal(*scaleText);
            if (text)
                text->SetFixedFontScale(scale);
            if (flags & kFlagBuy) {
                if (auto* amount = dynamic_cast<zj::gui::CLabelWidget*>(button->FindChild(MakeKey("amount"), true).get()))
                    amount->SetFixedFontScale(scale);
            }
        }
    }

    if (flags & (kFlagBuy | kFlagGlow))
        button->ShowChild("glow", true);

    AddChildToLayout(*box, button);
    box->UpdateLayout(true);
    box->ArrangeLayout(true);
    // A bare pointer: the button lives on through the box's tree, not through this list.
    m_buttons.push_back(button.get());
    ++m_buttonCount;
}

// The handler gets a null widget when the sender is null or is not a CWidget, so it has to test
// that argument before using it.
void CCommonDialog::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    // A copy runs: a handler may replace itself while it runs.
    if (const CEventHandler handler = m_eventHandler;
        handler && handler(this, name, dynamic_cast<zj::gui::CWidget*>(sender)))
        return;
    CWindow::OnEvent(name, sender);
}

void CCommonDialog::Show()
{
    CWindow::Show();
    if (!m_fullscreenClips.empty())
        LiftFullscreenClips();
}

// Works in two passes. Each clip found is marked removed, and one tree update takes them all out
// of their old parents while the local list keeps them alive. The mark is then cleared before the
// clip becomes a direct child of the dialog, or the next update would take it out again. Names
// that match no widget are passed over.
void CCommonDialog::LiftFullscreenClips()
{
    std::vector<zj::gui::CWidgetPtr> clips;
    for (const zj::res::CAssetKey& name : m_fullscreenClips) {
        if (zj::gui::CWidgetPtr clip = FindChildWidget(name, true)) {
            clip->AddFlags(kRemoved);
            clips.push_back(std::move(clip));
        }
    }
    UpdateTree();

    const zj::misc::CVector2 origin = GetScreenPosition(true);
    zj::gui::CBaseWindow* screen = GetRootWidget();
    const zj::misc::CVector2 screenSize = screen ? screen->GetSize() : zj::misc::CVector2{0, 0};
    for (const zj::gui::CWidgetPtr& clip : clips) {
        clip->SetFlags(clip->GetFlags() & ~kRemoved);
        AddChild(clip);
        clip->SetLayer(-1);
        const zj::misc::CVector2 size = clip->GetSize();
        // Positions are relative to the dialog, so its screen origin is subtracted. On a 1000 wide
        // screen with the dialog at 200, a clip 400 wide gets 500 - 200 - 200 = 100, which is 300
        // on the screen and leaves 300 on either side.
        clip->SetPositionXY(screenSize.x / 2 - origin.x - size.x / 2, screenSize.y / 2 - origin.y - size.y / 2);
    }
}

std::string_view PressedName(const char* name, zj::gui::CBaseWidget* sender)
{
    if (!name || std::strcmp(name, "pressed") != 0 || !sender)
        return {};
    return zj::res::KeyText(sender->GetName());
}

} // namespace game::ui
