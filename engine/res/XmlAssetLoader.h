#pragma once

#include "engine/res/XmlAssetDesc.h"
#include "engine/res/XmlSelfLoadedData.h"

namespace zj::res {

// The loading pass over one description file: the document element must be named like
// the description's type without its version suffix; its "profile" children go to the
// description, which reads the wanted one, and "reference" renames the asset. The pass
// ends once the description has found its profile.
class CXmlAssetLoader : public CXmlSelfLoadedData {
public:
    explicit CXmlAssetLoader(CXmlAssetDesc* desc) : m_desc(desc) {}

    bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out) override;
    bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                     bool utf8) override;
    bool OnElementEnd() override;
    bool OnChildElementEnd(const XmlHandlerEntry& ended) override;

    // kErrorNull for a null description; kErrorAssetNotFound when the pass fails or the
    // description did not find its profile; else 0.
    static zj::core::Result Load(const zj::fs::CDataBlock& data, CXmlAssetDesc* desc);

private:
    CXmlAssetDesc* m_desc;
    bool m_inDocument = false;
};

} // namespace zj::res
