#pragma once

// The profile's promo code section: sends each code the player types to the server once,
// remembers the answer per code and grants the diamonds the answer carries.
#include "game/profile/ClientBase.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace game::profile {

class CClientPromocode : public CClientBase {
public:
    static constexpr int kPromoCodeCommand = 15;
    // The states ApplyPromoCode answers.
    static constexpr int32_t kAccepted = 0;
    static constexpr int32_t kRefused = 1;
    static constexpr int32_t kWaiting = 2;

    struct PromoCodeState {
        int32_t state = kWaiting;
        int32_t amount = 0; // diamonds granted
    };

    explicit CClientPromocode(CProtocol* protocol) : CClientBase(protocol) {}

    void Update() override {}
    // The answer to the code's request: its state and reward.
    void ProcessResponse(int command, const Value& requestData, const Value& answer) override;
    // A request that failed on the server: the code reads as refused once, then is
    // forgotten so the player can send it again.
    void ProcessError(int command, const Value& requestData, const Value& answer) override;
    // Codes are remembered for the whole run.
    void Reset() override {}

    // The code's state; a code not yet known is sent and waits. An empty code is refused.
    int32_t ApplyPromoCode(const std::u16string& code);
    // The diamonds the code granted; 0 without an entry.
    int32_t GetPromoReward(const std::u16string& code) const;

private:
    std::map<std::string, PromoCodeState> m_codes;
    // Codes whose request failed: refused for one more reading.
    std::set<std::string> m_retryable;
};

} // namespace game::profile
