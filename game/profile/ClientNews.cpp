/*
 * Keeps news items and the player's seen marks in two maps that are joined by the item id alone.
 * Update fills m_news from the dictionaries once and again after a Reset, while ProcessResponse
 * replaces m_statuses with each answer to command 2. The news manager gets both as arrays through
 * the functions in m_providers. MarkShown sends the mark first and then changes the local status.
 * The free readers take the objects that ToValue builds, so the member names written there and
 * read here must stay the same.
 */
#include "game/profile/ClientNews.h"

#include "engine/core/Log.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/NewsManager.h"
#include "game/profile/MessageReaders.h"

namespace game::profile {
namespace {

// An image id goes into a fixed key string; a longer one would be cut and name another
// picture, so it is refused as a whole.
bool FitsImageId(const std::string& text)
{
    // The strict comparison leaves one byte of the text space for the terminator.
    return text.size() < sizeof(NewsImageId) - NewsImageId::kHeaderSize;
}

// Gives an empty id for a text that does not fit, so a caller gets either the whole id or none.
NewsImageId MakeImageId(const std::string& text)
{
    NewsImageId id;
    if (FitsImageId(text))
        id.Assign(zj::core::CKeyString::kNarrow, text.c_str());
    return id;
}

bool ShowsTexts(int type)
{
    return type == 1 || type == 3;
}

// Serves both maps, since both record types have ToValue. Assigning at the index equal to the size
// appends, and the map's order makes the array ascend by id.
template <typename Record>
Value AllValues(const std::map<int32_t, Record>& records)
{
    Value all(Value::ValueTypeArray);
    for (const auto& [id, record] : records)
        all[all.Size()] = record.ToValue();
    return all;
}

} // namespace

void CClientNews::NewsInfo::Load(const Value& element)
{
    *this = NewsInfo();
    if (element.GetType() != Value::ValueTypeObject)
        return;
    id = element["id"].AsInt();
    type = element["type"].AsInt();
    duration = element["duration"].AsInt();
    startTime = element["start_time"].AsInt();
    status = element["status"].AsBool();
    action = element["action"].AsInt();
    for (const Value& text : element["strings"].AsList())
        strings.push_back(text.AsString());
    for (const Value& image : element["images"].AsList()) {
        const std::string& text = image.AsString();
        // A refused id is logged here and still takes its place below as an empty id, so the
        // number and positions of the images stay as in the dictionary. GetNewsImageAt depends on
        // that number.
        if (!FitsImageId(text))
            zj::core::GetLog().Write("news", 2, "CClientNews: news %d image id of %zu bytes refused", id, text.size());
        images.push_back(std::make_unique<NewsImageId>(MakeImageId(text)));
    }
}

Value CClientNews::NewsInfo::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["id"] = id;
    value["type"] = type;
    value["duration"] = duration;
    value["start_time"] = startTime;
    value["status"] = status;
    value["action"] = action;
    // The assignment yields the member inside value, so the texts are appended there and not to a
    // copy.
    Value& texts = value["strings"] = Value(Value::ValueTypeArray);
    for (const std::string& text : strings)
        texts[texts.Size()] = text;
    Value& pictures = value["images"] = Value(Value::ValueTypeArray);
    for (const std::unique_ptr<NewsImageId>& image : images)
        pictures[pictures.Size()] = std::string(image->GetText(), image->GetLength());
    return value;
}

void CClientNews::NewsStatus::Load(const Value& element)
{
    id = element["id"].AsInt();
    showed = element["showed"].AsBool();
}

Value CClientNews::NewsStatus::ToValue() const
{
    Value value(Value::ValueTypeObject);
    value["id"] = id;
    value["showed"] = showed;
    return value;
}

// The four functions capture this, so they may be called only while this section lives.
// m_providers is the last member and is therefore destroyed before the maps its functions read.
CClientNews::CClientNews(CProtocol* protocol)
    : CClientBase(protocol)
    , m_providers([this] { return HasChanges(); }, [this] { ClearChanges(); }, [this] { return GetAllNews(); },
                  [this] { return GetAllStatuses(); })
{
    m_providers.RegisterWith(GetNewsManager());
}

// Clearing m_dictionaryLoaded makes the next Update read the items again; the statuses return with
// the next answer to command 2. m_changed is set because the emptied maps are a change too.
void CClientNews::Reset()
{
    m_news.clear();
    m_statuses.clear();
    m_dictionaryLoaded = false;
    m_changed = true;
}

void CClientNews::Update()
{
    if (m_dictionaryLoaded)
        return;
    const Value* dictionaries = GetDictionaryObject();
    if (!dictionaries)
        return;
    m_dictionaryLoaded = true;
    for (const Value& element : (*dictionaries)["news"].AsList()) {
        NewsInfo info;
        info.Load(element);
        // The key is copied out first, so it does not refer into the record being moved from.
        const int32_t id = info.id;
        m_news.emplace(id, std::move(info)); // the first item of an id stays
    }
}

// The answer's list replaces the old one as a whole: a status it leaves out is gone, and a mark
// set locally by MarkShown gives way to the server's value. Of equal ids the first stays.
void CClientNews::ProcessResponse(int command, const Value& /*requestData*/, const Value& answer)
{
    if (command != 2)
        return;
    m_changed = true;
    m_statuses.clear();
    for (const Value& element : answer["news"].AsList()) {
        NewsStatus status;
        status.Load(element);
        m_statuses.emplace(status.id, status);
    }
}

void CClientNews::MarkShown(int32_t newsId)
{
    if (m_news.count(newsId) == 0)
        return;
    Value data(Value::ValueTypeObject);
    data["id"] = newsId;
    // Sending comes before the local change, so a command that was not accepted leaves the status
    // unseen and the item can be marked again.
    if (!SendDeferred(kMarkShownCommand, data, 0))
        return;
    const auto status = m_statuses.find(newsId);
    if (status != m_statuses.end())
        status->second.showed = true;
    m_changed = true;
}

Value CClientNews::GetNews(int32_t newsId) const
{
    const auto found = m_news.find(newsId);
    return found == m_news.end() ? Value() : found->second.ToValue();
}

Value CClientNews::GetNewsStatus(int32_t newsId) const
{
    const auto found = m_statuses.find(newsId);
    return found == m_statuses.end() ? Value() : found->second.ToValue();
}

Value CClientNews::GetAllNews() const
{
    return AllValues(m_news);
}

Value CClientNews::GetAllStatuses() const
{
    return AllValues(m_statuses);
}

// The function captures nothing and is handed the section on each call, so the hook holds no
// pointer that could outlive a section.
void RegisterNewsHook(CGameHooks& hooks)
{
    if (!hooks.markNewsShown)
        hooks.markNewsShown = [](CClientNews& news, int32_t newsId) { news.MarkShown(newsId); };
}

int64_t GetNewsStartTime(const Value& news)
{
    return news["start_time"].AsInt64();
}

int64_t GetNewsDuration(const Value& news)
{
    return news["duration"].AsInt64();
}

bool GetNewsShowed(const Value& state)
{
    return state["showed"].AsBool();
}

int32_t GetNewsAction(const Value& news)
{
    return news["action"].AsInt();
}

// The index must be 0 or 1 when there are two strings. An item with three strings gives an empty
// text for either index.
std::string GetNewsString(const Value& news, int index)
{
    const Value& strings = news["strings"];
    return strings.Size() == 2 ? strings[index].AsString() : std::string();
}

// The type decides before the strings do: an item of type 2 has no title even if it carries two
// strings.
std::string GetNewsTitle(const Value& news)
{
    return ShowsTexts(GetMessageType(news)) ? GetNewsString(news, 0) : std::string();
}

std::string GetNewsDescription(const Value& news)
{
    return ShowsTexts(GetMessageType(news)) ? GetNewsString(news, 1) : std::string();
}

NewsImageId GetNewsImageAt(const Value& news, int index)
{
    const Value& images = news["images"];
    return images.Size() == 1 ? MakeImageId(images[index].AsString()) : NewsImageId();
}

// Type 2 shows an image but no texts; type 4 would show neither.
NewsImageId GetNewsImage(const Value& news)
{
    const int type = GetMessageType(news);
    return type >= 1 && type <= 3 ? GetNewsImageAt(news, 0) : NewsImageId();
}

bool HasNewsButton(const Value& news)
{
    return GetMessageType(news) == 3;
}

} // namespace game::profile
