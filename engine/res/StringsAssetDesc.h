#pragma once

#include "engine/res/XmlAssetDesc.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zj::res {

// The language files of a strings asset, in the order the description lists them: every
// "file" attribute of a "string" element adds one, its language code taken from the name
// ("strings#ru.xml" is "ru").
class CStringsContainerHelper : public CXmlSelfLoadedData {
public:
    struct CLanguageFile {
        CAssetKey language;
        CAssetKey file;
    };

    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    void AddFile(const zj::core::CKeyString& file);
    const std::vector<CLanguageFile>& GetFiles() const { return m_files; }

private:
    std::vector<CLanguageFile> m_files;
};

// The description of "Strings" and "Strings.2" assets: the string file or prepared dump
// in file slot 1 and, for dumps built at load time, the container of language files.
class CStringsAssetDesc : public CXmlAssetDesc {
public:
    static constexpr uint32_t kRecordSize = 512;

    CStringsAssetDesc(const zj::core::CKeyString& type, const zj::core::CKeyString& id,
                      const zj::core::CKeyString* wantedProfile);
    CStringsAssetDesc(const CStringsAssetDesc& other);

    uint32_t GetDescSize() const override { return kRecordSize; }
    bool OnDescAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;
    bool OnDescChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    void ResetValues() override;
    bool IsEqual(const CXmlAssetDesc& other) const override;

    // Null when the description names no language files.
    CStringsContainerHelper* GetContainer() const { return m_container.get(); }
    // The container, made when there is none.
    CStringsContainerHelper& UseContainer();
    void DropContainer() { m_container.reset(); }

protected:
    void EncodeFields(CRecordWriter& writer) const override;
    void DecodeFields(CRecordReader& reader) override;

private:
    std::unique_ptr<CStringsContainerHelper> m_container;
};

} // namespace zj::res
