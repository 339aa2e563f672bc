/*
 * Sends numbered commands to the command server and hands the answers to the registered sections.
 * Send posts a command at once, while AddDeferred collects entries that FlushDeferred posts
 * together as one batch. Two counters track unanswered requests and the batches among them; IsBusy
 * rests on their difference. OnResponse lowers the counters, keeps the user id and error state up
 * to date, and then calls the sections. Update refreshes the cached server time and flushes the
 * list when nothing is in flight.
 */
#include "game/profile/Protocol.h"

#include "game/app/ApplicationLink.h"
#include "game/app/GameApplication.h"
#include "game/app/api/Purchase.h"
#include "game/profile/ClientBase.h"

#include <utility>
#include <vector>

namespace game::profile {
namespace {

constexpr int kLoginCommand = 0;
constexpr int kInfoCommand = 2;
constexpr int kPurchaseCommand = 4;
constexpr int kLogoutCommand = 14;

const char kMask[] = "***";

void MaskMember(Value& object, const char* key)
{
    // The key is tested first because assigning to a missing one would add it, and the debug
    // output would show a member the request never had.
    if (object.GetType() == Value::ValueTypeObject && object.HasKey(key))
        object[key] = kMask;
}

} // namespace

std::string MaskedJson(const Value& request)
{
    // Masking is done on a copy, so the request itself keeps its real values.
    Value copy(request);
    const int command = copy["cmd"].AsInt();
    Value& data = copy["data"];
    if (command == kLoginCommand) {
        MaskMember(data, "token");
    } else if (command == kPurchaseCommand) {
        MaskMember(data, "key");
        if (data.GetType() == Value::ValueTypeObject && data.HasKey("purchase")) {
            Value& purchase = data["purchase"];
            MaskMember(purchase, "response");
            MaskMember(purchase, "signature");
        }
    }
    std::string text;
    Value::WriteJson(text, copy);
    return text;
}

CProtocol::CProtocol()
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->AddEventReceiver(this);
}

CProtocol::~CProtocol()
{
    if (CGameApplication* application = CGameApplication::GetInstance())
        application->RemoveEventReceiver(this);
}

void CProtocol::RegisterClient(CClientBase* section)
{
    // The set holds plain pointers it does not own, and registering a section twice has no further
    // effect. A section must be unregistered before it is destroyed.
    m_sections.insert(section);
}

void CProtocol::UnregisterClient(CClientBase* section)
{
    m_sections.erase(section);
}

api::IServer* CProtocol::Server()
{
    if (!m_server) {
        if (CGameApplication* application = CGameApplication::GetInstance())
            m_server = application->GetServer();
    }
    return m_server;
}

std::string CProtocol::GetPlatform()
{
    if (m_platform.empty()) {
        CGameApplication* application = CGameApplication::GetInstance();
        api::IPurchase* purchase = application ? application->GetPurchase() : nullptr;
        // Returned without filling m_platform, so a purchase plug-in that appears later is still
        // asked.
        if (!purchase)
            return "unknown";
        m_platform = purchase->GetPlatform();
    }
    return m_platform;
}

bool CProtocol::Send(int command, const Value& data)
{
    // Earlier deferred commands leave before this one, which keeps their order. For a batch the
    // call comes back here from FlushDeferred, but the list has been emptied by then, so the
    // recursion ends after one step.
    FlushDeferred();
    Value request(Value::ValueTypeObject);
    request["cmd"] = command;
    request["data"] = data;
    request["platform"] = GetPlatform();
    api::IServer* server = Server();
    if (!server)
        return false;
    // The callback holds only a weak pointer: once the protocol is destroyed, lock fails and a
    // late answer is dropped.
    std::weak_ptr<CProtocol*> self = m_self;
    const std::shared_ptr<api::IServer::Status> status =
        server->SendCommand(request, [self](const std::shared_ptr<api::IServer::Status>& answered) {
            if (const std::shared_ptr<CProtocol*> protocol = self.lock())
                (*protocol)->OnResponse(answered);
        });
    if (!status)
        return false;
    // Counted only after the server accepted the request. With two requests in flight, one of them
    // a batch, IsBusy sees 2 - 1 = 1 and answers true.
    ++m_requestsInFlight;
    if (command == kBatchCommand)
        ++m_batchesInFlight;
    DebugPrint("Send request: %d-%d\n%s", m_requestsInFlight, m_batchesInFlight, MaskedJson(request).c_str());
    return true;
}

bool CProtocol::AddDeferred(int command, const Value& data, int64_t time)
{
    if (m_deferred.GetType() != Value::ValueTypeArray)
        m_deferred = Value(Value::ValueTypeArray);
    Value entry(Value::ValueTypeObject);
    entry["cmd"] = command;
    entry["data"] = data;
    // The wire form carries the low 32 bits.
    entry["created"] = static_cast<int>(static_cast<uint32_t>(time != 0 ? time : m_serverTime));
    entry["platform"] = GetPlatform();
    // Writing at index Size() appends, so the list keeps the order in which commands were added.
    m_deferred[m_deferred.Size()] = std::move(entry);
    return true;
}

void CProtocol::FlushDeferred()
{
    if (m_deferred.GetType() == Value::ValueTypeNull)
        return;
    // The list is taken out before Send runs, because Send flushes too and would otherwise send it
    // again.
    Value list = std::move(m_deferred);
    m_deferred = Value();
    Value batch(Value::ValueTypeObject);
    batch["user_id"] = m_userId;
    batch["list"] = list;
    if (Send(kBatchCommand, batch))
        return;
    // Refused (no command server yet): the commands wait for the next flush, ahead of any
    // added meanwhile.
    for (const Value& later : m_deferred.AsList())
        list[list.Size()] = later;
    m_deferred = std::move(list);
}

bool CProtocol::Login(const std::string& socialId, const std::string& value, const std::string& token)
{
    if (m_userId != 0)
        return false;
    Value data(Value::ValueTypeObject);
    // Split at the first slash only: "web/12/3" gives type "web" and social value "12/3". Without
    // a slash the whole text is the value and the type is "unknown".
    const size_t slash = socialId.find('/');
    if (slash == std::string::npos) {
        data["type"] = "unknown";
        data["socialvalue"] = socialId;
    } else {
        data["type"] = socialId.substr(0, slash);
        data["socialvalue"] = socialId.substr(slash + 1);
    }
    data["value"] = value;
    data["token"] = token;
    return Send(kLoginCommand, data);
}

// The user id is not cleared here but in OnResponse, when the server answers without an error.
bool CProtocol::Logout()
{
    if (m_userId == 0)
        return false;
    Value data(Value::ValueTypeObject);
    data["user_id"] = m_userId;
    return Send(kLogoutCommand, data);
}

// Purely local: no command is sent, and the requests in flight and the deferred list are left
// alone.
void CProtocol::ResetAll()
{
    m_userId = 0;
    m_loaded = false;
    ForEachSection([](CClientBase& section) { section.Reset(); });
}

void CProtocol::ClearError()
{
    m_lastError.clear();
    m_lastErrorCode = 0;
}

void CProtocol::OnResponse(const std::shared_ptr<api::IServer::Status>& status)
{
    if (!status)
        return;
    const Value request = status->GetRequest();
    const Value answer = status->GetResponse();
    const int command = request["cmd"].AsInt();
    std::string answerText;
    Value::WriteJson(answerText, answer);
    DebugPrint("Receive response:\n --- Request ---\n%s\n --- Response ---\n%s", MaskedJson(request).c_str(),
               answerText.c_str());
    --m_requestsInFlight;
    if (command == kBatchCommand)
        --m_batchesInFlight;
    if (answer["error"].AsBool()) {
        m_lastErrorCode = answer["code"].AsInt();
        // The code is part of the text, as in "busy (5)", so HasError is true even when the server
        // sent an empty message.
        m_lastError = answer["message"].AsString() + " (" + std::to_string(m_lastErrorCode) + ")";
        // A section waiting for this answer learns that none will come.
        if (command != kBatchCommand) {
            const Value& data = request["data"];
            ForEachSection([&](CClientBase& section) { section.ProcessError(command, data, answer); });
        }
        return;
    }
    if (command == kLoginCommand) {
        // Set before the sections are called, so they already see the new user id while handling
        // the login answer.
        m_userId = answer["user_id"].AsInt();
        m_loaded = false;
    } else if (command == kLogoutCommand) {
        m_userId = 0;
        m_loaded = false;
    }
    // Sections get no answer for a batch, so a command whose answer matters goes through Send.
    if (command != kBatchCommand) {
        const Value& data = request["data"];
        ForEachSection([&](CClientBase& section) { section.ProcessResponse(command, data, answer); });
    }
    // Raised after the sections have handled the info answer, so IsLoaded turns true only once
    // they have had the data.
    if (command == kInfoCommand)
        m_loaded = true;
}

void CProtocol::ForEachSection(const std::function<void(CClientBase&)>& call)
{
    // Walks a copy, since adding or removing sections would disturb a loop over the set itself.
    // The lookup skips a section removed by an earlier call; one added meanwhile is first called
    // in the next round.
    for (CClientBase* section : std::vector<CClientBase*>(m_sections.begin(), m_sections.end())) {
        if (m_sections.count(section))
            call(*section);
    }
}

void CProtocol::Update()
{
    // The time is refreshed first, so sections that add deferred commands below with time 0 get
    // this update's value.
    if (api::IServer* server = Server())
        m_serverTime = server->GetServerTime();
    // While an answer is outstanding the commands keep collecting, which makes fewer and larger
    // batches.
    if (m_requestsInFlight == 0)
        FlushDeferred();
    ForEachSection([](CClientBase& section) { section.Update(); });
}

void CProtocol::ReceiveEvent(const Value& event)
{
    // Other events are ignored. Here the message is kept as it came, without the code added to it.
    if (event["id"].AsString() != "server_error")
        return;
    m_lastError = event["message"].AsString();
    m_lastErrorCode = event["code"].AsInt();
}

} // namespace game::profile
