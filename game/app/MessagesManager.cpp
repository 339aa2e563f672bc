/*
 * Keeps the player's message list, which mixes messages from the server with entries the game
 * makes itself, and turns accepted messages into lives, currency, rewards or blocker keys. An
 * "update_all_messages" event rebuilds the list: local entries first, then the valid server
 * messages, less the help for blockers already open. Accepting first sends the gifts or joins the
 * group that the messages ask for, and only on success applies the messages. Applying yields the
 * ids to remove, which then leave the list and, where server messages are among them, go to the
 * messages client. The local entries form the front of the list, and m_localCount tells how many
 * there are.
 */
#include "game/app/MessagesManager.h"

#include "engine/res/KeyStringValue.h"
#include "game/app/ApplicationLink.h"
#include "game/app/ConfigManager.h"
#include "game/app/Events.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameApplication.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/app/api/CounterPlugin.h"
#include "game/app/api/Social.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientLevels.h"
#include "game/profile/ClientMessages.h"
#include "game/profile/MessageReaders.h"
#include "game/social/SocialGroup.h"
#include "game/ui/Window.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace game {
namespace {

using profile::GetMessageContentType;
using profile::GetMessageData;
using profile::GetMessageId;
using profile::GetMessageSender;
using profile::GetMessageType;

// Values of a message's type field. The two ask types have no effect in ApplyMessage;
// AcceptMessages answers them with a gift to the sender.
enum MessageType : int32_t {
    kGiftType = 3,
    kAskLifeType = 8,
    kLifeType = 9,
    kAskKeyType = 10,
    kBlockerHelpType = 11,
    kPresentType = 12,
    kRewardType = 13,
};
// Other content types of a gift credit nothing, though the message is still used up.
enum GiftContent : int32_t { kGiftLives = 0, kGiftDiamonds = 2 };
// The counter plug-in's kind for an accepted reward.
constexpr int32_t kRewardCounterKind = 2;

// Content types 1 and 2 stand for social groups; the presents entry has its own type.
bool IsGroupContent(int32_t contentType)
{
    return contentType == 1 || contentType == 2;
}

// The amount a gift or reward message may credit; out of range is logged and ignored.
bool IsCreditable(const Value& message)
{
    const int32_t amount = GetMessageData(message);
    if (amount >= 1 && amount <= CMessagesManager::kMaxMessageAmount)
        return true;
    DebugPrint("Message %lld ignored: amount %d", static_cast<long long>(GetMessageId(message)), amount);
    return false;
}

// Local ids are negative as 32-bit numbers, so demanding an integer of zero or more keeps server
// messages clear of them.
bool HasServerId(const Value& message)
{
    const Value::Type type = message["id"].GetType();
    return (type == Value::ValueTypeInt || type == Value::ValueTypeInt64) && GetMessageId(message) >= 0;
}

// Sorting comes first because std::unique only drops equal neighbours: 5, 3, 5 becomes 3, 5.
void SortUnique(std::vector<int64_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace

// Maps a content type to the bottom of the signed range: 1 gives 0x80000001, which is -2147483647,
// and 2 gives -2147483646. The sum is unsigned, so it doesn't overflow a signed type.
int32_t CMessagesManager::LocalId(int32_t contentType)
{
    return static_cast<int32_t>(0x80000000u + static_cast<uint32_t>(contentType));
}

CMessagesManager::CMessagesManager()
{
    // Without a social plug-in there is no network to read the flag for.
    if (api::ISocial* social = GetSocial())
        m_openPresentsWindow = GetProjectConfig("messenger.config")[social->GetNetworkName()]["open_presents_window"].AsBool();
    // The handler captures this, so the receiver must not deliver events after the manager is
    // gone.
    m_receiver.AddEventHandler("update_all_messages", [this](const Value& event) { OnUpdateAllMessages(event); }, false);
}

// The pointer leads into m_messages, so it is good only until the list next changes. Use
// FindMessage where the list may change meanwhile.
const Value* CMessagesManager::Find(int64_t id) const
{
    for (const Value& message : m_messages)
        if (GetMessageId(message) == id)
            return &message;
    return nullptr;
}

std::unique_ptr<Value> CMessagesManager::FindMessage(int64_t id) const
{
    const Value* message = Find(id);
    return message ? std::make_unique<Value>(*message) : nullptr;
}

int32_t CMessagesManager::GetMessagesCount() const
{
    // Local entries don't count: five entries of which two are local give 3. The clamp keeps the
    // result from going negative.
    return std::max<int32_t>(0, static_cast<int32_t>(m_messages.size()) - m_localCount);
}

void CMessagesManager::SendCount() const
{
    Value event = MakeEvent("update_messages_count");
    EventParam(event, "count") = GetMessagesCount();
    SendEvent(event);
}

void CMessagesManager::OnUpdateAllMessages(const Value& event)
{
    m_messages.clear();
    m_localCount = 0;
    // Runs while the list is empty, so the server messages pushed below land behind the local
    // entries.
    AddLocalMessages();
    // A server message without a proper id, or repeating one, is dropped: it could alias a
    // local entry or be credited twice.
    std::unordered_set<int64_t> seen;
    for (const Value& message : event["messages"].AsList()) {
        // The id is checked before it is recorded, so an improper one never enters the set; of
        // several messages with one id the first is kept.
        if (HasServerId(message) && seen.insert(GetMessageId(message)).second)
            m_messages.push_back(message);
        else
            DebugPrint("Message dropped: id %s", message["id"].ToString().c_str());
    }
    // Comes before SendCount, so that the count sent leaves out help that is no longer needed.
    RemoveHelpedBlockerMessages();
    SendCount();
}

// Inserting at m_localCount keeps local entries together at the front, in the order they were
// added. The count must therefore match the entries already there.
void CMessagesManager::AddLocalMessage(Value entry)
{
    m_messages.insert(m_messages.begin() + m_localCount, std::move(entry));
    ++m_localCount;
}

void CMessagesManager::AddGroupMessage(int32_t contentType)
{
    const std::unique_ptr<SocialGroup> group = FindSocialGroup(contentType);
    // A group that can't be found, or whose reward was claimed, gets no entry.
    if (!group || group->IsRewardClaimed())
        return;
    Value entry(Value::ValueTypeObject);
    entry["type"] = kLocalType;
    entry["content_type"] = contentType;
    entry["id"] = LocalId(contentType);
    entry["data"] = group->GetRewardAmount();
    AddLocalMessage(std::move(entry));
}

// Rebuilds the local entries and can be called on a filled list: it removes the old ones by id
// before adding new ones, so none appears twice.
void CMessagesManager::AddLocalMessages()
{
    m_localCount = 0;
    api::ISocial* social = GetSocial();
    if (!social || !social->IsLoggedIn())
        return;
    for (int32_t content = 1; content <= kPresentsContentType; ++content) {
        const int64_t id = LocalId(content);
        m_messages.erase(std::remove_if(m_messages.begin(), m_messages.end(),
                                        [id](const Value& message) { return GetMessageId(message) == id; }),
                         m_messages.end());
    }
    AddGroupMessage(1);
    AddGroupMessage(2);
    // The presents entry is a fallback, shown only if neither group produced an entry and the
    // network's config asks for it.
    if (m_localCount == 0 && m_openPresentsWindow) {
        Value entry(Value::ValueTypeObject);
        entry["type"] = kLocalType;
        entry["content_type"] = kPresentsContentType;
        entry["id"] = LocalId(kPresentsContentType);
        AddLocalMessage(std::move(entry));
    }
}

void CMessagesManager::RemoveHelpedBlockerMessages()
{
    const profile::CClientLevels* levels = GetLevelsClient();
    if (!levels)
        return;
    // Ids are gathered first because RemoveMessages erases from the list being walked.
    std::vector<int64_t> ids;
    for (const Value& message : m_messages) {
        if (GetMessageType(message) != kBlockerHelpType)
            continue;
        // Help for a blocker that the levels client doesn't know is kept, as it can't be shown to
        // be open.
        const profile::CClientLevels::BlockerInfo* blocker = levels->FindBlocker(GetMessageData(message));
        if (blocker && blocker->opened)
            ids.push_back(GetMessageId(message));
    }
    if (!ids.empty())
        RemoveMessages(ids);
}

void CMessagesManager::RemoveMessages(const std::vector<int64_t>& ids)
{
    bool serverMessage = false;
    for (int64_t id : ids) {
        const auto found = std::find_if(m_messages.begin(), m_messages.end(),
                                        [id](const Value& message) { return GetMessageId(message) == id; });
        if (found == m_messages.end())
            continue;
        // Read before the erase, which invalidates the iterator.
        serverMessage = serverMessage || GetMessageType(*found) != kLocalType;
        m_messages.erase(found);
    }
    // The messages client is called only if at least one removed entry was not local; it then gets
    // the whole id list, local ids included.
    if (!serverMessage)
        return;
    if (profile::CClientMessages* messages = GetMessagesClient())
        messages->RemoveMessages(ids);
}

void CMessagesManager::ApplyBlockerHelp(const Value& message, std::vector<int64_t>& ids)
{
    profile::CClientLevels* levels = GetLevelsClient();
    const int32_t blocker = GetMessageData(message);
    // An unknown blocker is left alone.
    if (!levels || !levels->FindBlocker(blocker) || !levels->AddBlockerKey(blocker, GetMessageSender(message)))
        return;
    if (CWindowsManager* windows = GetWindowsManager())
        windows->EnqueueWindow(new ui::CWindow(zj::res::MakeKey("congrats_blocker_window")));
    // One key is added per call, but every help message for this blocker is used up with it. The
    // message's own id is added a second time here; ApplyMessage removes the repeat.
    for (const Value& other : m_messages)
        if (GetMessageType(other) == kBlockerHelpType && GetMessageData(other) == blocker)
            ids.push_back(GetMessageId(other));
}

void CMessagesManager::ApplyLocalMessage(const Value& message, std::vector<int64_t>& ids)
{
    const int32_t content = GetMessageContentType(message);
    // Only the game's own entries act; their ids are the local ones.
    if (GetMessageId(message) != LocalId(content))
        return;
    if (IsGroupContent(content)) {
        --m_localCount;
        if (const std::unique_ptr<SocialGroup> group = FindSocialGroup(content))
            group->ClaimReward();
        // Rebuilt after the claim, so the claimed group's entry isn't added again and the presents
        // entry can take its place if no group entry is left.
        AddLocalMessages();
        SendEvent(MakeEvent("messages_list_changed"));
    } else if (content == kPresentsContentType) {
        // With no ids returned, ApplyMessages doesn't remove the presents entry, so it can be used
        // again.
        ids.clear();
        zj::gui::CBaseWindow* root = GetRootWidget();
        // The open modal window is sent back before the new one is queued. No modal, or one that
        // isn't a ui::CWindow, is left alone.
        if (auto* modal = root ? dynamic_cast<ui::CWindow*>(root->GetModalWindow().get()) : nullptr)
            modal->OnBack();
        const auto& make = GetGameHooks().makeSendPresentWindow;
        CWindowsManager* windows = GetWindowsManager();
        if (make && windows)
            windows->EnqueueWindow(make());
    }
}

// Returns the ids to remove, sorted and without repeats. The message's own id is in from the
// start, so a message that is ignored or has an unknown type is removed as well; only the presents
// entry clears it. The caller does the removing.
std::vector<int64_t> CMessagesManager::ApplyMessage(const Value& message)
{
    std::vector<int64_t> ids{GetMessageId(message)};
    profile::CClientInfo* info = GetInfoClient();
    switch (GetMessageType(message)) {
    case kGiftType:
        if (!info || !IsCreditable(message))
            break;
        if (GetMessageContentType(message) == kGiftLives)
            info->AddLives(GetMessageData(message));
        else if (GetMessageContentType(message) == kGiftDiamonds)
            info->AddCurrency(profile::CClientInfo::kDiamonds, GetMessageData(message), true);
        break;
    case kLifeType:
    case kPresentType:
        if (info)
            info->AddLives(1);
        break;
    case kBlockerHelpType: ApplyBlockerHelp(message, ids); break;
    case kRewardType: {
        if (!info || !IsCreditable(message))
            break;
        info->GiveReward(GetMessageContentType(message), profile::GetMessageTextNumber(message), GetMessageData(message));
        // Counted only for a reward that was really given, and only if the host supplies a counter
        // plug-in.
        CGameApplication* application = GetGameApplication();
        if (api::ICounterPlugin* counter = application ? application->GetCounterPlugin() : nullptr)
            counter->Count(kRewardCounterKind, 1);
        break;
    }
    case kLocalType: ApplyLocalMessage(message, ids); break;
    default: break;
    }
    SortUnique(ids);
    return ids;
}

// Removal waits until all the messages are applied, so until then the list still holds those
// already used. The inResult set keeps them from being applied again. If messages 4 and 9 help the
// same blocker, applying 4 returns both, and 9 is then skipped. The result keeps the order in
// which ids were first used up.
std::vector<int64_t> CMessagesManager::ApplyMessages(const std::vector<int64_t>& ids)
{
    std::vector<int64_t> result;
    std::unordered_set<int64_t> inResult;
    bool listChanged = false;
    for (int64_t id : ids) {
        if (inResult.count(id))
            continue;
        // A copy: applying may change the list.
        const std::unique_ptr<Value> message = FindMessage(id);
        if (!message)
            continue;
        const std::vector<int64_t> applied = ApplyMessage(*message);
        // Two or more ids mean that one message also used up others, which the caller may not have
        // asked for, so listeners are told that the list changed.
        listChanged = listChanged || applied.size() >= 2;
        for (int64_t removed : applied)
            if (inResult.insert(removed).second)
                result.push_back(removed);
    }
    RemoveMessages(result);
    SendCount();
    if (listChanged)
        SendEvent(MakeEvent("messages_list_changed"));
    return result;
}

// Sorts the messages into lives to gift, keys to gift and groups to join, then hands the matching
// request a common finish step. Ids no longer in the list, and requests from senders who aren't
// among the friends, add nothing to send.
void CMessagesManager::AcceptMessages(const std::vector<int64_t>& ids, CSocialManager::SocialCallback done)
{
    CSocialManager::SocialInfoList lives;
    CSocialManager::KeyRecipients keys;
    std::vector<int32_t> groups;
    for (int64_t id : ids) {
        const Value* message = Find(id);
        if (!message)
            continue;
        const int32_t type = GetMessageType(*message);
        if (type == kLocalType && IsGroupContent(GetMessageContentType(*message))) {
            groups.push_back(GetMessageContentType(*message));
            continue;
        }
        if (type != kAskLifeType && type != kAskKeyType)
            continue;
        std::shared_ptr<CSocialManager::SocialInfo> sender = FindFriendById(GetMessageSender(*message));
        if (!sender)
            continue;
        if (type == kAskLifeType)
            lives.push_back(std::move(sender));
        else
            keys.emplace_back(std::move(sender), GetMessageData(*message));
    }
    // The answer may come after the manager is destroyed, so the weak pointer is tested before
    // this is used. The ids and done are copied to outlast the call. The done callback runs on
    // failure too, while the messages stay in the list.
    auto finish = [this, alive = std::weak_ptr<int>(m_alive), ids, done](bool ok, int32_t error) {
        if (ok && !alive.expired())
            ApplyMessages(ids);
        if (done)
            done(ok, error);
    };
    CSocialManager* socialManager = GetSocialManager();
    // With nothing to gift, the first group decides: it is joined if found, otherwise finish
    // succeeds at once and the messages are applied directly.
    if (lives.empty() && keys.empty()) {
        const std::unique_ptr<SocialGroup> group = groups.empty() ? nullptr : FindSocialGroup(groups.front());
        if (group)
            group->Join(m_receiver, finish);
        else
            finish(true, 0);
    } else if (socialManager) {
        socialManager->GiftLivesAndKeys(lives, keys, finish);
    } else {
        // Gifts can't be sent without a social manager, so this reports failure with error 0 and
        // applies nothing.
        finish(false, 0);
    }
}

// A linear search through the friends with a supported device; null means no manager or no such
// friend.
std::shared_ptr<CSocialManager::SocialInfo> FindFriendById(int32_t gameId)
{
    CSocialManager* manager = GetSocialManager();
    if (!manager)
        return nullptr;
    for (const auto& user : manager->GetFriendsWithSupportedDevice())
        if (user && user->GetGameId() == gameId)
            return user;
    return nullptr;
}

} // namespace game
