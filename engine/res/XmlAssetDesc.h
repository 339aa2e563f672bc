#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/fs/Path.h"
#include "engine/res/KeyStringValue.h"
#include "engine/res/RecordCodec.h"
#include "engine/res/XmlSelfLoadedData.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zj::res {

class CPackage;

// The base of every asset description: which asset, of which type, which files hold its
// data, and the "profile" element of its description file to read. A description reads
// the first profile element whose "id" is the wanted profile and ends the pass when it
// closes. Binary packages store descriptions as fixed-layout records (EncodeRecord,
// DecodeRecord); a decoded description is not owned and belongs to its package entry.
class CXmlAssetDesc : public CXmlSelfLoadedData {
public:
    // Flag bits.
    static constexpr uint32_t kFound = 1;    // the wanted profile was read
    static constexpr uint32_t kReading = 2;  // inside the wanted profile element
    static constexpr uint32_t kSkipping = 4; // inside a profile element with another id

    // Bytes of the base record.
    static constexpr uint32_t kBaseRecordSize = 504;

    // type and id are copied; the wanted profile id, when given, into an owned copy.
    CXmlAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                  const zj::core::CKeyString* wantedProfile);
    // Logs an error when the description is not owned and not disposed of by its package.
    ~CXmlAssetDesc() override;

    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnElementEnd() override;

    // Bytes of the description's stored record.
    virtual uint32_t GetDescSize() const = 0;
    // One attribute of the wanted profile element.
    virtual bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                                 bool utf8);
    // One child element of the wanted profile element.
    virtual bool OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out);
    // The wanted profile element has closed.
    virtual bool OnProfileEnd();
    // Sets every value the description reads back to its default; the base empties both file slots.
    virtual void ResetValues();
    virtual bool IsEqual(const CXmlAssetDesc& other) const = 0;
    // Whether each file slot stands alone: a collection then loads every named slot and
    // gives an empty block for an empty slot before a named one. Otherwise loading stops
    // at the first empty slot.
    virtual bool HasIndependentSlots() const { return false; }

    // The stored record of GetDescSize bytes: every field at its offset, the hash in every
    // key string, no owned flag and no wanted profile.
    std::vector<uint8_t> EncodeRecord() const;
    // Fills the description from a stored record of size bytes (at least GetDescSize). The
    // description then is not owned and has no wanted profile. False, with the reason in
    // *fault, for a record that is too small or has damaged fields.
    bool DecodeRecord(const uint8_t* record, size_t size, std::string* fault);

    bool IsFound() const { return (m_flags & kFound) != 0; }
    bool IsOwned() const { return m_owned; }
    uint32_t GetFlags() const { return m_flags; }

    const zj::core::CKeyString& GetId() const { return m_id; }
    const zj::core::CKeyString& GetType() const { return m_type; }
    // File slot 1 (index 0) and slot 2 (index 1), loaded as data blocks 0 and 1.
    const zj::core::CKeyString& GetFile(int slot) const { return m_files[slot]; }
    const zj::core::CKeyString& GetCollection() const { return m_collection; }
    // Null when none is held.
    const zj::core::CKeyString* GetWantedProfile() const { return m_wantedProfile.get(); }

    void SetId(const zj::core::CKeyString& id) { m_id = Copy(id); }
    void SetIdText(std::string_view id) { ReadKeyStringValue(id, m_id); }
    void SetFile(int slot, const zj::core::CKeyString& file) { m_files[slot] = Copy(file); }
    void SetCollection(const zj::core::CKeyString& collection) { m_collection = Copy(collection); }

    // Logs message (with one "%s" for the asset id) on channel "res" at level 3.
    void LogError(const char* message) const;

protected:
    // A copy of every value, the wanted id deeply when the source owns one; the copy is owned.
    CXmlAssetDesc(const CXmlAssetDesc& other);
    CXmlAssetDesc& operator=(const CXmlAssetDesc&) = delete;
    void CopyConstruct(const CXmlAssetDesc& other);
    void SetFlags(uint32_t flags) { m_flags = flags; }

    // Each description type writes and reads its own fields after its base's.
    virtual void EncodeFields(CRecordWriter& writer) const;
    virtual void DecodeFields(CRecordReader& reader);

    // Reads an attribute value into file slot 1 or 2 (index 0 or 1).
    void ReadFile(int slot, std::string_view value) { ReadKeyStringValue(value, m_files[slot]); }

private:
    friend void DisposeDecodedDesc(CXmlAssetDesc* desc);

    static CAssetKey Copy(const zj::core::CKeyString& key);

    CAssetKey m_id;
    CAssetKey m_type;
    CAssetKey m_files[2];
    CAssetKey m_collection;
    std::unique_ptr<CAssetKey> m_wantedProfile;
    uint32_t m_flags = 0;
    bool m_owned = true;
    bool m_disposing = false;
};

// Deletes an owned description and answers true; false (and nothing done) for null and
// for a description that belongs to a package.
bool ReleaseAssetDesc(CXmlAssetDesc* desc);
// Deletes a decoded description on behalf of the package entry that holds it.
void DisposeDecodedDesc(CXmlAssetDesc* desc);

// The type name up to its first "." (the root element name of description files).
CAssetKey GetTypeElementName(const CXmlAssetDesc& desc);

// Names of data already in a factory's prepared binary form begin with "_b_".
CAssetKey MakeBinDumpName(const zj::core::CKeyString& name);
bool IsBinDumpName(const zj::core::CKeyString& name);
// The same test for a wide path, either separator.
bool IsBinDumpPath(const zj::fs::CPath& path);

} // namespace zj::res
