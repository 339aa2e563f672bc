/*
 * Fills one asset description from its XML text in a single forward pass. Load starts the pass
 * with an empty root name, so the document element arrives at OnChildElement first and must pass
 * the type check before its children are routed. The end callbacks turn the description's IsFound
 * into the stop signal.
 */
#include "engine/res/XmlAssetLoader.h"

namespace zj::res {

bool CXmlAssetLoader::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    const std::string_view name = ElementName(stack, depth);
    if (!m_inDocument) {
        if (name != KeyText(GetTypeElementName(*m_desc))) {
            m_desc->LogError("Error loading \"%s\"");
            return false;
        }
        m_inDocument = true;
        // Named with the full type, so a versioned type never matches the closing element.
        out.Set(this, KeyText(m_desc->GetType()));
    } else if (name == "profile") {
        out.Set(m_desc, name);
    } else if (name == "reference") {
        out.Set(this, name);
    } else {
        // An unknown child is logged, but the pass goes on and skips its subtree.
        m_desc->LogError("Error loading \"%s\"");
    }
    return true;
}

bool CXmlAssetLoader::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "id")
        m_desc->SetIdText(value);
    return true;
}

bool CXmlAssetLoader::OnElementEnd()
{
    return !m_desc->IsFound();
}

bool CXmlAssetLoader::OnChildElementEnd(const XmlHandlerEntry&)
{
    return !m_desc->IsFound();
}

zj::core::Result CXmlAssetLoader::Load(const zj::fs::CDataBlock& data, CXmlAssetDesc* desc)
{
    if (desc == nullptr)
        return zj::core::kErrorNull;
    CXmlAssetLoader loader(desc);
    const zj::core::Result result = CXmlSelfLoadedData::Load(loader, EmptyKey(), data);
    // A stop by a handler still counts as a successful pass, so IsFound has to be checked as well.
    return result != zj::core::kResultOk || !desc->IsFound() ? zj::core::kErrorAssetNotFound : zj::core::kResultOk;
}

} // namespace zj::res
