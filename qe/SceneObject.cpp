/*
 * Implements the part of a scene object that all its types share: flags, alpha, depth, the link to
 * its dump record and the optional render effect. LoadFromRecord stores a pointer into the dump
 * instead of copying, so id, guid and property lookups read the record each time and need that
 * memory to stay alive. Render wraps the derived class's Draw in colour and effect state. The
 * lifetime token lets a CObjectHandle notice that its object has been destroyed.
 */
#include "qe/SceneObject.h"

#include "engine/diag/MessageBox.h"
#include "engine/graphics/RenderEffectLibrary.h"
#include "engine/graphics/Renderer.h"
#include "qe/LevelDump.h"
#include "qe/SceneObjectState.h"

namespace qe {

CSceneObject::CSceneObject(CScene& scene) : m_scene(&scene), m_token(std::make_shared<const char>(0)) {}

// The copy shares the record, so it answers the same id and guid and accepts the same saved states
// as the original. Its new token keeps handles to the original from following the copy.
CSceneObject::CSceneObject(const CSceneObject& other)
    : zj::res::IAssetDependencies(other)
    , m_scene(other.m_scene)
    , m_flags(other.m_flags)
    , m_alpha(other.m_alpha)
    , m_z(other.m_z)
    , m_record(other.m_record)
    , m_renderEffect(other.m_renderEffect != nullptr ? other.m_renderEffect->Clone() : nullptr)
    , m_token(std::make_shared<const char>(0))
{
}

// Defined here because the header only forward-declares the effect's type, and unique_ptr needs it
// complete to delete it.
CSceneObject::~CSceneObject() = default;

void CSceneObject::SaveState(CSceneObjectState& state)
{
    // Writes the whole value, bit 30 included, so SetStateFlag has to come after this call.
    state.Flags() = static_cast<int32_t>(m_flags & kSavedFlags);
    state.Z() = m_z;
}

bool CSceneObject::LoadState(CSceneObjectState& state)
{
    // Without a record the guid is 0, which matches only a state whose guid is 0.
    if (GetGuid() != state.GetGuid())
        return false;
    // Bits above the low 16 keep their current value, and the mask drops the state's bit 30.
    m_flags = (m_flags & ~kSavedFlags) | (static_cast<uint32_t>(state.Flags().Get()) & kSavedFlags);
    m_z = state.Z();
    return true;
}

void CSceneObject::SetStateFlag(CSceneObjectState& state, bool on)
{
    const auto flags = static_cast<uint32_t>(state.Flags().Get());
    state.Flags() = static_cast<int32_t>(on ? flags | kStateFlag : flags & ~kStateFlag);
}

bool CSceneObject::HasStateFlag(CSceneObjectState& state)
{
    return (static_cast<uint32_t>(state.Flags().Get()) & kStateFlag) != 0;
}

bool CSceneObject::OnTouch(const platform::POINT&) { return false; }

bool CSceneObject::ReservedQuery(void*) { return false; }

void CSceneObject::Render(zj::graphics::CRenderer& renderer)
{
    renderer.PushColor();
    if (m_alpha > -1.0f) {
        zj::graphics::CColor color = renderer.GetColor();
        // Both steps truncate: alpha 0.5 gives 127, and a current alpha of 200 then becomes 99.
        const int32_t scaled = static_cast<int32_t>(m_alpha * 255.0f);
        color.a = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(color.a) * scaled / 255.0f));
        color.Clamp();
        renderer.SetColor(color);
    }
    if (m_renderEffect != nullptr) {
        m_renderEffect->Begin(renderer);
        Draw(renderer);
        m_renderEffect->End(renderer);
    } else {
        Draw(renderer);
    }
    renderer.PopColor();
}

zj::graphics::CColor CSceneObject::ColorOf(const dump::CStoredColor& stored)
{
    zj::graphics::CColor color(0);
    color.r = stored.r;
    color.g = stored.g;
    color.b = stored.b;
    color.a = stored.a;
    return color;
}

void CSceneObject::LoadFromRecord(const uint8_t* record)
{
    m_record = record;
    const dump::CObjectRecordView view(record);
    m_flags = view.Flags();
    // Each "render_effect" replaces the effect before it.
    for (uint32_t i = 0; i < view.PropertyCount(); ++i) {
        if (zj::res::KeyText(view.PropertyKey(i)) == "render_effect")
            zj::graphics::CRenderEffectLibrary::NewEffect(m_renderEffect, view.PropertyValue(i));
    }
}

const zj::core::CKeyString& CSceneObject::GetId() const
{
    return m_record != nullptr ? dump::CObjectRecordView(m_record).Id() : zj::res::EmptyKey();
}

uint64_t CSceneObject::GetGuid() const { return m_record != nullptr ? dump::CObjectRecordView(m_record).Guid() : 0; }

const zj::core::CKeyString* CSceneObject::FindProperty(std::string_view key) const
{
    if (m_record == nullptr)
        return nullptr;
    const dump::CObjectRecordView view(m_record);
    for (uint32_t i = 0; i < view.PropertyCount(); ++i) {
        if (zj::res::KeyText(view.PropertyKey(i)) == key)
            return &view.PropertyValue(i);
    }
    return nullptr;
}

CObjectHandle::CObjectHandle(CSceneObject* object)
    : m_object(object)
    , m_token(object != nullptr ? object->GetLifetimeToken() : std::shared_ptr<const char>())
{
}

void CObjectHandle::Reset()
{
    m_object = nullptr;
    m_token.reset();
}

void ReportMissingObject(const zj::core::CKeyString& id, const char* typeName, const zj::core::CKeyString& owner)
{
    zj::core::ShowMessageBox(1, "Error", "Can't find object or object has different type.\nId: '%s'  Type: '%s'  Scene: '%s'.",
        id.GetText(), typeName, owner.GetText());
}

} // namespace qe
