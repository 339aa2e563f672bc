/*
 * Small lookups that turn a settings node into what part-built widgets need: templates, text, keys
 * and insets, plus a sound call and a hit test. The lookups build on each other, and a miss yields
 * a shared empty node or string instead of null, so results can be chained without checks.
 */
#include "engine/gui/WidgetParts.h"

#include "engine/core/BaseAudioManager.h"
#include "engine/gui/WidgetAttributes.h"

namespace zj::gui {

using zj::core::CSettingsGroup;

// kind serves twice: with kind "button", a node whose button attribute is "big" gets the button
// child whose id is "big".
const CSettingsGroup& FindWidgetTemplate(const CSettingsGroup& node, const CSettingsGroup& templates, const char* kind)
{
    const zj::res::CAssetKey key = zj::res::MakeKey(kind);
    const CSettingsGroup* found =
        templates.GetChildByAttribute(key, zj::res::MakeKey("id"), AttributeText(node, kind), false);
    return found ? *found : CSettingsGroup::GetEmptyGroup();
}

const std::string& AttributeText(const CSettingsGroup& node, const char* name)
{
    const std::string* value = FindWidgetAttribute(node, name);
    return value ? *value : CSettingsGroup::GetEmptyString();
}

zj::res::CAssetKey AttributeKey(const CSettingsGroup& node, const char* name)
{
    return zj::res::MakeKey(AttributeText(node, name));
}

const CSettingsGroup& NamedObjectOf(const CSettingsGroup& node, const char* name)
{
    const CSettingsGroup* found = node.GetNamedObject(zj::res::MakeKey(name), false);
    return found ? *found : CSettingsGroup::GetEmptyGroup();
}

// A missing object becomes the empty node, so all four reads fail and give 0.
CBaseWidget::CInsets ReadInsets(const CSettingsGroup& node, const char* name)
{
    const CSettingsGroup& insets = NamedObjectOf(node, name);
    const auto read = [&](const char* edge) {
        float value = 0;
        return ReadAttributeFloat(insets, edge, value) ? value : 0.0f;
    };
    return {read("left"), read("right"), read("top"), read("bottom")};
}

void PlayWidgetSound(const zj::core::CKeyString& id)
{
    zj::sound::CBaseAudioManager* audio = zj::sound::GetAudioManager();
    if (!audio || id.GetLength() == 0)
        return;
    constexpr int keep = zj::sound::CBaseAudioManager::kKeepTypeValue;
    audio->Play(id, keep, keep, keep, keep, keep);
}

bool InsideTransformedRect(const CBaseWidget& widget, float x, float y)
{
    CVector2 corners[4];
    widget.GetTransformedCorners(corners);
    const auto cross = [&](int i) {
        const CVector2& a = corners[i];
        const CVector2& b = corners[(i + 1) % 4];
        return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    };
    // The first edge sets the expected sign, so either winding works. In a unit square the centre
    // gives 0.5 per edge and products of 0.25; a point on an edge gives 0 and fails.
    const float first = cross(0);
    for (int i = 0; i < 4; ++i) {
        if (cross(i) * first < 0.001f)
            return false;
    }
    return true;
}

} // namespace zj::gui
