#pragma once

#include "engine/res/XmlSelfLoadedData.h"

#include <deque>
#include <vector>

namespace zj::res {

// The source of an "Alphamasks" asset: its own id and one "res" element with an "id"
// for every image whose mask is wanted. Other children are ignored.
class CXmlAlphamasks : public CXmlSelfLoadedData {
public:
    // One "res" element.
    class CEntry : public CXmlSelfLoadedData {
    public:
        bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                         bool utf8) override;

        CAssetKey id;
    };

    // Reads the document of data; kErrorInvalidData for none or malformed text.
    zj::core::Result Load(const zj::fs::CDataBlock& data);

    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    const zj::core::CKeyString& GetId() const { return m_id; }
    // The image ids in list order: the document's until sorted.
    std::vector<CAssetKey> GetImageIds() const;
    // Puts the images in key-string order; equal ids keep their order.
    void SortImageIds();

private:
    CAssetKey m_id;
    // A deque keeps the entries in place while the pass hands them out.
    std::deque<CEntry> m_entries;
};

} // namespace zj::res
