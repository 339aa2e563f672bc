#pragma once

#include "engine/res/KeyStringValue.h"
#include "engine/res/XmlSelfLoadedData.h"

#include <list>
#include <vector>

namespace zj::res {

// One asset of a collection: its id and, once indexed, its type and the profiles its
// description offers, in document order.
class CXmlAssetCollectionEntry : public CXmlSelfLoadedData {
public:
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    CAssetKey id;
    CAssetKey type;
    std::vector<CAssetKey> profiles;
};

// The content of a "collection.xml": the collection's name and its assets.
class CXmlCollection : public CXmlSelfLoadedData {
public:
    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;

    CAssetKey name;
    std::list<CXmlAssetCollectionEntry> entries; // a list keeps handlers in place and sorts stably
};

// The indexing pass over one description file: the document element's name is the
// type, its "id" the asset id, and each "profile" child with a non-empty "id" is offered.
class CXmlAssetInfo : public CXmlSelfLoadedData {
public:
    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnElementEnd() override;

    // 0, or kErrorAssetNotFound when the pass fails or no profile was found.
    zj::core::Result Load(const zj::fs::CDataBlock& data);

    CAssetKey id;
    CAssetKey type;
    std::vector<CAssetKey> profiles;

private:
    bool m_inType = false;
    bool m_inProfile = false;
};

} // namespace zj::res
