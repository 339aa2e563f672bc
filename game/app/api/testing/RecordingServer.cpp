/*
 * Stands in for the command server by storing each accepted command or request and holding its
 * answer until the next Update. Sending appends to the record, settling an entry queues its
 * outcome, and Update writes that outcome to the shared status before running the callback. An
 * entry's index in the record is its identity throughout.
 */
#include "game/app/api/testing/RecordingServer.h"

#include "game/profile/Protocol.h"

#include <algorithm>
#include <utility>

namespace game::test {

void CRecordingServer::Update()
{
    // Answers are taken out first: a callback may send new requests or settle others,
    // which then wait for the next frame.
    std::vector<SPending> due = std::move(m_due);
    // A moved-from vector has an unspecified content, so it is emptied explicitly before callbacks
    // can queue into it.
    m_due.clear();
    // Entries settled as 2, then 0, are delivered as 0, then 2. Each index is settled at most
    // once, so there are no ties.
    std::sort(due.begin(), due.end(), [](const SPending& a, const SPending& b) { return a.index < b.index; });
    for (SPending& pending : due) {
        // Status and callback are copied out because the callback may send again, and growing
        // m_sent would invalidate references into it.
        std::shared_ptr<CStatus> status = m_sent[pending.index].status;
        Callback callback = m_sent[pending.index].callback;
        status->m_response = std::move(pending.response);
        status->m_state = pending.state;
        if (callback) {
            std::shared_ptr<Status> shared = status;
            callback(shared);
        }
    }
}

std::shared_ptr<api::IServer::Status> CRecordingServer::SendCommand(const Value& data, Callback callback)
{
    if (m_refuseCommands)
        return nullptr;
    SSent sent;
    sent.isCommand = true;
    sent.data = data;
    sent.callback = std::move(callback);
    sent.status = std::make_shared<CStatus>(data);
    m_sent.push_back(std::move(sent));
    // Kept the same length as m_sent, and extended before the standing answer below, since Settle
    // reads this flag by index.
    m_settled.push_back(false);
    const auto standing = m_standingAnswers.find(data["cmd"].AsInt());
    // This only queues the answer, so the caller receives a status still in flight and the
    // callback waits for Update.
    if (standing != m_standingAnswers.end())
        Answer(m_sent.size() - 1, standing->second);
    return m_sent.back().status;
}

std::shared_ptr<api::IServer::Status> CRecordingServer::SendRequest(const std::string& url, bool post,
                                                                    const std::string& queryName,
                                                                    const Value& data, Callback callback)
{
    if (url.empty())
        return nullptr;
    SSent sent;
    sent.url = url;
    sent.post = post;
    sent.queryName = queryName;
    sent.data = data;
    sent.callback = std::move(callback);
    sent.status = std::make_shared<CStatus>(data);
    m_sent.push_back(std::move(sent));
    m_settled.push_back(false);
    return m_sent.back().status;
}

bool CRecordingServer::Answer(size_t index, Value response)
{
    return Settle(index, Status::StateAnswered, std::move(response));
}

bool CRecordingServer::Fail(size_t index, Value response)
{
    return Settle(index, Status::StateFailed, std::move(response));
}

bool CRecordingServer::Settle(size_t index, int32_t state, Value response)
{
    if (index >= m_sent.size() || m_settled[index])
        return false;
    // Marked when queued, not when delivered, so a second Answer or Fail before Update is refused.
    m_settled[index] = true;
    m_due.push_back({index, state, std::move(response)});
    return true;
}

std::vector<std::string> TakeQueuedCommands(CRecordingServer& server, profile::CProtocol& protocol)
{
    const size_t before = server.GetSentCount();
    protocol.FlushDeferred();
    std::vector<std::string> commands;
    if (server.GetSentCount() == before)
        return commands;
    // The newest entry is taken as the batch: with 3 entries before the flush and 4 after it, that
    // is index 3.
    const size_t batch = server.GetSentCount() - 1;
    for (const Value& entry : server.GetSent(batch).data["data"]["list"].AsList())
        commands.push_back(std::to_string(entry["cmd"].AsInt()) + " " + entry["data"].ToString());
    // If a standing answer has already settled the batch, this changes nothing and Update delivers
    // that one. Update also delivers any other answers waiting.
    server.Answer(batch, Value::FromJson("{}"));
    server.Update();
    return commands;
}

} // namespace game::test
