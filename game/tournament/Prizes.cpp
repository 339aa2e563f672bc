/*
 * Turns prize records into contents that can be merged, shown, reported and given to the player.
 * Init comes first and fixes the contents, including the random sticker draw. Merging belongs
 * before Grant, which hands out what is held at that moment and does so again on each call. Grant,
 * WriteResult and GetIcons leave the prize unchanged, and Grant does nothing when the profile
 * section it needs is absent.
 */
#include "game/tournament/Prizes.h"

#include "game/app/ConfigManager.h"
#include "game/app/GameAccessors.h"
#include "game/app/Value.h"
#include "game/profile/ClientInfo.h"
#include "game/profile/ClientShop.h"
#include "game/profile/ClientStickers.h"

#include <algorithm>

namespace game::tournament {

namespace {

// A prize of the same class and kind as kind, or null.
template <typename Prize>
const Prize* SameKind(const IPrize& other, int32_t kind)
{
    // The cast is tried only on equal kinds, and still gives null if an unrelated class carries
    // the same number.
    return other.GetKind() == kind ? dynamic_cast<const Prize*>(&other) : nullptr;
}

std::vector<PrizeIcon> IconOf(const IPrize& prize, const char* name, int32_t count)
{
    zj::core::CKeyStringStorage<88> icon;
    icon.Assign(zj::core::CKeyString::kNarrow, name);
    return prize.MakeIcon(icon, count);
}

} // namespace

std::vector<PrizeIcon> CPrizeBase::MakeIcon(const zj::core::CKeyStringStorage<88>& icon, int32_t count) const
{
    PrizeIcon entry;
    entry.icon = icon;
    entry.count = count;
    return {entry};
}

void CAmountPrize::Init(const PrizeRecord& record)
{
    // Taken as it came, even when 0 or negative; the Grant methods test the sign.
    m_amount = record.val;
}

bool CAmountPrize::Merge(const IPrize& other)
{
    // Only the same currency adds up: lives are no crystals.
    const CAmountPrize* same = SameKind<CAmountPrize>(other, m_kind);
    if (!same)
        return false;
    m_amount = profile::SaturatedSum(m_amount, same->m_amount);
    return true;
}

void CItemPrize::Init(const PrizeRecord& record)
{
    CAmountPrize::Init(record);
    m_id = record.data;
}

bool CItemPrize::Merge(const IPrize& other)
{
    const CItemPrize* same = SameKind<CItemPrize>(other, m_kind);
    // CAmountPrize::Merge changes the amount, so it must run last, once the ids agree. 3 and 2 of
    // item 7 become 5; items 7 and 8 return false and both stay as they were.
    return same && same->m_id == m_id && CAmountPrize::Merge(other);
}

void CCrystalsPrize::Grant() const
{
    // A negative amount would take diamonds away.
    profile::CClientInfo* info = GetInfoClient();
    if (info && m_amount > 0)
        info->AddCurrency(profile::CClientInfo::kDiamonds, m_amount, true);
}

std::vector<PrizeIcon> CCrystalsPrize::GetIcons() const
{
    return IconOf(*this, "billing_cristals_3", m_amount);
}

void CLivesPrize::Grant() const
{
    profile::CClientInfo* info = GetInfoClient();
    if (info && m_amount > 0)
        info->AddLives(m_amount);
}

std::vector<PrizeIcon> CLivesPrize::GetIcons() const
{
    return IconOf(*this, "hearts_3", m_amount);
}

void CBoostersPrize::Grant() const
{
    // The shop adds nothing for a booster it does not list.
    profile::CClientShop* shop = GetShopClient();
    if (shop && m_amount > 0)
        shop->ChangeBoosterCount(m_id, m_amount);
}

std::vector<PrizeIcon> CBoostersPrize::GetIcons() const
{
    return MakeIcon(GetPrizeIconName(kKind, m_id), m_amount);
}

void CAnimalsPrize::Grant() const
{
    profile::CClientShop* shop = GetShopClient();
    // A pet id of 0 counts as no animal, and nothing is granted.
    const int32_t petId = BoosterPetIdToPetId(m_id);
    if (shop && petId != 0 && m_amount > 0)
        shop->ChangeServicePetCount(petId, m_amount);
}

std::vector<PrizeIcon> CAnimalsPrize::GetIcons() const
{
    // The icon is looked up by the id as it came, not by the converted one that Grant uses.
    return MakeIcon(GetPrizeIconName(kKind, m_id), m_amount);
}

// The draw happens here and not in Grant, so that the icons, the reported result and the granted
// stickers all come from one draw. Another call discards that draw and rolls anew.
void CStickerPrize::Init(const PrizeRecord& record)
{
    m_stickers.clear();
    const profile::CClientStickers* stickers = GetStickersClient();
    if (!stickers)
        return;
    // A val of 1500 gives 1000 rolls; a negative one gives none, as the loop never starts.
    const int32_t draws = std::min(record.val, kMaxStickerDraws);
    for (int32_t draw = 0; draw < draws; ++draw) {
        const int32_t number = stickers->RollSticker();
        // A roll of -1 yields no sticker but still uses up its draw, so 5 draws with one such roll
        // leave 4 stickers.
        if (number != -1)
            ++m_stickers[number];
    }
}

void CStickerPrize::Grant() const
{
    profile::CClientStickers* stickers = GetStickersClient();
    if (!stickers)
        return;
    for (const auto& [number, count] : m_stickers)
        stickers->AddStickers(number, count);
}

void CStickerPrize::WriteResult(Value& out) const
{
    Value& list = out["stickers"];
    // An array already there is kept, so that several prizes can report into one result. With no
    // stickers drawn, a missing list still becomes an empty array.
    if (list.GetType() != Value::ValueTypeArray)
        list = Value(Value::ValueTypeArray);
    for (const auto& [number, count] : m_stickers) {
        Value entry(Value::ValueTypeObject);
        // The album counts from 0, the server's dictionary from 1.
        entry["id"] = number + 1;
        entry["count"] = count;
        list[list.Size()] = entry;
    }
}

bool CStickerPrize::Merge(const IPrize& other)
{
    const CStickerPrize* same = SameKind<CStickerPrize>(other, m_kind);
    if (!same)
        return false;
    // A number not held yet starts at 0: 2 of sticker 4, merged with 1 of sticker 4 and 3 of
    // sticker 9, gives 3 of each.
    for (const auto& [number, count] : same->m_stickers)
        m_stickers[number] = profile::SaturatedSum(m_stickers[number], count);
    return true;
}

std::vector<PrizeIcon> CStickerPrize::GetIcons() const
{
    std::vector<PrizeIcon> icons;
    profile::CClientStickers* stickers = GetStickersClient();
    for (const auto& [number, count] : m_stickers) {
        PrizeIcon entry;
        // A sticker that cannot be found keeps the default icon, but its entry and count still
        // appear in the list.
        if (const profile::CClientStickers::Sticker* sticker = stickers ? stickers->FindSticker(number) : nullptr)
            entry.icon = sticker->image;
        entry.count = count;
        icons.push_back(entry);
    }
    return icons;
}

} // namespace game::tournament
