#pragma once

// Shared by the tests of engine/res and of the package tools: a fake resource-manager
// side behind IPackageHost that makes the engine's descriptions and records every create
// and release, and small helpers for documents and keys.
#include "engine/fs/DataBlock.h"
#include "engine/res/AnimImageAssetDesc.h"
#include "engine/res/Collection.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/ImageAssetDesc.h"
#include "engine/res/Package.h"
#include "engine/res/PackageHost.h"
#include "engine/res/SoundAssetDesc.h"
#include "engine/res/XmlAssetDesc.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zj::res::test {

inline CAssetKey Key(const std::string& text)
{
    return MakeKey(text);
}

inline std::string Text(const zj::core::CKeyString& key)
{
    return std::string(KeyText(key));
}

// A block viewing text (not owned).
inline zj::fs::CDataBlock BlockOf(const std::string& text)
{
    return zj::fs::CDataBlock{reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()),
                              zj::fs::kBlockNotOwned};
}

// An XML document with the declaration the tokenizer requires.
inline std::string Xml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body;
}

// A new description of the engine's type for type, as the factories make them; null
// for a type no factory knows.
inline CXmlAssetDesc* MakeEngineDesc(const std::string& type, const zj::core::CKeyString& profile)
{
    const CAssetKey typeKey = Key(type);
    if (type == "Image" || type == "Atlas")
        return new CImageAssetDesc(typeKey, EmptyKey(), &profile);
    if (type == "AnimatedImage" || type == "AnimatedImage.2" || type == "AnimatedImage.3")
        return new CAnimImageAssetDescV3(Key("AnimatedImage.3"), EmptyKey(), &profile);
    if (type == "Gui")
        return new CGuiAssetDesc(typeKey, EmptyKey(), &profile);
    if (type == "Sound")
        return new CSoundAssetDesc(typeKey, EmptyKey(), &profile);
    return nullptr;
}

// An owned copy of any engine description.
inline std::unique_ptr<CXmlAssetDesc> CloneDesc(const CXmlAssetDesc& desc)
{
    if (const auto* anim = dynamic_cast<const CAnimImageAssetDescV3*>(&desc))
        return std::make_unique<CAnimImageAssetDescV3>(*anim);
    if (const auto* image = dynamic_cast<const CImageAssetDesc*>(&desc))
        return std::make_unique<CImageAssetDesc>(*image);
    if (const auto* gui = dynamic_cast<const CGuiAssetDesc*>(&desc))
        return std::make_unique<CGuiAssetDesc>(*gui);
    if (const auto* sound = dynamic_cast<const CSoundAssetDesc*>(&desc))
        return std::make_unique<CSoundAssetDesc>(*sound);
    return nullptr;
}

// What a create call received.
struct CCreated {
    std::unique_ptr<CXmlAssetDesc> desc; // an owned copy
    bool owned = false;                  // whether the description handed in was owned
    std::vector<std::string> blocks;
    std::vector<uint32_t> kinds;
};

// The resource-manager side of the tests: installs itself for its lifetime, makes the
// engine's descriptions, and counts creates (through Callback) and releases per asset id.
class CFakePackageHost : public IPackageHost {
public:
    CFakePackageHost() { SetPackageHost(this); }
    ~CFakePackageHost() override { SetPackageHost(nullptr); }
    CFakePackageHost(const CFakePackageHost&) = delete;
    CFakePackageHost& operator=(const CFakePackageHost&) = delete;

    std::shared_ptr<CCollection> FindCollection(const zj::core::CKeyString& id) override
    {
        for (const auto& collection : collections) {
            if (collection->GetName().Equals(kNarrow, id))
                return collection;
        }
        return nullptr;
    }

    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& type, const zj::core::CKeyString& profile) override
    {
        ++descriptionsMade;
        const CAssetKey active = chain.empty() ? CAssetKey() : chain.front();
        return MakeEngineDesc(Text(type), profile.GetLength() != 0 ? profile : static_cast<const CAssetKey&>(active));
    }

    zj::core::Result ReleaseResource(const zj::core::CKeyString& type, const zj::core::CKeyString& id) override
    {
        trace.push_back("release " + Text(id) + " " + Text(type));
        ++m_releases[Text(id)];
        return zj::core::kResultOk;
    }

    const std::vector<CAssetKey>& GetProfileChain() const override { return chain; }

    // The create callback: records the call, copies what it was given and frees it.
    CreateCallback Callback()
    {
        return [this](CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) {
            const std::string id = Text(desc->GetId());
            trace.push_back("create " + id);
            ++m_creates[id];
            CCreated& created = m_created[id];
            created.desc = CloneDesc(*desc);
            created.owned = desc->IsOwned();
            created.blocks.clear();
            created.kinds.clear();
            for (uint32_t i = 0; i < data->blockCount; ++i) {
                const zj::fs::CDataBlock& block = data->blocks[i];
                created.blocks.emplace_back(reinterpret_cast<const char*>(block.data), block.size);
                created.kinds.push_back(block.kind);
            }
            data->ReleaseBlocks();
            ReleaseAssetDesc(desc);
            return createResult;
        };
    }

    int Creates(const std::string& id) const { return m_creates.count(id) != 0 ? m_creates.at(id) : 0; }
    int Releases(const std::string& id) const { return m_releases.count(id) != 0 ? m_releases.at(id) : 0; }
    const CCreated& Created(const std::string& id) { return m_created[id]; }
    void ClearTrace() { trace.clear(); }

    std::vector<std::shared_ptr<CCollection>> collections;
    std::vector<CAssetKey> chain;
    std::vector<std::string> trace;
    zj::core::Result createResult = zj::core::kResultOk;
    int descriptionsMade = 0;

private:
    std::map<std::string, int> m_creates;
    std::map<std::string, int> m_releases;
    std::map<std::string, CCreated> m_created;
};

} // namespace zj::res::test
