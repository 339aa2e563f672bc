/*
 * Collects the result events of one request, keeping a single outcome and counting down the
 * expected names. Each call passes the event to the hook, updates the result, then counts the name
 * off the shared list.
 */
#include "game/social/MultiCallback.h"

#include <algorithm>
#include <utility>

namespace game::helpers {

CMultiCallback::CMultiCallback(std::shared_ptr<std::list<WaitItem>> wait, std::shared_ptr<Value> result,
                               Function hook, Function final)
    : m_result(std::move(result)), m_hook(std::move(hook)), m_final(std::move(final)), m_wait(std::move(wait))
{
    if (!m_wait)
        m_wait = std::make_shared<std::list<WaitItem>>();
    m_wait->remove_if([](const WaitItem& item) { return item.count <= 0; });
}

void CMultiCallback::operator()(const Value& event)
{
    if (m_hook)
        m_hook(event);
    if (!m_result)
        m_result = std::make_shared<Value>(event);
    else if (m_result->GetType() == Value::ValueTypeNull)
        *m_result = event;
    else if (event["success"].AsBool() && !(*m_result)["success"].AsBool())
        *m_result = event;
    const std::string& name = event["id"].AsString();
    const auto item =
        std::find_if(m_wait->begin(), m_wait->end(), [&name](const WaitItem& entry) { return entry.name == name; });
    // An unlisted name ends the call here, so a wait list that was empty from the start never
    // reaches the final function.
    if (item == m_wait->end())
        return;
    // A count of 2 becomes 1 and stays listed; the next event of that name removes it.
    if (--item->count <= 0)
        m_wait->erase(item);
    if (m_wait->empty() && m_final) {
        // Held apart: the final function may drop the handler that owns this object.
        const Function final = m_final;
        // Copied for the same reason: the result may go with this object.
        const Value result = *m_result;
        final(result);
    }
}

} // namespace game::helpers
