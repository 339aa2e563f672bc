#pragma once

// Commands that change the level's resources: money, depot stock, boosters, well water
// and time limits. Names are turned into ids when the command loads; numbers that size or
// multiply something are held within bounds there.
#include "game/tutorial/CommandBases.h"

#include <cstdint>

namespace game::tutorial::cmd {

// The level money is a 32-bit sum; a level's times are multiplied by 1000 in 32 bits;
// every unit of a count is one entry in a level list.
constexpr int32_t kMoneyLimit = 1000000;
constexpr int32_t kSecondsLimit = 86400;
constexpr int32_t kCountLimit = 1000;

// "value" (may be negative) added to the level money.
class CAddMoney : public CIntValueCommand {
public:
    CAddMoney() : CIntValueCommand(-kMoneyLimit, kMoneyLimit) {}
    void Execute(CContext& context) override;
};

// The money one purchase costs: a product's buy price, or the well's fill at its level.
class CAddMoneyFor : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    enum Kind { kNone, kProduct, kFillWell };
    int32_t Amount() const;

    Kind m_kind = kNone;
    int32_t m_productId = 0;
};

// "count" units of the product "type" into the depot.
class CAddToStorage : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_productId = 0;
    int32_t m_count = 0;
};

// "type" a booster name, else an animal that serves as a booster; "count" 1 when missing.
class CAddBooster : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_boosterId = 0;
    int32_t m_boosterPetId = 0;
    int32_t m_count = 1;
};

// "value" 0 (or missing) empties the well; any other value changes nothing.
class CSetWater : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    float m_value = 0;
};

class CFillWell : public CEmptyCommand {
public:
    void Execute(CContext& context) override;
};

class CInfiniteWater : public CBoolValueCommand {
public:
    void Execute(CContext& context) override;
};

// The level's time limit, in seconds.
class CTimeRemains : public CIntValueCommand {
public:
    CTimeRemains() : CIntValueCommand(0, kSecondsLimit) {}
    void Execute(CContext& context) override;
};

// The seconds left of the car's trip.
class CCarTravelTime : public CIntValueCommand {
public:
    CCarTravelTime() : CIntValueCommand(0, kSecondsLimit) {}
    void Execute(CContext& context) override;
};

// The seconds left of the production of every house of type "target".
class CHouseTimeRemains : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_houseId = 0;
    float m_seconds = 0;
};

} // namespace game::tutorial::cmd
