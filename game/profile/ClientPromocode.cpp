/*
 * Tracks each promo code by its UTF-8 text in m_codes. ApplyPromoCode enters a new code as waiting
 * and sends it; ProcessResponse or ProcessError later overwrites that entry, found through the
 * "code" member echoed in the request data. m_retryable marks the entries that a failed request
 * left behind, which the next ApplyPromoCode reports and removes.
 */
#include "game/profile/ClientPromocode.h"

#include "engine/core/TextConversion.h"
#include "game/app/GameAccessors.h"
#include "game/profile/ClientInfo.h"

#include <algorithm>

namespace game::profile {
namespace {

// The first element of the reward list that is an object with "amount", or null.
const Value* FindRewardAmount(const Value& reward)
{
    // The result points into the given list and is valid only as long as that list.
    if (reward.GetType() != Value::ValueTypeArray)
        return nullptr;
    for (const Value& element : reward.AsList()) {
        if (element.GetType() == Value::ValueTypeObject && element.HasKey("amount"))
            return &element["amount"];
    }
    return nullptr;
}

} // namespace

int32_t CClientPromocode::ApplyPromoCode(const std::u16string& code)
{
    const std::string text = zj::core::WideToUtf8(code);
    if (text.empty())
        return kRefused;
    const auto found = m_codes.find(text);
    if (found == m_codes.end()) {
        // The entry is made before sending, so asking again while the answer is out finds kWaiting
        // and sends nothing.
        m_codes[text] = PromoCodeState{kWaiting, 0};
        Value data(Value::ValueTypeObject);
        data["user_id"] = GetUserId();
        data["code"] = text;
        SendCommand(kPromoCodeCommand, data);
        return kWaiting;
    }
    // Copied because the erase below invalidates found. After a failed request one call returns 1
    // and the next sends the code again and returns 2.
    const int32_t state = found->second.state;
    // Told once that the request failed; the next reading sends the code again.
    if (m_retryable.erase(text) > 0)
        m_codes.erase(found);
    return state;
}

int32_t CClientPromocode::GetPromoReward(const std::u16string& code) const
{
    const auto found = m_codes.find(zj::core::WideToUtf8(code));
    return found == m_codes.end() ? 0 : found->second.amount;
}

void CClientPromocode::ProcessResponse(int command, const Value& requestData, const Value& answer)
{
    if (command != kPromoCodeCommand)
        return;
    PromoCodeState result{answer["success"].AsBool() ? kAccepted : kRefused, 0};
    if (result.state == kAccepted) {
        if (const Value* amount = FindRewardAmount(answer["reward"])) {
            // A negative amount from the server would take diamonds away.
            result.amount = std::max(0, amount->AsInt());
            if (CClientInfo* info = GetInfoClient())
                info->AddCurrency(CClientInfo::kDiamonds, result.amount, true);
        }
    }
    // A refusal in a regular answer is final: the code leaves m_retryable, so its entry stays.
    const std::string code = requestData["code"].AsString();
    m_codes[code] = result;
    m_retryable.erase(code);
}

void CClientPromocode::ProcessError(int command, const Value& requestData, const Value& /*answer*/)
{
    if (command != kPromoCodeCommand)
        return;
    const std::string code = requestData["code"].AsString();
    m_codes[code] = PromoCodeState{kRefused, 0};
    m_retryable.insert(code);
}

} // namespace game::profile
