/*
 * Gives the engine widget a nine-slice background, a turn and mirror while drawing, string
 * properties and a minimum layout size. Load works in a fixed order: the nine-slice rectangle, the
 * background that uses it, the engine's load, then the template element on top. SetBackground
 * makes the image as a child and keeps a plain pointer to it; a copy starts without that pointer
 * until BindParts finds the child by name. The child helpers at the end hand over to the path
 * functions with this widget as the root.
 */
#include "game/ui/Widget.h"

#include "engine/core/Log.h"
#include "engine/core/TextConversion.h"
#include "engine/graphics/Renderer.h"
#include "engine/gui/GuiFactory.h"
#include "engine/gui/LayoutBox.h"
#include "engine/gui/WidgetAttributes.h"
#include "engine/res/KeyStringValue.h"
#include "game/ui/CentredTransform.h"
#include "game/ui/Image.h"
#include "game/ui/LayoutText.h"
#include "game/ui/WidgetPath.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace game::ui {

namespace {

using zj::gui::FindWidgetAttribute;
using zj::gui::ReadAttributeFloat;
using zj::res::MakeKey;

// "true" exactly; any other text is off.
void ReadFlag(const zj::core::CSettingsGroup& node, const char* name, bool& out)
{
    // A missing attribute leaves the flag as it was, so a value set before the load survives.
    if (const std::string* text = FindWidgetAttribute(node, name))
        out = *text == "true";
}

} // namespace

CWidget::CWidget(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask)
    : zj::gui::CWidget(name, layer, eventMask)
{
}

CWidget::CWidget(const CWidget& source)
    : zj::gui::CWidget(source)
    , m_mirrorX(source.m_mirrorX)
    , m_mirrorY(source.m_mirrorY)
    , m_flipH(source.m_flipH)
    , m_flipV(source.m_flipV)
    , m_angle(source.m_angle)
    , m_properties(source.m_properties)
    , m_templateSource(source.m_templateSource ? std::make_unique<CTemplateSource>(*source.m_templateSource) : nullptr)
{
    // An array member cannot be copied in the initialiser list. m_background stays null here: the
    // source's pointer would lead to the source's own child.
    std::memcpy(m_scale9Rect, source.m_scale9Rect, sizeof(m_scale9Rect));
}

// The record, then the map, then the engine widget.
CWidget::~CWidget()
{
    m_templateSource.reset();
    m_properties.clear();
}

void CWidget::BindParts(zj::gui::CBaseWidget* source)
{
    zj::gui::CWidget::BindParts(source);
    // Looked up among the direct children only, after the engine has bound its parts. It becomes
    // null when there is no such child or it is not a CImage, and the next SetBackground then
    // makes a new one.
    m_background = dynamic_cast<CImage*>(FindChild(MakeKey("background_widget"), false).get());
}

void CWidget::SetSizeEx(float width, float height, bool deep)
{
    zj::gui::CWidget::SetSizeEx(width, height, deep);
}

void CWidget::SetSize(float width, float height)
{
    zj::gui::CWidget::SetSize(width, height);
}

void CWidget::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    // Read before the background, because SetBackground applies the rectangle only at the moment
    // it is called.
    if (const std::string* rect = FindWidgetAttribute(node, "scale9_rect"); rect && !rect->empty()) {
        std::vector<int32_t> numbers = SplitNumberList(*rect, "{}", "{}");
        // Missing numbers become 0 and extra ones are dropped. With three numbers the height is 0,
        // and SetBackground then passes no rectangle on.
        numbers.resize(4);
        std::copy(numbers.begin(), numbers.end(), m_scale9Rect);
    }
    // This sizes the widget to the picture, so it comes before the engine's load and whatever that
    // load sets has the last word.
    if (const std::string* background = FindWidgetAttribute(node, "background"); background && !background->empty())
        SetBackground(MakeKey(background->c_str()));
    ReadAttributeFloat(node, "angle", m_angle);
    ReadFlag(node, "flip_h", m_flipH);
    ReadFlag(node, "flip_v", m_flipV);

    zj::gui::CWidget::Load(node, templates);
    const zj::core::CSettingsGroup* element = m_templateSource ? LoadTemplate(templates) : nullptr;

    // The properties come from one element only: when the template was found, those of the
    // layout's node are not read. Names already in the map are overwritten and the others stay.
    if (const zj::core::CSettingsGroup* properties = (element ? element : &node)->GetChild(MakeKey("properties"), false)) {
        for (size_t i = 0; i < properties->GetAttributeCount(); ++i) {
            const zj::core::CKeyString& key = properties->GetAttributeKey(i);
            m_properties[std::string(zj::res::KeyText(key))] = properties->GetAttribute(key);
        }
    }

    // Both attributes are needed; one alone is ignored. Without a layout box the minimum has
    // nowhere to go and is dropped.
    if (FindWidgetAttribute(node, "minwidth") && FindWidgetAttribute(node, "minheight")) {
        float width = 0;
        float height = 0;
        ReadAttributeFloat(node, "minwidth", width);
        ReadAttributeFloat(node, "minheight", height);
        if (const CLayoutBoxPtr box = GetLayoutBox()) {
            box->SetMinSize(width, height);
            UpdateLayoutFlat();
            ArrangeLayoutFlat();
        }
    }
}

// The template's element loaded over the layout's, keeping the layout's name; null when the
// asset or the element is missing, which is logged and leaves the layout's load alone.
const zj::core::CSettingsGroup* CWidget::LoadTemplate(const zj::core::CSettingsGroup& templates)
{
    // Set before the element is loaded, so that the element's own name cannot replace the one the
    // layout gave.
    SetNameFromLayout(false);
    const CTemplateSource& source = *m_templateSource;
    zj::res::CGuiFactory* factory = zj::res::GetGuiFactory();
    const zj::core::CSettingsGroup* element = factory
        ? factory->FindGuiElement(MakeKey(source.assetName.c_str()), MakeKey(source.elementName.c_str()),
              source.templateId, true)
        : nullptr;
    if (!element) {
        zj::core::GetLog().Write("gui", 2, "Template '%s' of GUI asset '%s' not found", source.templateId.c_str(),
            source.assetName.c_str());
        return nullptr;
    }
    // The engine's load is named explicitly. The virtual Load would see the template source again
    // and call this method without end; the element's "background", "angle" and flip attributes
    // are therefore not read.
    zj::gui::CWidget::Load(*element, templates);
    return element;
}

void CWidget::Render(zj::graphics::CRenderer& renderer)
{
    // The size is read on each draw, so the centre follows a resized widget. A flip negates the
    // mirror factor and keeps its scale: 0.9 becomes -0.9.
    const zj::misc::CVector2 size = GetSize();
    zj::misc::CMatrix3 transform;
    MakeCentredTransformScaled(transform, size.x, size.y, m_angle, m_flipH ? -m_mirrorX : m_mirrorX,
        m_flipV ? -m_mirrorY : m_mirrorY);
    renderer.PushTransform();
    renderer.MultiplyTransform(transform);
    // Drawn between the push and the pop, so the children share the transform and whatever is
    // drawn next does not.
    zj::gui::CWidget::Render(renderer);
    renderer.PopTransform();
}

void CWidget::SetBackground(const zj::core::CKeyString& imageId)
{
    if (!m_background) {
        zj::misc::CRefPtr<CImage> image(new CImage(imageId, MakeKey("background_widget"), 0, 0));
        // The name must stay "background_widget", since BindParts finds the image by it in a copy.
        image->SetNameFromLayout(false);
        const zj::misc::CVector2 pictureSize = image->GetSize();
        SetSize(pictureSize.x, pictureSize.y);
        // Read back instead of reusing the picture's size, as SetSize is virtual and may settle on
        // another one.
        const zj::misc::CVector2 size = GetSize();
        image->SetSize(size.x, size.y);
        image->SetAnchorFlags(kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
        AddChild(image);
        // A background made in code has no box yet; it follows by its anchors instead.
        if (const CLayoutBoxPtr box = GetLayoutBox(); box && image->GetLayoutBox())
            box->AddChildBox(image->GetLayoutBox());
        // A plain pointer without a reference: the image has to remain a child for as long as it
        // is used.
        m_background = image.get();
    } else {
        m_background->SetImage(imageId);
    }
    // From here on the steps serve a new image and a changed picture alike.
    zj::graphics::CImage& picture = m_background->GetImage();
    picture.SetFlags(picture.GetFlags() | zj::graphics::CImage::kFlagWholePixels);
    m_background->SetNineSlice(true);
    // An empty rectangle is not passed on; the default of four zeros counts as none.
    if (m_scale9Rect[2] > 0 && m_scale9Rect[3] > 0)
        m_background->SetScale9Rect(m_scale9Rect[0], m_scale9Rect[1], m_scale9Rect[2], m_scale9Rect[3]);
}

void CWidget::ParseIntValue(const char* text, int32_t& out)
{
    // The prefix needs a small x and at least one more character; "0x" alone and "0X1F" go to the
    // decimal reader.
    if (std::strlen(text) > 2 && text[0] == '0' && text[1] == 'x') {
        // Read as the 32-bit library did: anything above 0xFFFFFFFF is 0xFFFFFFFF.
        const unsigned long long value = std::strtoull(text + 2, nullptr, 16);
        // The bits are kept, not the value: "0xFFFFFFFF" gives -1, and so does the larger
        // "0x1FFFFFFFF".
        out = static_cast<int32_t>(static_cast<uint32_t>(value > 0xFFFFFFFFull ? 0xFFFFFFFFull : value));
        return;
    }
    out = ParseLeadingInt(text);
}

std::string CWidget::GetProperty(const std::string& name) const
{
    // Searched with find, as the index operator would add an empty entry and does not work on a
    // const map.
    const auto found = m_properties.find(name);
    return found != m_properties.end() ? found->second : std::string();
}

void CWidget::SetTemplateSource(const std::string& assetName, const std::string& templateId,
    const std::string& elementName)
{
    // A second call replaces the whole record. Load only looks at it, so a call after the load has
    // no effect until the next one.
    m_templateSource = std::make_unique<CTemplateSource>(CTemplateSource{assetName, templateId, elementName});
}

void CWidget::ShowChild(const std::string& name, bool recursive)
{
    ShowChildByPath(this, name, recursive);
}

void CWidget::HideChild(const std::string& name, bool recursive)
{
    HideChildByPath(this, name, recursive);
}

void CWidget::DisableChild(const std::string& name, bool recursive)
{
    DisableChildByPath(this, name, recursive);
}

void CWidget::SetChildImage(const std::string& name, const zj::core::CKeyString& imageId, bool recursive)
{
    SetChildImageByPath(this, name, imageId, recursive);
}

void CWidget::SetChildText(const std::string& name, const std::u16string& text, bool recursive)
{
    SetChildTextByPath(this, name, text, recursive);
}

void CWidget::SetChildTextUtf8(const std::string& name, const std::string& text, bool recursive)
{
    SetChildTextByPath(this, name, zj::core::Utf8ToWide(text), recursive);
}

void CWidget::SetChildNumber(const std::string& name, int32_t value, bool recursive)
{
    SetChildNumberByPath(this, name, value, recursive);
}

} // namespace game::ui
