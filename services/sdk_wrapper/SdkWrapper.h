#pragma once

#include <json/value.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace services {

struct SdkWrapperOptions {
    std::string user;     // JSON: firstName, lastName, nickName, userId, avatar {width, height, url}
    std::string products; // JSON array of {productId, type, price, title, description}
    std::string script;   // JSON, see CSdkWrapper
    std::string log;      // one line per request; empty: none
};

// The SDK wrapper's answers: "SproutClientSDKUserInfo" from the user record,
// "SproutClientSDKInAppBilling" from the product list and the pending purchases.
//
// A sale of a known product answers 0 and adds a pending purchase (state 0, tokens
// "token-<n>"), which every Update reports until ConsumePurchase takes its token; an
// unknown product answers 4, a "subs" product already pending 7, an unknown token 8.
// An unknown class or method answers 6.
//
// The script changes the answers of one method, for every call or for the first
// "count": {"SellProduct": {"result": 1, "count": 2}, "Update": {"delayMs": 500},
// "GetUserId": {"silent": true}, "GetFirstName": {"malformed": true}}. "result" answers
// {"return_value": result} and does nothing else; "delayMs" waits before answering;
// "silent" never answers; "malformed" answers text that is no JSON.
class CSdkWrapper {
public:
    explicit CSdkWrapper(const SdkWrapperOptions& options);

    // False when an option's JSON could not be read; Error() then tells which.
    bool IsValid() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // The reply to one request message (JSON text up to a NUL), or nullopt for none.
    std::optional<std::string> Answer(const std::string& message);

private:
    struct ScriptEntry {
        Json::Value action;
        int used = 0;
    };

    Json::Value AnswerUserInfo(const std::string& method, const Json::Value& params) const;
    Json::Value AnswerBilling(const std::string& method, const Json::Value& params);
    Json::Value ProductDetails(const Json::Value& params) const;
    Json::Value SellProduct(const Json::Value& params);
    Json::Value ConsumePurchase(const Json::Value& params);
    const Json::Value* FindProduct(const std::string& productId) const;
    const Json::Value* ScriptFor(const std::string& method);
    void Record(const std::string& line) const;

    std::string m_error;
    Json::Value m_user;
    Json::Value m_products;
    std::map<std::string, ScriptEntry> m_script;
    std::vector<Json::Value> m_pending;
    std::string m_logPath;
    int m_nextPurchase = 1;
};

} // namespace services
