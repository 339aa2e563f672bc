#include "services/command_server/TournamentCommands.h"

#include "services/command_server/CommandHelpers.h"

#include <algorithm>
#include <cstdint>

namespace services {
namespace {

// A roll fills at most this many slots.
constexpr Json::ArrayIndex kMaxSlots = 3;

// The stored tournament while it runs, or null. Objects keep their members in a map, so
// the pointer stays good while other members (the "cash" a price is paid from) change.
Json::Value* RunningTournament(Json::Value& profile)
{
    // Looked up without adding a member: a refused score changes nothing.
    if (!profile.isObject() || !profile.isMember("tournament"))
        return nullptr;
    Json::Value& tournament = profile["tournament"];
    return tournament.isObject() && Bool(tournament["have_tournament"]) ? &tournament : nullptr;
}

// The stored tournament when it runs and is the run that data's "id" names, or null.
Json::Value* NamedRun(Json::Value& profile, const Json::Value& data)
{
    Json::Value* tournament = RunningTournament(profile);
    return tournament && Int(Member(*tournament, "id")) == Int(Member(data, "id")) ? tournament : nullptr;
}

// 129: the drawn bonuses at level 1, for the roll's crystals unless it was free.
bool ApplyRoll(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    Json::Value* tournament = NamedRun(profile, data);
    const Json::Value& ids = Member(data, "slots");
    if (!tournament || !ids.isArray() || ids.size() > kMaxSlots)
        return false;
    Json::Value slots(Json::arrayValue);
    for (const Json::Value& id : ids) {
        if (!FirstWith(Member(dictionaries, "tournaments_roulette"), "id", Int(id)))
            return false;
        Json::Value slot(Json::objectValue);
        slot["id"] = Stored(Int(id));
        slot["level"] = 1;
        slot["pos"] = Stored(slots.size());
        slots.append(slot);
    }
    if (!Bool(Member(data, "free")) && !PayPrice(profile, Constant(dictionaries, "tournament_roulette_real")))
        return false;
    (*tournament)["slots"] = slots;
    return true;
}

// 128: the slot at "pos" holding that bonus rises to the level, at the level's crystals.
bool ApplyUpgradeSlot(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    Json::Value* tournament = RunningTournament(profile);
    if (!tournament)
        return false;
    const int64_t pos = Int(Member(data, "pos"));
    const int64_t id = Int(Member(data, "dict_id"));
    const int64_t level = Int(Member(data, "level"));
    Json::Value* slot = nullptr;
    for (Json::Value& candidate : ArrayMember(*tournament, "slots")) {
        if (Int(Member(candidate, "pos")) == pos && Int(Member(candidate, "id")) == id)
            slot = &candidate;
    }
    const Json::Value* row = LevelRow(Member(dictionaries, "tournaments_roulette"), id, level);
    if (!slot || !row || level <= Int(Member(*slot, "level")))
        return false;
    if (!PayPrice(profile, Int(Member(*row, "real"))))
        return false;
    (*slot)["level"] = Stored(level);
    return true;
}

// 131: the wait after the last play, bought off.
bool ApplyPlayNow(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    Json::Value* tournament = NamedRun(profile, data);
    if (!tournament || !PayPrice(profile, Constant(dictionaries, "tournament_start_real")))
        return false;
    (*tournament)["last_play_time"] = 0;
    return true;
}

// 161: level time, at the offer's crystals.
bool ApplyBuyTime(const Json::Value& dictionaries, const Json::Value& data, Json::Value& profile)
{
    const Json::Value* offer = FirstWith(Member(dictionaries, "tournaments_time"), "id", Int(Member(data, "id")));
    return offer && PayPrice(profile, Int(Member(*offer, "keys")));
}

// 143: the reward type leaves the unclaimed list of the reward it names.
bool ApplyRewardTaken(const Json::Value& data, Json::Value& profile)
{
    Json::Value& tournament = profile["tournament"];
    if (!tournament.isObject())
        return false;
    Json::Value& reward = tournament["tournament_reward"];
    if (!reward.isObject() || Int(Member(reward, "id")) != Int(Member(data, "tournament_history_id")))
        return false;
    const int64_t type = Int(Member(data, "type"));
    Json::Value kept(Json::arrayValue);
    for (const Json::Value& unclaimed : ArrayMember(reward, "unclaimed")) {
        if (Int(unclaimed) != type)
            kept.append(unclaimed);
    }
    if (kept.size() == reward["unclaimed"].size())
        return false;
    reward["unclaimed"] = kept;
    return true;
}

// 133 and 159: one member of the run that data names.
bool SetRunMember(const Json::Value& data, const char* key, const Json::Value& value, Json::Value& profile)
{
    Json::Value* tournament = NamedRun(profile, data);
    if (!tournament)
        return false;
    (*tournament)[key] = value;
    return true;
}

} // namespace

Json::Value AnswerTournamentState(const Json::Value& profile)
{
    Json::Value answer(Json::objectValue);
    const Json::Value& tournament = Member(profile, "tournament");
    if (tournament.isObject())
        answer = tournament;
    else
        answer["have_tournament"] = false;
    answer["error"] = false;
    return answer;
}

bool ApplyTournamentScore(const Json::Value& data, Json::Value& profile)
{
    Json::Value* tournament = NamedRun(profile, data);
    if (!tournament)
        return false;
    const int64_t score = std::max<int64_t>(0, Int(Member(data, "score")));
    (*tournament)["best_score"] = Stored(std::max(Int(Member(*tournament, "best_score")), score));
    Add(*tournament, "total_score", score);
    return true;
}

bool ApplyTournamentCommand(const Json::Value& dictionaries, const Json::Value& command, Json::Value& profile)
{
    const Json::Value& data = Member(command, "data");
    // Worked on a copy, so that a command refused halfway leaves the profile as it was.
    Json::Value changed = profile.isObject() ? profile : Json::Value(Json::objectValue);
    bool applied = false;
    switch (Int(Member(command, "cmd"))) {
    case kRollTournamentSlots: applied = ApplyRoll(dictionaries, data, changed); break;
    case kUpgradeTournamentSlot: applied = ApplyUpgradeSlot(dictionaries, data, changed); break;
    case kPlayTournamentNow: applied = ApplyPlayNow(dictionaries, data, changed); break;
    case kStartTournamentLevel:
        applied = SetRunMember(data, "last_play_time", Stored(Int(Member(command, "created"))), changed);
        break;
    case kBuyTournamentTime: applied = ApplyBuyTime(dictionaries, data, changed); break;
    case kTournamentSeen: applied = SetRunMember(data, "tournament_is_new", 0, changed); break;
    case kTournamentPromoSeen:
        ObjectMember(changed, "flags")["tournament_promo_show"] = 1;
        applied = true;
        break;
    case kTournamentRewardTaken: applied = ApplyRewardTaken(data, changed); break;
    default: break;
    }
    if (applied)
        profile = std::move(changed);
    return applied;
}

} // namespace services
