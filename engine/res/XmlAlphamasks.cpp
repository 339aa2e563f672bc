/*
 * Collects image ids from an XML document through parser callbacks: Load starts the pass,
 * OnChildElement makes an entry for each "res" element, and that entry reads its own "id".
 */
#include "engine/res/XmlAlphamasks.h"

#include "engine/core/GlobalKeys.h"

#include <algorithm>

namespace zj::res {

bool CXmlAlphamasks::CEntry::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "id")
        ReadKeyStringValue(value, id);
    return true;
}

zj::core::Result CXmlAlphamasks::Load(const zj::fs::CDataBlock& data)
{
    return CXmlSelfLoadedData::Load(*this, zj::core::kAssetKindAlphamasks, data);
}

bool CXmlAlphamasks::OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out)
{
    if (ElementName(stack, depth) == "res") {
        m_entries.emplace_back();
        // The parser writes straight into the stored entry, so SortImageIds, which moves entries
        // about, must wait until the pass is over.
        out.Set(&m_entries.back(), "res");
    }
    return true;
}

bool CXmlAlphamasks::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "id")
        ReadKeyStringValue(value, m_id);
    return true;
}

std::vector<CAssetKey> CXmlAlphamasks::GetImageIds() const
{
    std::vector<CAssetKey> ids;
    ids.reserve(m_entries.size());
    // An element without an "id" still contributes its default key, so the result has one key per
    // "res" element.
    for (const CEntry& entry : m_entries)
        ids.push_back(entry.id);
    return ids;
}

void CXmlAlphamasks::SortImageIds()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CEntry& a, const CEntry& b) { return a.id.Compare(kNarrow, b.id) < 0; });
}

} // namespace zj::res
