#pragma once

#include "engine/fs/DataBlock.h"
#include "engine/res/AssetPackageEntry.h"
#include "engine/res/XmlSelfLoadedData.h"

#include <memory>
#include <vector>

namespace zj::res {

// One "res" element of an XML package: the asset id and the collection that holds it.
// The package sets the type after the first load.
class CXmlAssetPackageEntry : public CXmlSelfLoadedData, public IAssetPackageEntry {
public:
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    void SetId(const zj::core::CKeyString* id) override;
    void SetType(const zj::core::CKeyString* type) override;
    void SetReserved(const zj::core::CKeyString* reserved) override;
    void SetCollection(const zj::core::CKeyString* collection) override;
    const zj::core::CKeyString& GetId() const override { return m_id; }
    const zj::core::CKeyString& GetType() const override { return m_type; }
    const zj::core::CKeyString& GetReserved() const override { return m_reserved; }
    const zj::core::CKeyString& GetCollection() const override { return m_collection; }

private:
    CAssetKey m_id;
    CAssetKey m_type;
    CAssetKey m_reserved;
    CAssetKey m_collection;
};

// The entries of a package: its id and its ordered entries. Read from an XML package
// text at construction, or, for a binary package, an empty container the package fills.
class CXmlPackage : public CXmlSelfLoadedData {
public:
    using Entries = std::vector<std::shared_ptr<IAssetPackageEntry>>;

    // Runs the pass over data when it holds any.
    CXmlPackage(const zj::core::CKeyString& rootName, const zj::fs::CDataBlock& data);

    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    const zj::core::CKeyString& GetId() const { return m_id; }
    void SetId(const zj::core::CKeyString& id);
    Entries& GetEntries() { return m_entries; }
    const Entries& GetEntries() const { return m_entries; }

private:
    CAssetKey m_id;
    Entries m_entries;
};

} // namespace zj::res
