#pragma once

#include "engine/res/KeyStringValue.h"

#include <memory>

namespace zj::res {

class CXmlAssetDesc;

// One entry of a package: the asset's id and type, and for XML packages the collection
// that holds it. A null argument stores the empty key.
class IAssetPackageEntry {
public:
    virtual ~IAssetPackageEntry() = default;
    virtual void SetId(const zj::core::CKeyString* id) = 0;
    virtual void SetType(const zj::core::CKeyString* type) = 0;
    virtual void SetReserved(const zj::core::CKeyString* reserved) = 0;
    virtual void SetCollection(const zj::core::CKeyString* collection) = 0;
    virtual const zj::core::CKeyString& GetId() const = 0;
    virtual const zj::core::CKeyString& GetType() const = 0;
    virtual const zj::core::CKeyString& GetReserved() const = 0;
    virtual const zj::core::CKeyString& GetCollection() const = 0;
};

// One asset of a binary package. Id and type are the entry's own copies, empty until the
// asset is first loaded. While the asset is loaded the entry also holds the description
// decoded from the package's record.
class CBinAssetPackageEntry : public IAssetPackageEntry {
public:
    CBinAssetPackageEntry() = default;
    ~CBinAssetPackageEntry() override;
    CBinAssetPackageEntry(const CBinAssetPackageEntry&) = delete;
    CBinAssetPackageEntry& operator=(const CBinAssetPackageEntry&) = delete;

    void SetId(const zj::core::CKeyString* id) override;
    void SetType(const zj::core::CKeyString* type) override;
    // Binary entries keep no reserved name and no collection.
    void SetReserved(const zj::core::CKeyString*) override {}
    void SetCollection(const zj::core::CKeyString*) override {}
    const zj::core::CKeyString& GetId() const override { return m_id; }
    const zj::core::CKeyString& GetType() const override { return m_type; }
    const zj::core::CKeyString& GetReserved() const override { return EmptyKey(); }
    const zj::core::CKeyString& GetCollection() const override { return EmptyKey(); }

    // Takes the decoded description of the loaded asset, disposing of a previous one.
    void HoldDescription(CXmlAssetDesc* desc);
    // Disposes of the held description.
    void DropDescription();
    CXmlAssetDesc* GetDescription() const { return m_desc; }

private:
    CAssetKey m_id;
    CAssetKey m_type;
    CXmlAssetDesc* m_desc = nullptr;
};

} // namespace zj::res
