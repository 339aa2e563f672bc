/*
 * Keeps the list of bonus actions current by polling. A timer requests the "actions" part, and an
 * answer with a list replaces the stored one, followed by a request for the cash.
 */
#include "game/profile/ClientBonusActions.h"

namespace game::profile {

CClientBonusActions::CClientBonusActions(CProtocol* protocol)
    : CClientBase(protocol)
    , m_interval(ReadPollInterval("request_actions_milliseconds_timeout", "CClientBonusActions"))
    , m_timer(m_interval)
{
}

void CClientBonusActions::Update()
{
    if (!m_timer.Tick())
        return;
    RequestActions();
    m_timer.Reset();
}

void CClientBonusActions::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    // The part must be checked: the cash answer is also a part command, and loading it would
    // request the cash again without end.
    if (command == 2 || (command == kProfilePartCommand && requestData["part"].AsString() == "actions"))
        Load(answer);
}

bool CClientBonusActions::RequestActions()
{
    return RequestPart("actions");
}

void CClientBonusActions::RequestCash()
{
    RequestPart("cash");
}

void CClientBonusActions::Load(const Value& answer)
{
    const Value& list = answer["actions"][kActionsListKey];
    // Without an array the old actions stay; an empty array clears them.
    if (list.GetType() == Value::ValueTypeArray) {
        m_actions.clear();
        for (const Value& element : list.AsList())
            m_actions.push_back({element["id"].AsInt(), element["start_time"].AsInt(), element["end_time"].AsInt(),
                                 element["type"].AsInt(), element["goal"].AsInt(),
                                 CClientEvents::LoadRewards(element["reward"])});
    }
    // Sent even when the answer had no list.
    RequestCash();
}

} // namespace game::profile
