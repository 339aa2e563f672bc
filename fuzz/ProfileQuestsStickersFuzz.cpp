// The server's dictionaries and answers as the quests, stickers and purchase sections and
// the tournament leaderboard store read them: the input is one JSON object {"dicts",
// "answer", "leaderboard", "validation"}. Afterwards the lookups run over what was read,
// and their invariants hold.
#include "game/app/Value.h"
#include "game/profile/ClientPurchase.h"
#include "game/profile/ClientQuests.h"
#include "game/profile/ClientStickers.h"
#include "game/profile/Profile.h"
#include "game/profile/TournamentLeaderboards.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using game::Value;
using game::profile::CClientQuests;

// Loads one input into the quests section and walks each template it now lists. The dictionaries
// go in before the answer, and the lookups run only after both. A template that FindQuest cannot
// find again by its own id traps.
void CheckQuests(CClientQuests& quests, const Value& input)
{
    // The section belongs to a profile that outlives the run, so without this reset quests from an
    // earlier input would remain and a trap could not be repeated from its input alone.
    quests.Reset();
    quests.LoadDictionaries(input["dicts"]);
    quests.ProcessResponse(2, Value(), input["answer"]);
    const Value templates = quests.GetQuestsValue();
    for (const Value& entry : templates.AsList()) {
        const CClientQuests::QuestInfo* quest = quests.FindQuest(entry["id"].AsInt());
        if (!quest)
            __builtin_trap();
        // Round trip: a template written to a Value, read into a fresh object and written again
        // must give the same text, so a field handled by only one of Read and ToValue shows up
        // here.
        CClientQuests::QuestInfo copy;
        copy.Read(quest->ToValue());
        if (copy.ToValue().ToString() != quest->ToValue().ToString())
            __builtin_trap();
        quest->GetRequiredMission();
        quest->GetStartTime();
        const CClientQuests::QuestState* state = quests.FindQuestState(quest->id);
        // Runs one step past both ends on purpose: with 3 tasks it asks for -1, 0, 1, 2 and 3, so
        // the task getters must cope with an index outside the list.
        for (int task = -1; task <= quest->GetTaskCount(); ++task) {
            quest->GetProgressValueIndex(task);
            quest->GetKindOneValue(task);
            quest->GetKindTwoValue(task);
            quest->GetGoalType(task);
            if (state)
                state->CheckTask(quest->questType, quest->GetTask(task), task);
        }
        if (state) {
            state->GetCurrentTaskIndex();
            state->IsCurrentTaskStartShown();
            state->AreAllFinishedTasksShown();
        }
        const Value dialog = quests.GetQuestDialog(quest->dialog);
        game::profile::GetQuestDialogFirstString(dialog);
        game::profile::GetQuestDialogSecondString(dialog);
        game::profile::GetQuestDialogImage(dialog);
    }
    quests.GetQuestStatesValue();
}

void CheckStickers(game::profile::CClientStickers& stickers, const Value& input)
{
    stickers.Reset();
    stickers.ReadDictionaries(input["dicts"]);
    stickers.ProcessResponse(2, Value(), input["answer"]);
    Value request(Value::ValueTypeObject);
    request["is_friends"] = input["leaderboard"]["is_friends"].AsBool();
    stickers.ProcessResponse(21, request, input["leaderboard"]);
    stickers.GetTotalScore();
    // -1 is the accepted answer for no sticker; any other id must belong to a known sticker with a
    // chance above zero.
    const int32_t rolled = stickers.RollSticker();
    const auto* sticker = stickers.FindSticker(rolled);
    if (rolled != -1 && (!sticker || sticker->chance <= 0))
        __builtin_trap();
}

void CheckStore(const Value& input)
{
    game::CTournamentLeaderboards store;
    store.ApplyAnswer(input["leaderboard"], 1);
    const auto* record = store.Find(input["leaderboard"]["id"].AsInt(), 1);
    if (!record || !record->received || record->CountPlayersBehind() > static_cast<int32_t>(record->entries.size()))
        __builtin_trap();
}

void CheckPurchase(game::profile::CClientPurchase& purchase, const Value& input)
{
    purchase.Reset();
    purchase.ReadPacks(input["dicts"]);
    // The ids are compared rather than the positions, so packs sharing an id pass: if two packs
    // have id 7, index 0 is a valid answer for both.
    for (const auto& pack : purchase.GetMoneyPacks()) {
        const int index = purchase.GetPackIndex(pack->id);
        if (index < 0 || !purchase.GetMoneyPack(index) || purchase.GetMoneyPack(index)->id != pack->id)
            __builtin_trap();
    }
    for (const auto& package : purchase.GetLifePackages())
        purchase.FindLifePackage(package->id);
    purchase.ProcessResponse(4, input["validation"], input["answer"]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // Built on the first run and kept for the whole process, which is why each check that takes a
    // section from it resets that section first.
    static game::CProfile* profile = new game::CProfile();
    const Value input = Value::FromJson(std::string(reinterpret_cast<const char*>(data), size));
    CheckQuests(*profile->GetQuestsClient(), input);
    CheckStickers(*profile->GetStickersClient(), input);
    CheckStore(input);
    CheckPurchase(*profile->GetPurchaseClient(), input);
    return 0;
}
