#include "engine/graphics/ShadersFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/graphics/Renderer.h"
#include "engine/res/ResourceManager.h"
#include "engine/res/ShaderAssetDesc.h"

#include <algorithm>

namespace zj::res {

using zj::core::Result;
using zj::graphics::CD3D9Shader;
using zj::graphics::CShader;

namespace {

std::unique_ptr<CShadersFactory> g_factory;
CShadersFactory* g_current = nullptr;

std::string Text(const zj::core::CKeyString& key)
{
    return std::string(static_cast<const char*>(key.GetData()), key.GetLength());
}

// Sources are read by their block size: no terminator is needed.
std::string BlockText(const CAssetData* data, uint32_t block)
{
    if (data == nullptr || block >= data->blockCount || data->blocks[block].data == nullptr)
        return std::string();
    return std::string(reinterpret_cast<const char*>(data->blocks[block].data), data->blocks[block].size);
}

} // namespace

CShadersFactory::CShadersFactory() : CResourceFactory(zj::core::kAssetKindShader)
{
    if (g_current == nullptr)
        g_current = this;
    zj::graphics::RegisterShadersFactoryService(this);
}

CShadersFactory::~CShadersFactory()
{
    ReleaseAll();
    if (zj::graphics::GetShadersFactoryService() == this)
        zj::graphics::RegisterShadersFactoryService(nullptr);
    if (g_current == this)
        g_current = nullptr;
}

std::shared_ptr<CD3D9Shader> CShadersFactory::Find(const zj::core::CKeyString& id) const
{
    const auto found = std::find_if(m_shaders.begin(), m_shaders.end(),
                                    [&](const auto& shader) { return shader->GetId().Equals(kNarrow, id); });
    return found == m_shaders.end() ? nullptr : *found;
}

CShadersFactory::ShaderRef CShadersFactory::GetShader(const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return {};
    if (auto shader = Find(id))
        return shader;
    if (CResourceManager* manager = GetResourceManager())
        manager->LoadAsset(id);
    return Find(id);
}

CShadersFactory::ShaderRef CShadersFactory::LoadCustomShader(const zj::core::CKeyString& id,
                                                             const zj::graphics::CShaderSource& source)
{
    if (id.GetLength() == 0)
        return {};
    if (auto existing = GetShader(id).lock())
        return existing;
    auto shader = std::make_shared<CD3D9Shader>(id, true);
    if (!shader->Load(source)) {
        zj::core::GetLog().Write("res", 3, "Can not load custom shader");
        return {};
    }
    m_shaders.push_back(shader);
    return shader;
}

std::shared_ptr<CShader> CShadersFactory::GetDefault(std::shared_ptr<CD3D9Shader>& slot, const zj::core::CKeyString& id,
                                                     bool textured)
{
    if (!slot) {
        slot = std::make_shared<CD3D9Shader>(id, false);
        slot->Load(textured ? slot->GetDefaultTexturedSource() : slot->GetDefaultSimpleSource());
        m_shaders.push_back(slot);
    }
    slot->RestoreDeviceObjects();
    return slot;
}

std::shared_ptr<CShader> CShadersFactory::GetDefaultTexturedShader()
{
    return GetDefault(m_textured, zj::core::kDefaultTexturedShaderId, true);
}

std::shared_ptr<CShader> CShadersFactory::GetDefaultSimpleShader()
{
    return GetDefault(m_simple, zj::core::kDefaultSimpleShaderId, false);
}

void CShadersFactory::ResetShaders(bool)
{
    for (const auto& shader : m_shaders)
        shader->ReleaseDeviceObjects();
}

Result CShadersFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    Result result = zj::core::kErrorNull;
    if (desc != nullptr) {
        if (IsLoaded(desc->GetId())) {
            result = zj::core::kErrorIdNotUnique;
        } else if (!desc->GetType().Equals(kNarrow, zj::core::kAssetKindShader) ||
                   dynamic_cast<CShaderAssetDesc*>(desc) == nullptr) {
            zj::core::GetLog().Write("res", 3, "CShadersFactory::OnNewResource called with invalid asset: %s",
                                     desc->GetId().GetText());
            result = zj::core::kErrorAssetNotFound;
        } else {
            const auto* shaderDesc = static_cast<CShaderAssetDesc*>(desc);
            auto shader = std::make_shared<CD3D9Shader>(desc->GetId(), false);
            const bool loaded = shader->LoadSources(BlockText(data.get(), 0), BlockText(data.get(), 1),
                Text(shaderDesc->GetVertexEntry()), Text(shaderDesc->GetVertexVersion()),
                Text(shaderDesc->GetFragmentEntry()), Text(shaderDesc->GetFragmentVersion()));
            if (loaded)
                m_shaders.push_back(std::move(shader));
            result = loaded ? zj::core::kResultOk : zj::core::kErrorAssetNotFound;
        }
    }
    // The compiled shader keeps no source.
    ReleaseAssetDesc(desc);
    DisposeAssetData(std::move(data));
    return result;
}

bool CShadersFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return Find(id) != nullptr;
}

CXmlAssetDesc* CShadersFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                                  const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindShader))
        return nullptr;
    return new CShaderAssetDesc(zj::core::kAssetKindShader, id, &profile);
}

Result CShadersFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorAssetNotFound;
    const auto found = std::find_if(m_shaders.begin(), m_shaders.end(),
                                    [&](const auto& shader) { return shader->GetId().Equals(kNarrow, id); });
    // Custom shaders stay: the effects that compiled them hold only weak references.
    if (found == m_shaders.end() || (*found)->IsReload())
        return zj::core::kErrorAssetNotFound;
    m_shaders.erase(found);
    return zj::core::kResultOk;
}

Result CShadersFactory::ReleaseAll()
{
    m_shaders.clear();
    m_simple.reset();
    m_textured.reset();
    if (zj::graphics::CRenderer* renderer = zj::graphics::CRenderer::GetCurrent())
        renderer->ResetState();
    return zj::core::kResultOk;
}

Result CShadersFactory::GetDependencies(CAssetIdList*, const zj::core::CKeyString&)
{
    return zj::core::kResultOk;
}

CShadersFactory* CreateShadersFactory()
{
    if (!g_factory)
        g_factory = std::make_unique<CShadersFactory>();
    return g_factory.get();
}

void DestroyShadersFactory()
{
    g_factory.reset();
}

CShadersFactory* GetShadersFactory()
{
    return g_current;
}

} // namespace zj::res
