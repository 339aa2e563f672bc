#pragma once

// The prizes a tournament reward hands out: crystals, lives, boosters, service animals and
// random stickers, made from one server prize record each. They grant themselves to the
// profile's sections, write what the server must hear and show their icons. Main thread
// only.
#include "engine/core/KeyString.h"

#include <cstdint>
#include <map>
#include <vector>

namespace game {
class Value;
}

namespace game::tournament {

// One element of a description's "prizes".
struct PrizeRecord {
    int32_t type = 0; // the prize kind
    int32_t data = 0; // a booster id, or a booster-pet id; unused by the other kinds
    int32_t val = 0;  // the amount, or the stickers to draw
};

struct PrizeIcon {
    zj::core::CKeyStringStorage<88> icon;
    int32_t count = 0;
};

class IPrize {
public:
    virtual ~IPrize() = default;
    virtual void Init(const PrizeRecord& record) = 0;
    virtual int32_t GetKind() const = 0;
    // Gives the prize to the player's profile; amounts of 0 or less give nothing.
    virtual void Grant() const = 0;
    // Adds what the reward command reports of the prize to out.
    virtual void WriteResult(Value& out) const = 0;
    // Adds other's amounts to this prize when it is the same kind of thing; false otherwise.
    virtual bool Merge(const IPrize& other) = 0;
    virtual std::vector<PrizeIcon> GetIcons() const = 0;
    // The one icon with its count.
    virtual std::vector<PrizeIcon> MakeIcon(const zj::core::CKeyStringStorage<88>& icon, int32_t count) const = 0;
};

class CPrizeBase : public IPrize {
public:
    int32_t GetKind() const override { return m_kind; }
    void WriteResult(Value&) const override {}
    std::vector<PrizeIcon> MakeIcon(const zj::core::CKeyStringStorage<88>& icon, int32_t count) const override;

protected:
    explicit CPrizeBase(int32_t kind) : m_kind(kind) {}

    int32_t m_kind;
};

// A prize that is an amount of one thing; amounts of two such prizes of the same kind add
// up.
class CAmountPrize : public CPrizeBase {
public:
    void Init(const PrizeRecord& record) override;
    bool Merge(const IPrize& other) override;
    int32_t GetAmount() const { return m_amount; }

protected:
    using CPrizeBase::CPrizeBase;

    int32_t m_amount = 0;
};

// An amount of one item of the shop: they add up only for the same item.
class CItemPrize : public CAmountPrize {
public:
    void Init(const PrizeRecord& record) override;
    bool Merge(const IPrize& other) override;
    int32_t GetId() const { return m_id; }

protected:
    using CAmountPrize::CAmountPrize;

    int32_t m_id = 0;
};

class CCrystalsPrize : public CAmountPrize {
public:
    static constexpr int32_t kKind = 1;
    CCrystalsPrize() : CAmountPrize(kKind) {}
    void Grant() const override;
    std::vector<PrizeIcon> GetIcons() const override;
};

class CLivesPrize : public CAmountPrize {
public:
    static constexpr int32_t kKind = 2;
    CLivesPrize() : CAmountPrize(kKind) {}
    void Grant() const override;
    std::vector<PrizeIcon> GetIcons() const override;
};

class CBoostersPrize : public CItemPrize {
public:
    static constexpr int32_t kKind = 3;
    CBoostersPrize() : CItemPrize(kKind) {}
    void Grant() const override;
    std::vector<PrizeIcon> GetIcons() const override;
};

// The id is a booster-pet id; the shop and pets.config know the animal by its pet id.
class CAnimalsPrize : public CItemPrize {
public:
    static constexpr int32_t kKind = 4;
    CAnimalsPrize() : CItemPrize(kKind) {}
    void Grant() const override;
    std::vector<PrizeIcon> GetIcons() const override;
};

// Stickers drawn from the album by their chances when the prize is made.
class CStickerPrize : public CPrizeBase {
public:
    static constexpr int32_t kKind = 6;
    // The server's count of stickers is bounded, so that a wild one cannot stall the game.
    static constexpr int32_t kMaxStickerDraws = 1000;

    CStickerPrize() : CPrizeBase(kKind) {}
    void Init(const PrizeRecord& record) override;
    void Grant() const override;
    // "stickers": [{"id": number + 1, "count"}...], appended to what is there.
    void WriteResult(Value& out) const override;
    bool Merge(const IPrize& other) override;
    std::vector<PrizeIcon> GetIcons() const override;

    // Sticker number to count.
    const std::map<int32_t, int32_t>& GetStickers() const { return m_stickers; }

private:
    std::map<int32_t, int32_t> m_stickers;
};

} // namespace game::tournament
