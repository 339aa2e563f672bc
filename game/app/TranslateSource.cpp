/*
 * Answers text requests from the translation plug-in, giving null when the application, the
 * plug-in or the text is missing, checked in that order.
 */
#include "game/app/TranslateSource.h"

#include "game/app/GameApplication.h"
#include "game/app/api/Translate.h"

namespace game {

const char16_t* CTranslateSource::GetString(int32_t number)
{
    CGameApplication* application = CGameApplication::GetInstance();
    api::ITranslate* translate = application ? application->GetTranslate() : nullptr;
    if (!translate || !translate->HasText(number))
        return nullptr;
    return translate->GetText(number).c_str();
}

} // namespace game
