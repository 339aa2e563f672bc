/*
 * Checks the prize classes behind RewardFactory against the profile sections they pay into. A
 * record of kind, data and amount goes through the factory, and the resulting prize is granted,
 * merged, written as JSON or asked for its icons; the effects are read back from the balance,
 * lives, shop, sticker section and event log. Kinds 1 to 4 are amount prizes, while kind 6 holds
 * stickers drawn by chance, so two prizes made from equal records can differ.
 */
#include "game/tournament/Prizes.h"

#include "TournamentTestHost.h"
#include "game/app/Value.h"
#include "game/profile/ClientShop.h"
#include "game/tournament/RewardFactory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace game::tournament {
namespace {

// Takes the arguments in the record's own order. The result is null for a kind without a class, so
// a test that dereferences it directly must pass a known kind.
std::unique_ptr<IPrize> Make(int32_t type, int32_t data, int32_t val)
{
    return RewardFactory::GetInstance().CreatePrize({type, data, val});
}

// Flattens the icons to one string, such as "hearts_3x3 " for three lives. Each entry ends in a
// space, which the expected texts must carry too.
std::string Icons(const IPrize& prize)
{
    std::string text;
    for (const PrizeIcon& icon : prize.GetIcons())
        text += std::string(icon.icon.GetText()) + "x" + std::to_string(icon.count) + " ";
    return text;
}

int32_t StickerCount(const CStickerPrize& prize)
{
    int32_t total = 0;
    for (const auto& entry : prize.GetStickers())
        total += entry.second;
    return total;
}

using PrizeTest = test::TournamentTest;

TEST_F(PrizeTest, FactoryMakesOnlyTheKnownKinds)
{
    for (const int32_t kind : {0, 5, 7, -1, 1 << 30}) {
        EXPECT_EQ(Make(kind, 0, 1), nullptr) << kind;
    }
    for (const int32_t kind : {1, 2, 3, 4, 6}) {
        const auto prize = Make(kind, 0, 1);
        ASSERT_NE(prize, nullptr) << kind;
        EXPECT_EQ(prize->GetKind(), kind);
    }
}

TEST_F(PrizeTest, CrystalsAndLivesGoToTheInfoSection)
{
    const int32_t gameBalance = Info().GetBalance().game;
    const int32_t lives = Block().lives;
    Make(1, 0, 50)->Grant();
    Make(2, 0, 3)->Grant();
    EXPECT_EQ(Info().GetBalance().game, gameBalance + 50);
    EXPECT_EQ(Block().lives, lives + 3);
    EXPECT_EQ(Icons(*Make(1, 0, 50)), "billing_cristals_3x50 ");
    EXPECT_EQ(Icons(*Make(2, 0, 3)), "hearts_3x3 ");
}

// A negative amount would take diamonds away; none gives nothing either.
TEST_F(PrizeTest, AmountsOfZeroOrLessGrantNothing)
{
    const int32_t gameBalance = Info().GetBalance().game;
    const int32_t lives = Block().lives;
    const size_t events = log->events.size();
    for (const int32_t kind : {1, 2, 3, 4}) {
        // Kind 3 takes data 2 and kind 4 takes data 1, which mean booster 2 and pet 6, the very
        // counts read below. With unknown data a missing grant would prove nothing.
        for (const int32_t amount : {-5, 0})
            Make(kind, kind == 3 ? 2 : 1, amount)->Grant();
    }
    EXPECT_EQ(Info().GetBalance().game, gameBalance);
    EXPECT_EQ(Block().lives, lives);
    EXPECT_EQ(Shop().FindBooster(2)->count, 0);
    EXPECT_EQ(Shop().FindAnimal(6)->count, 0);
    EXPECT_EQ(log->events.size(), events);
    Value out(Value::ValueTypeObject);
    Make(1, 0, -5)->WriteResult(out);
    EXPECT_EQ(out.ToString(), "{}");
}

TEST_F(PrizeTest, BoostersAndAnimalsGoToTheShop)
{
    Make(3, 2, 4)->Grant();
    EXPECT_EQ(Shop().FindBooster(2)->count, 4);
    EXPECT_EQ(Icons(*Make(3, 2, 4)), "booster_twox4 ");
    // Booster pet 1 is pet 6.
    Make(4, 1, 2)->Grant();
    EXPECT_EQ(Shop().FindAnimal(6)->count, 2);
    ASSERT_EQ(log->Named("change_service_pet_count").size(), 1u);
    EXPECT_EQ(Value::FromJson(log->Named("change_service_pet_count")[0])["dict_id"].AsInt(), 6);
    EXPECT_EQ(Icons(*Make(4, 1, 2)), "cat_iconx2 ");
}

TEST_F(PrizeTest, UnknownItemsShowNoIconAndGrantNothing)
{
    const size_t events = log->events.size();
    Make(3, 99, 4)->Grant();
    Make(4, 7, 4)->Grant();
    EXPECT_EQ(log->events.size(), events);
    EXPECT_EQ(Shop().FindBooster(2)->count + Shop().FindBooster(3)->count, 0);
    // An unknown item still returns one icon entry, with no name but with its count, hence "x4 "
    // instead of no text at all.
    EXPECT_EQ(Icons(*Make(3, 99, 4)), "x4 ");
    EXPECT_EQ(Icons(*Make(4, 7, 4)), "x4 ");
}

struct MergeCase {
    PrizeRecord first;
    PrizeRecord second;
    bool merged;
    int32_t amount; // the first's amount afterwards
};

class PrizeMergeTest : public test::TournamentTest, public testing::WithParamInterface<MergeCase> {};

TEST_P(PrizeMergeTest, AddsOnlyTheSameThing)
{
    const auto first = RewardFactory::GetInstance().CreatePrize(GetParam().first);
    const auto second = RewardFactory::GetInstance().CreatePrize(GetParam().second);
    EXPECT_EQ(first->Merge(*second), GetParam().merged);
    // The reference cast throws for a prize without a single amount, so sticker records do not
    // belong in this table.
    EXPECT_EQ(dynamic_cast<const CAmountPrize&>(*first).GetAmount(), GetParam().amount);
}

// Boosters and pets merge when kind and data agree: {3, 2, 4} and {3, 2, 5} give 9, while data 3
// leaves the 4 alone. Crystals ignore data, so 0 and 7 still add up. Equal data across kinds 4 and
// 3 is no match. The last row must stay at 2147483647 instead of overflowing by 5.
INSTANTIATE_TEST_SUITE_P(Kinds, PrizeMergeTest,
                         testing::Values(MergeCase{{3, 2, 4}, {3, 3, 5}, false, 4}, MergeCase{{3, 2, 4}, {3, 2, 5}, true, 9},
                                         MergeCase{{1, 0, 4}, {1, 7, 5}, true, 9}, MergeCase{{1, 0, 4}, {2, 0, 5}, false, 4},
                                         MergeCase{{2, 0, 4}, {1, 0, 5}, false, 4}, MergeCase{{4, 1, 4}, {3, 1, 5}, false, 4},
                                         MergeCase{{4, 1, 4}, {4, 1, 5}, true, 9},
                                         MergeCase{{1, 0, 2147483647}, {1, 0, 5}, true, 2147483647}));

TEST_F(PrizeTest, StickersAreDrawnByChanceAndGranted)
{
    const auto prize = Make(6, 0, 3);
    const auto& stickers = dynamic_cast<const CStickerPrize&>(*prize);
    EXPECT_EQ(StickerCount(stickers), 3);
    for (const auto& [number, count] : stickers.GetStickers()) {
        EXPECT_NE(Stickers().FindSticker(number), nullptr) << number;
        EXPECT_GT(count, 0);
    }
    std::map<int32_t, int32_t> before;
    for (const auto& [number, sticker] : Stickers().GetStickers())
        before[number] = sticker->count;
    prize->Grant();
    // Goes through the whole section and not just the drawn numbers, so a grant that touched an
    // undrawn sticker would fail as well.
    for (const auto& [number, sticker] : Stickers().GetStickers()) {
        const auto drawn = stickers.GetStickers().find(number);
        EXPECT_EQ(sticker->count, before[number] + (drawn == stickers.GetStickers().end() ? 0 : drawn->second));
    }
    std::string icons;
    for (const auto& [number, count] : stickers.GetStickers())
        icons += std::string(Stickers().FindSticker(number)->image.GetText()) + "x" + std::to_string(count) + " ";
    EXPECT_EQ(Icons(*prize), icons);
}

TEST_F(PrizeTest, StickerDrawsAreBounded)
{
    const auto prize = Make(6, 0, 1000000000);
    EXPECT_EQ(StickerCount(dynamic_cast<const CStickerPrize&>(*prize)), CStickerPrize::kMaxStickerDraws);
}

TEST_F(PrizeTest, NoStickerWithoutChance)
{
    server.SetDictionaries(DictionariesPlus(R"({"stickers": [{"id": 2, "chance": 0}]})"));
    // The section is reset and a frame run so that the new dictionaries take effect; the ASSERT
    // confirms that the total chance is 0 before a prize is made.
    Stickers().Reset();
    Frame();
    ASSERT_EQ(Stickers().GetTotalChance(), 0);
    const auto prize = Make(6, 0, 5);
    EXPECT_TRUE(dynamic_cast<const CStickerPrize&>(*prize).GetStickers().empty());
}

TEST_F(PrizeTest, NoStickersStillWriteTheirArray)
{
    const auto prize = Make(6, 0, 0);
    EXPECT_TRUE(dynamic_cast<const CStickerPrize&>(*prize).GetStickers().empty());
    EXPECT_TRUE(prize->GetIcons().empty());
    const size_t events = log->events.size();
    prize->Grant();
    EXPECT_EQ(log->events.size(), events);
    // The object already holds a number under "stickers". WriteResult must replace it with an
    // empty array and leave the score alone.
    Value out = Value::FromJson(R"({"score": 3, "stickers": 5})");
    prize->WriteResult(out);
    EXPECT_EQ(out.ToString(), R"({"score":3,"stickers":[]})");
}

TEST_F(PrizeTest, StickersMergeByNumber)
{
    auto first = Make(6, 0, 4);
    const auto second = Make(6, 0, 3);
    // A copy taken before merging, because Merge changes first in place. Indexing adds a number
    // found only in second, starting from 0.
    std::map<int32_t, int32_t> expected = dynamic_cast<const CStickerPrize&>(*first).GetStickers();
    for (const auto& [number, count] : dynamic_cast<const CStickerPrize&>(*second).GetStickers())
        expected[number] += count;
    // The refused merge comes first, so the final comparison also shows that it left the stickers
    // unchanged.
    EXPECT_FALSE(first->Merge(*Make(1, 0, 3)));
    EXPECT_TRUE(first->Merge(*second));
    EXPECT_EQ(dynamic_cast<const CStickerPrize&>(*first).GetStickers(), expected);
}

} // namespace
} // namespace game::tournament
