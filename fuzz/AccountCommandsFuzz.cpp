// The command server stand-in's applying of a batch to a stored profile: the input is
// one JSON object {"dicts", "profile", "list", "promocodes", "promo", "score"}, whose
// commands (account, shop, tournament and quests) change the profile in turn, then the promo
// code request, the score and the tournament state are answered.
#include "services/command_server/AccountCommands.h"
#include "services/command_server/QuestCommands.h"
#include "services/command_server/ShopCommands.h"
#include "services/command_server/TournamentCommands.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value input;
    std::string error;
    // The reader throws past its nesting limit, as the stand-in's own reading does.
    try {
        if (!reader->parse(text, text + size, &input, &error) || !input.isObject())
            return 0;
    } catch (const std::exception&) {
        return 0;
    }
    Json::Value profile = input["profile"];
    for (const Json::Value& command : input["list"]) {
        services::ApplyAccountCommand(input["dicts"], command, profile);
        services::ApplyShopCommand(input["dicts"], command, profile);
        services::ApplyTournamentCommand(input["dicts"], command, profile);
        services::ApplyQuestCommand(input["dicts"], command, profile);
    }
    services::AnswerPromoCode(input["promocodes"], input["promo"], profile);
    services::AnswerCashPart(profile);
    services::ApplyTournamentScore(input["score"], profile);
    services::AnswerTournamentState(profile);
    return 0;
}
