#pragma once

// The render effect library: the effect classes by class name and the effect
// descriptions of "properties/render_effects.xml" by effect id. Callers own the
// effects it makes. Main thread only.
#include "engine/core/KeyString.h"
#include "engine/graphics/RenderPipelineControl.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::core {
class CSettingsGroup;
}

namespace zj::graphics {

class CRenderEffectLibrary {
public:
    using Creator = std::function<std::unique_ptr<CRenderPipelineControl>()>;

    // Registers the ten classes and reads the effects file.
    CRenderEffectLibrary();
    ~CRenderEffectLibrary();
    CRenderEffectLibrary(const CRenderEffectLibrary&) = delete;
    CRenderEffectLibrary& operator=(const CRenderEffectLibrary&) = delete;

    // The process's library, made on first use and never destroyed.
    static CRenderEffectLibrary& Instance();
    // The library an effect being created asks for its children: the one creating it,
    // else the process's.
    static CRenderEffectLibrary& ForChildren();

    // A new effect of the id's description, loaded with it; null (logged) when the id,
    // its class is unknown or it contains itself.
    std::unique_ptr<CRenderPipelineControl> CreateEffect(const zj::core::CKeyString& id);
    static void NewEffect(std::unique_ptr<CRenderPipelineControl>& out, const zj::core::CKeyString& id);

    size_t GetEffectCount() const { return m_effects.size(); }
    bool HasClass(const std::string& name) const { return m_classes.count(name) != 0; }
    size_t GetClassCount() const { return m_classes.size(); }
    // A new effect of the class with its defaults, or null.
    std::unique_ptr<CRenderPipelineControl> CreateOfClass(const std::string& name) const;

private:
    void RegisterClasses();
    void LoadEffects();
    void Walk(const zj::core::CSettingsGroup& group);
    void Register(const zj::core::CSettingsGroup& effect);

    std::map<std::string, Creator> m_classes;
    std::map<std::string, std::shared_ptr<zj::core::CSettingsGroup>> m_effects;
    // Ids being created, outermost first.
    std::vector<std::string> m_creating;
    // Effects the outermost creation running has made so far.
    size_t m_made = 0;
};

} // namespace zj::graphics
