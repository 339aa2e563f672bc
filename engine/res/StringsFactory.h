#pragma once

// The localised texts: every text the user sees is asked for by number. The factory of
// "Strings" and "Strings.2" assets keeps, per loaded asset, the packed table of the
// user's interface language and answers numbers from the most recently loaded table
// that has them. One instance, made by CreateStringsFactory. Main thread only.
#include "engine/res/ResourceFactory.h"
#include "engine/res/StringsAssetDesc.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zj::res {

// A source of texts asked before the loaded tables (the game's translations).
class IExtStringsSource {
public:
    virtual ~IExtStringsSource() = default;
    // The text of number, or null to let the tables answer.
    virtual const char16_t* GetString(int32_t number) = 0;
};

class CStringsFactory : public CResourceFactory {
public:
    static constexpr size_t kNotFoundCapacity = 255;

    // Takes the interface language and the log flag (the settings' "debug" above 2).
    CStringsFactory();
    ~CStringsFactory() override;

    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // Turns a "Strings.2" asset into a dump of all its languages named
    // "_b_<id>_<profile>.xml"; utf32 writes 4-byte characters.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;

    // The text of number: "" for 0, the external source's when it has one, else the
    // newest table's; a missing number gives "! string <n> is not found !" in a buffer
    // shared by every miss. Valid until the table goes or the next miss.
    const char16_t* GetString(int32_t number);
    // The text with "$$" made "$" and "$" and digits replaced by that string; "$" before
    // anything else (or at the end) is dropped. Inserted texts are not expanded again.
    std::u16string ExpandStringRefs(std::u16string_view text);
    // The same for UTF-8 text.
    std::u16string ExpandStringRefsAnsi(std::string_view text);
    void SetExternalSource(std::shared_ptr<IExtStringsSource> source) { m_source = std::move(source); }

    const zj::core::CKeyString& GetInterfaceLanguage() const { return m_language; }

private:
    struct CTable {
        CAssetKey id;
        zj::fs::CDataBlock block; // the packed table; a view when it lies inside a dump
        std::unordered_map<int32_t, int32_t> offsets;
    };
    struct CDump {
        CAssetKey id;
        zj::fs::CDataBlock block;
    };

    zj::core::Result LoadDump(CStringsAssetDesc& desc, std::unique_ptr<CAssetData>& data);
    zj::core::Result LoadTable(CStringsAssetDesc& desc, std::unique_ptr<CAssetData>& data);
    // Indexes the packed table in block (taken over); false, with block released and a
    // line logged, when it is damaged.
    bool ReadTable(const CXmlAssetDesc& desc, zj::fs::CDataBlock block, CTable* out);
    // A dump of desc's language files in the folder of its collection; a null block when
    // any file cannot be read or there are none.
    zj::fs::CDataBlock BuildDump(const CStringsAssetDesc& desc, bool utf32) const;
    const char16_t* FindInTables(int32_t number) const;

    std::vector<CTable> m_tables;
    std::vector<CDump> m_dumps;
    CAssetKey m_language;
    bool m_log = false;
    std::shared_ptr<IExtStringsSource> m_source;
    char16_t m_notFound[kNotFoundCapacity + 1] = {};
};

// The single factory: made when there is none, destroyed and cleared; null while none exists.
CStringsFactory* CreateStringsFactory();
CStringsFactory* GetStringsFactory();
void DestroyStringsFactory();

} // namespace zj::res
