#pragma once

// Commands that stage the farm: buildings, animals and products appear, grass is planted
// and removed, places open, houses lock, and the level's rules for animals, enemies and
// crystal drops change. Names become ids when the command loads.
#include "game/tutorial/Attributes.h"
#include "game/tutorial/CommandBases.h"

#include <cstdint>

namespace game::tutorial::cmd {

// A house of type "type" at place "position"; the well, made without "water" or with 0,
// starts empty.
class CCreateHouse : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_type = 0;
    int32_t m_place = 0;
    int32_t m_level = 0;
    int32_t m_maxLevel = 0;
    float m_water = 0;
};

// An animal of "type"; "hunger", when given, as a fraction of its maximum.
class CCreatePet : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_animalId = 0;
    // Below 0: the hunger the animal starts with.
    float m_hunger = -1;
};

// A product of "type" lying at "position" (the point 0, 0 when missing).
class CCreateProduct : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_productId = 0;
    Position m_position;
};

// Grass at "position" (random when missing), cut to whole numbers: as a tap plants it,
// or with "mode" "single" one tuft of the whole "volume".
class CPlantGrass : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    bool m_single = false;
    Position m_position;
    int32_t m_volume = 0;
};

class CRemoveGrass : public CEmptyCommand {
public:
    void Execute(CContext& context) override;
};

// "enabled": taps on farm objects go to the grass area.
class CGrassPriority : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    bool m_enabled = false;
};

// Uncovers place "position".
class COpenPlace : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_place = 0;
};

// Locks (or with "lock" other than "true", unlocks) the buildings of "type".
class CLockHouse : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_type = 0;
    bool m_lock = true;
};

class CPetProduce : public CEmptyCommand {
public:
    void Execute(CContext& context) override;
};

class CPetCanProduce : public CBoolValueCommand {
public:
    void Execute(CContext& context) override;
};

// Every producing animal of "type" gets the hunger fraction "value".
class CPetHunger : public CSimpleCommand {
public:
    void Load(const zj::core::CSettingsGroup& element) override;
    void Execute(CContext& context) override;

private:
    int32_t m_animalId = 0;
    float m_fraction = 0;
};

class CEnemyCanEscape : public CBoolValueCommand {
public:
    void Execute(CContext& context) override;
};

class CDropCrystals : public CBoolValueCommand {
public:
    void Execute(CContext& context) override;
};

} // namespace game::tutorial::cmd
