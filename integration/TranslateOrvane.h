#pragma once

#include "game/app/api/Server.h"
#include "game/app/api/Translate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace game::api::extended {

// The command server's texts for the player's locale, fetched once per run as soon as the
// server is ready, and served by numeric id.
class CTranslateOrvane : public ITranslate {
public:
    ~CTranslateOrvane() override;

    void Update() override;
    bool IsLoading() const override { return !m_answered; }
    bool HasText(int32_t id) const override { return m_texts.count(id) != 0; }
    const std::u16string& GetText(int32_t id) const override;

protected:
    // The answer to the translations request; every answer ends the loading.
    void OnTranslations(const std::shared_ptr<IServer::Status>& status);

private:
    std::map<int32_t, std::u16string> m_texts;
    bool m_requestDue = true;
    bool m_answered = false;
};

} // namespace game::api::extended
