/*
 * Translates between sound group names and one-byte codes. Built-in groups are tried first, in an
 * array whose index is the code, and custom groups from an XML file come second. That file is read
 * on the first lookup that no built-in group answers, and the list is then kept until it is
 * destroyed. Both lookups log an error and fall back to the "other" group when nothing matches.
 */
#include "engine/res/SoundGroups.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/SettingsGroup.h"

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace zj::res {

namespace {

using zj::core::CKeyString;

// Keeps the number twice: code is what a name lookup returns, and numericText is what a code
// lookup compares.
struct CCustomGroup {
    CAssetKey name;
    std::string numericText;
    uint8_t code;
};

// The built-in groups, by code.
const zj::core::CGlobalKey* const kBuiltInGroups[] = {
    &zj::core::kSoundTypeOther,
    &zj::core::kSoundTypeSound,
    &zj::core::kSoundTypeMusic,
    &zj::core::kSoundTypeVoice,
};

// The whole text must be one decimal integer that fits 32 bits. For "12a" the conversion stops at
// "a", before the end of the text, so the result is false.
bool ParseCode(const std::string& text, int32_t* value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
}

// The "sound_group" elements of the custom groups file; a group whose "numeric_id" is
// not an integer is left out with an error.
std::vector<CCustomGroup> ReadCustomGroups()
{
    static const CAssetKey kRoot("CustomSoundGroups");
    static const CAssetKey kGroup("sound_group");
    static const CAssetKey kId("id");
    static const CAssetKey kNumericId("numeric_id");
    zj::core::CSettingsGroup settings;
    zj::core::CSettings::LoadXml(settings, zj::fs::CPath(u"properties/custom_sound_groups.xml"));
    std::vector<CCustomGroup> groups;
    const zj::core::CSettingsGroup* root = settings.FindChild(kRoot, false);
    // Without the root element there are no custom groups, and the list is returned empty.
    if (root == nullptr)
        return groups;
    for (const zj::core::CSettingsGroup* node = root->FindChild(kGroup, false); node != nullptr;
         node = node->GetNextSibling()) {
        // The walk goes over all following siblings, whatever their name, so other elements have
        // to be passed over here.
        if (!node->GetName().Equals(kNarrow, kGroup))
            continue;
        CCustomGroup group{MakeKey(node->GetAttribute(kId)), node->GetAttribute(kNumericId), 0};
        int32_t code = 0;
        // An empty "numeric_id" skips the parse, and the group is kept with code 0.
        if (!group.numericText.empty() && !ParseCode(group.numericText, &code)) {
            zj::core::GetLog().Write("sound", 3, "Sound group '%s' has a numeric_id that is no integer: '%s'",
                                     group.name.GetText(), group.numericText.c_str());
            continue;
        }
        group.code = static_cast<uint8_t>(code);
        groups.push_back(group);
    }
    return groups;
}

// The pointer is null until the file has been read, which tells "not read yet" from "read, but no
// groups".
std::unique_ptr<std::vector<CCustomGroup>>& CustomGroupsStorage()
{
    static std::unique_ptr<std::vector<CCustomGroup>> groups;
    return groups;
}

// The returned reference holds only until DestroyCustomSoundGroups frees the list.
const std::vector<CCustomGroup>& CustomGroups()
{
    auto& groups = CustomGroupsStorage();
    if (groups == nullptr)
        groups = std::make_unique<std::vector<CCustomGroup>>(ReadCustomGroups());
    return *groups;
}

} // namespace

uint8_t GroupCodeOf(const CKeyString& name)
{
    for (size_t code = 0; code < std::size(kBuiltInGroups); ++code) {
        if (kBuiltInGroups[code]->Equals(kNarrow, name))
            return static_cast<uint8_t>(code);
    }
    for (const CCustomGroup& group : CustomGroups()) {
        if (group.name.Equals(kNarrow, name))
            return group.code;
    }
    zj::core::GetLog().Write("sound", 3, "Can not find specified sound group '%s'", name.GetText());
    return 0;
}

CAssetKey GroupNameOf(uint8_t code)
{
    // Codes 0 to 3 are answered here, so custom groups are searched only from 4 upwards.
    if (code < std::size(kBuiltInGroups))
        return *kBuiltInGroups[code];
    // The search compares decimal text: code 7 finds a group whose "numeric_id" is written "7".
    const std::string text = std::to_string(code);
    for (const CCustomGroup& group : CustomGroups()) {
        if (group.numericText == text)
            return group.name;
    }
    zj::core::GetLog().Write("sound", 3, "Can not find specified sound group num '%d'", static_cast<int>(code));
    return zj::core::kSoundTypeOther;
}

void DestroyCustomSoundGroups()
{
    CustomGroupsStorage().reset();
}

} // namespace zj::res
