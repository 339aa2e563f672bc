/*
 * Supplies the default back-end behaviour: Init keeps only the callback, and CreateItem makes a
 * plain CPurchaseItem that the caller shares.
 */
#include "integration/purchase/PurchaseBase.h"

namespace purchase {

void CPurchaseBase::Init(IPurchaseCallback* callback, const std::string&, const std::string&)
{
    m_callback = callback;
}

std::shared_ptr<CPurchaseItem> CPurchaseBase::CreateItem(const std::string& name, const Properties& properties)
{
    return std::make_shared<CPurchaseItem>(name, properties);
}

} // namespace purchase
