#pragma once

// The base of every animal and enemy of a level: its entry of "pets.config".
#include "game/app/Value.h"
#include "game/level/GameObject.h"

#include <cstdint>

namespace game {

class CPet : public CGameObject {
public:
    explicit CPet(qe::CScene& scene);
    ~CPet() override;
    std::unique_ptr<qe::CSceneObject> Clone() const override;

    // The kind: the entry's "id".
    virtual int32_t GetId() const;
    // Keeps a copy of the entry.
    virtual void LoadConfig(const Value& config);

    // "id" of the entry, whatever a derived class answers for the kind.
    int32_t ReadConfigId() const { return ReadConfigId(m_config); }
    static int32_t ReadConfigId(const Value& config) { return config["id"].AsInt(); }
    const Value& GetConfig() const { return m_config; }

protected:
    CPet(const CPet& other);

    Value m_config;
};

} // namespace game
