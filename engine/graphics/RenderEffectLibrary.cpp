/*
 * Turns effect descriptions read from XML into effect objects. The constructor registers a creator
 * for each class name and then stores a copy of every description under its id. CreateEffect finds
 * the description, makes an object of the class it names and has that object load itself from it.
 * A composite re-enters CreateEffect through ForChildren while it loads, so g_creating, m_creating
 * and m_made together describe the running creation and stop cycles and runaway growth.
 */
#include "engine/graphics/RenderEffectLibrary.h"

#include "engine/core/Log.h"
#include "engine/core/Settings.h"
#include "engine/core/SettingsGroup.h"
#include "engine/graphics/EffectAttributes.h"
#include "engine/graphics/RenderEffects.h"
#include "engine/res/KeyStringValue.h"

#include <algorithm>

namespace zj::graphics {

using zj::core::CSettingsGroup;

namespace {

// Used for the log message alone. LoadEffects opens the path through its own UTF-16 literal, so
// the two must change together.
constexpr const char* kEffectsFile = "properties/render_effects.xml";
// Effects one creation may make, children included: composites that name the same
// children several times over would otherwise grow exponentially with their depth.
constexpr size_t kMaxEffectsPerCreation = 256;

// The library whose CreateEffect is running, so that a composite's children come from it.
CRenderEffectLibrary* g_creating = nullptr;

template <class T>
CRenderEffectLibrary::Creator MakeCreator()
{
    return [] { return std::unique_ptr<CRenderPipelineControl>(new T()); };
}

} // namespace

CRenderEffectLibrary::CRenderEffectLibrary()
{
    RegisterClasses();
    LoadEffects();
}

CRenderEffectLibrary::~CRenderEffectLibrary() = default;

CRenderEffectLibrary& CRenderEffectLibrary::Instance()
{
    static CRenderEffectLibrary* library = new CRenderEffectLibrary();
    return *library;
}

CRenderEffectLibrary& CRenderEffectLibrary::ForChildren() { return g_creating != nullptr ? *g_creating : Instance(); }

// The keys are the values a description's "class" attribute may take. CreateEffect logs and
// returns null for a name that has no entry here.
void CRenderEffectLibrary::RegisterClasses()
{
    m_classes["basic"] = MakeCreator<CRenderPipelineControl>();
    m_classes["colorize"] = MakeCreator<CColorizeEffect>();
    m_classes["composite"] = MakeCreator<CCompositeEffect>();
    m_classes["blurred_shadow"] = MakeCreator<CBlurredShadowEffect>();
    m_classes["gaussian_blur"] = MakeCreator<CGaussianBlurEffect>();
    m_classes["grayscale"] = MakeCreator<CGrayscaleEffect>();
    m_classes["render_mask"] = MakeCreator<CRenderMaskEffect>();
    m_classes["outline"] = MakeCreator<COutlineEffect>();
    m_classes["saturation"] = MakeCreator<CSaturationEffect>();
    m_classes["shadow"] = MakeCreator<CShadowEffect>();
}

void CRenderEffectLibrary::LoadEffects()
{
    CSettingsGroup loaded;
    const CSettingsGroup* root = nullptr;
    // A file that fails to load and a file without the root element both leave root null and share
    // one log line. The classes stay registered, so CreateOfClass still works.
    if (zj::core::CSettings::LoadXml(loaded, zj::fs::CPath(u"properties/render_effects.xml")))
        root = loaded.FindChild(zj::res::MakeKey("RenderEffects"), false);
    if (root == nullptr) {
        zj::core::GetLog().Write("graphics", 2, "Can not load effects from '%s'", kEffectsFile);
        return;
    }
    Walk(*root);
}

// Groups only nest: their names are not kept, so ids from all groups share one map. Elements of
// other names are skipped.
void CRenderEffectLibrary::Walk(const CSettingsGroup& group)
{
    for (const CSettingsGroup* child = group.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
        const std::string_view name = zj::res::KeyText(child->GetName());
        if (name == "effect")
            Register(*child);
        else if (name == "group")
            Walk(*child);
    }
}

void CRenderEffectLibrary::Register(const CSettingsGroup& effect)
{
    const std::string* id = FindAttribute(effect, "id");
    if (id == nullptr || id->empty())
        return;
    // The parsed tree is local to LoadEffects, so the description has to be copied to outlive it.
    auto copy = std::make_shared<CSettingsGroup>(effect.GetName());
    effect.CopyTo(*copy);
    // A repeated id replaces the earlier description, so the last one in document order wins.
    m_effects[*id] = std::move(copy);
}

std::unique_ptr<CRenderPipelineControl> CRenderEffectLibrary::CreateOfClass(const std::string& name) const
{
    const auto found = m_classes.find(name);
    return found != m_classes.end() ? found->second() : nullptr;
}

std::unique_ptr<CRenderPipelineControl> CRenderEffectLibrary::CreateEffect(const zj::core::CKeyString& key)
{
    const std::string id(zj::res::KeyText(key));
    const auto found = m_effects.find(id);
    if (found == m_effects.end()) {
        zj::core::GetLog().Write("graphics", 2, "Can not find effect '%s'", id.c_str());
        return nullptr;
    }
    // If A holds B and B holds A, the stack is A, B when A is asked for again. That inner request
    // gives null, the composite B leaves the child out, and A is still made.
    if (std::find(m_creating.begin(), m_creating.end(), id) != m_creating.end()) {
        zj::core::GetLog().Write("graphics", 2, "Can not create effect '%s': it contains itself", id.c_str());
        return nullptr;
    }
    // An empty stack marks the outermost call, so the budget restarts here and is shared by all
    // nested calls.
    if (m_creating.empty())
        m_made = 0;
    // The 256th effect still passes, the 257th is logged and refused, and later ones are refused
    // without a log line. Requests whose class turns out to be unknown count too, as the class is
    // looked up afterwards.
    if (++m_made > kMaxEffectsPerCreation) {
        if (m_made == kMaxEffectsPerCreation + 1)
            zj::core::GetLog().Write("graphics", 2, "Can not create effect '%s': more than %zu effects in '%s'",
                id.c_str(), kMaxEffectsPerCreation, m_creating.front().c_str());
        return nullptr;
    }
    // Held, so that a reload of the description under a running creation stays valid.
    const std::shared_ptr<CSettingsGroup> description = found->second;
    const std::string* className = FindAttribute(*description, "class");
    std::unique_ptr<CRenderPipelineControl> effect = CreateOfClass(className != nullptr ? *className : std::string());
    if (effect == nullptr) {
        zj::core::GetLog().Write("graphics", 2, "Can not find class '%s' for effect '%s'",
            className != nullptr ? className->c_str() : "", id.c_str());
        return nullptr;
    }
    // The previous value is put back, not null: after a child returns, its composite may still ask
    // for the next one. The id must be on the stack for the whole Load, or the cycle check would
    // miss it.
    CRenderEffectLibrary* outer = g_creating;
    g_creating = this;
    m_creating.push_back(id);
    effect->Load(*description);
    m_creating.pop_back();
    g_creating = outer;
    return effect;
}

// The effect held in out is released even when the creation fails, since out then becomes null.
void CRenderEffectLibrary::NewEffect(std::unique_ptr<CRenderPipelineControl>& out, const zj::core::CKeyString& id)
{
    out = Instance().CreateEffect(id);
}

} // namespace zj::graphics
