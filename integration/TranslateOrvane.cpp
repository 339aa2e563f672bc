/*
 * Fetches the texts once and keeps them in a map by id. Update repeats the request until it is
 * accepted, and OnTranslations later fills the map and announces the new locale with an event.
 */
#include "integration/TranslateOrvane.h"

#include "engine/core/TextConversion.h"
#include "game/app/ApplicationLink.h"
#include "game/app/Events.h"
#include "game/app/GameApplication.h"
#include "game/app/Value.h"

namespace game::api::extended {

CTranslateOrvane::~CTranslateOrvane()
{
    m_texts.clear();
}

void CTranslateOrvane::Update()
{
    if (!m_requestDue)
        return;
    CGameApplication* application = CGameApplication::GetInstance();
    IServer* server = application ? application->GetServer() : nullptr;
    // A false from RequestTranslations leaves the flag set, so the next Update tries again.
    if (server && server->IsReady() && RequestTranslations())
        m_requestDue = false;
}

const std::u16string& CTranslateOrvane::GetText(int32_t id) const
{
    static const std::u16string kEmpty;
    const auto found = m_texts.find(id);
    return found == m_texts.end() ? kEmpty : found->second;
}

void CTranslateOrvane::OnTranslations(const std::shared_ptr<IServer::Status>& status)
{
    Value event = MakeEvent("server_locale_update");
    const Value answer = status->GetResponse();
    if (answer.GetType() == Value::ValueTypeObject) {
        // Clearing ends the life of strings that GetText returned by reference, so callers must
        // not keep them across an answer.
        m_texts.clear();
        // Anything but an array has no elements here, so the two lists walk in step.
        const Value::List& ids = answer["ids"].AsList();
        const Value::List& texts = answer["text"].AsList();
        if (ids.size() == texts.size()) {
            DebugPrint("Translate update: %d ", static_cast<int>(ids.size()));
            auto text = texts.begin();
            for (const Value& id : ids) {
                // The first of two equal ids wins: ids 7, 7 with texts "a", "b" leave "a".
                m_texts.emplace(id.AsInt(), zj::core::Utf8ToWide(text->AsString()));
                ++text;
            }
            EventParam(event, "locale") = Value(answer["locale"].AsString());
            SendEvent(event);
        }
    }
    m_answered = true;
}

} // namespace game::api::extended
