/*
 * Ties a factory's entries in the resource manager to its lifetime: construction adds one for each
 * type name and destruction removes them by name. The manager has to exist first, since a factory
 * built without one is not registered later by this code.
 */
#include "engine/res/ResourceFactory.h"

#include "engine/res/ResourceManager.h"

namespace zj::res {

namespace {

CAssetKey CopyOf(const zj::core::CKeyString& key)
{
    CAssetKey copy;
    copy.AssignN(kNarrow, key.GetData(), key.GetLength());
    copy.ComputeHash(kNarrow);
    return copy;
}

} // namespace

CResourceFactory::CResourceFactory(const zj::core::CKeyString& typeName) : m_typeNames{CopyOf(typeName)}
{
    Register();
}

CResourceFactory::CResourceFactory(const std::vector<CAssetKey>& typeNames) : m_typeNames(typeNames)
{
    Register();
}

CResourceFactory::~CResourceFactory()
{
    if (CResourceManager* manager = GetResourceManager()) {
        for (const CAssetKey& name : m_typeNames)
            manager->UnregisterFactory(name);
    }
}

void CResourceFactory::Register()
{
    CResourceManager* manager = GetResourceManager();
    if (manager == nullptr)
        return;
    // The manager receives this pointer before the derived constructor has run, so the factory's
    // virtual methods must not be called until construction is complete.
    for (const CAssetKey& name : m_typeNames)
        manager->RegisterFactory(CopyOf(name), this);
}

zj::core::Result CResourceFactory::PrepareDataForPackaginge(CXmlAssetDesc*, CAssetData*, bool)
{
    return zj::core::kResultOk;
}

void CResourceFactory::ProcessPendingReleases()
{
}

} // namespace zj::res
