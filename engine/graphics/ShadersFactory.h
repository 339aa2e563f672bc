#pragma once

#include "engine/graphics/D3D9Shader.h"
#include "engine/graphics/FactoryServices.h"
#include "engine/res/ResourceFactory.h"

#include <memory>
#include <vector>

namespace zj::res {

// Builds the shaders of "Shader" assets, owns the renderer's two default shaders and
// the custom shaders the render effects compile at run time, and drops and restores
// their device objects around device resets. Its vector owns the shaders; lookups hand
// out weak references.
class CShadersFactory : public CResourceFactory, public zj::graphics::IShadersFactoryService {
public:
    using ShaderRef = std::weak_ptr<zj::graphics::CD3D9Shader>;

    CShadersFactory();
    ~CShadersFactory() override;

    // The first shader with the id, loading the asset on demand; empty for an empty id
    // or when none can be found.
    ShaderRef GetShader(const zj::core::CKeyString& id);
    // The shader of the id, compiled from source once (again with the reload flag);
    // empty when it does not compile.
    ShaderRef LoadCustomShader(const zj::core::CKeyString& id, const zj::graphics::CShaderSource& source);

    std::shared_ptr<zj::graphics::CShader> GetDefaultTexturedShader() override;
    std::shared_ptr<zj::graphics::CShader> GetDefaultSimpleShader() override;
    // Either way every shader releases its device objects and keeps its code, so the
    // objects come back at the next bind without a compile.
    void ResetShaders(bool keepDevice) override;

    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    // Drops every shader, then resets the renderer's state so that none stays bound.
    zj::core::Result ReleaseAll() override;
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;

    size_t GetShaderCount() const { return m_shaders.size(); }

private:
    std::shared_ptr<zj::graphics::CD3D9Shader> Find(const zj::core::CKeyString& id) const;
    std::shared_ptr<zj::graphics::CShader> GetDefault(std::shared_ptr<zj::graphics::CD3D9Shader>& slot,
                                                      const zj::core::CKeyString& id, bool textured);

    std::vector<std::shared_ptr<zj::graphics::CD3D9Shader>> m_shaders;
    std::shared_ptr<zj::graphics::CD3D9Shader> m_simple;
    std::shared_ptr<zj::graphics::CD3D9Shader> m_textured;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
CShadersFactory* CreateShadersFactory();
void DestroyShadersFactory();
CShadersFactory* GetShadersFactory();

} // namespace zj::res
