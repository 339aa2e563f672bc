/*
 * Turns one JSON request into one NUL-terminated JSON reply, or into none. Answer parses the
 * message, logs it, lets the script for that method step in, and otherwise picks a handler by
 * class and then by method. The billing handlers share the pending purchases: a sale adds one,
 * Update lists them and ConsumePurchase removes one. Products, user record and script actions are
 * fixed at construction; the purchases and the script's use counts change with requests and have
 * no lock, so calls to Answer must not overlap.
 */
#include "services/sdk_wrapper/SdkWrapper.h"

#include <json/reader.h>
#include <json/writer.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

namespace services {

namespace {

const char kUserInfo[] = "SproutClientSDKUserInfo";
const char kBilling[] = "SproutClientSDKInAppBilling";

// Accepts any JSON value at the root, a bare number too, so callers must check for the object or
// array they need.
bool ParseJson(const std::string& text, Json::Value* value)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // The reader throws past its nesting limit: such a text is no JSON either.
    try {
        return reader->parse(text.data(), text.data() + text.size(), value, &errors);
    } catch (const std::exception&) {
        return false;
    }
}

// The empty indentation keeps the whole value on one line, which the log's one line per request
// relies on.
std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

Json::Value Result(int code)
{
    Json::Value reply(Json::objectValue);
    reply["return_value"] = code;
    return reply;
}

// Gives an empty string for a missing member, a member that is not a string, or an `object` that
// is no object: {"product": 5} reads as "". The isObject test must come first, because jsoncpp
// refuses a member lookup on an array or a scalar.
std::string Text(const Json::Value& object, const char* member)
{
    const Json::Value& value = object.isObject() ? object[member] : Json::Value::nullSingleton();
    return value.isString() ? value.asString() : std::string();
}

Json::Value DefaultUser()
{
    Json::Value user(Json::objectValue);
    user["firstName"] = "Meadow";
    user["lastName"] = "Player";
    user["nickName"] = "meadow";
    user["userId"] = 1;
    user["avatar"]["width"] = 180;
    user["avatar"]["height"] = 180;
    user["avatar"]["url"] = "http://127.0.0.1/avatar.png";
    return user;
}

} // namespace

// The user option is laid over the defaults one top-level member at a time, so {"avatar":
// {"width": 64}} replaces the whole avatar and loses its height and url. Empty options keep the
// defaults. When several options are bad, the last one checked sets the error.
CSdkWrapper::CSdkWrapper(const SdkWrapperOptions& options)
    : m_user(DefaultUser()), m_products(Json::arrayValue), m_logPath(options.log)
{
    Json::Value user;
    if (!options.user.empty()) {
        if (!ParseJson(options.user, &user) || !user.isObject())
            m_error = "--user is no JSON object";
        else
            for (const std::string& name : user.getMemberNames())
                m_user[name] = user[name];
    }
    // Only the outer array is checked here; an entry that is no object merely reads as having
    // empty texts later.
    if (!options.products.empty() && (!ParseJson(options.products, &m_products) || !m_products.isArray()))
        m_error = "--products is no JSON array";
    Json::Value script;
    if (!options.script.empty()) {
        if (!ParseJson(options.script, &script) || !script.isObject())
            m_error = "--script is no JSON object";
        else
            for (const std::string& method : script.getMemberNames())
                m_script[method].action = script[method];
    }
}

std::optional<std::string> CSdkWrapper::Answer(const std::string& message)
{
    const size_t nul = message.find('\0');
    // A missing NUL is only reported: substr then takes the whole message and the request is still
    // answered.
    if (nul == std::string::npos)
        std::fprintf(stderr, "sdk_wrapper: a request without its NUL\n");
    Json::Value request;
    // A request that cannot be parsed keeps an empty class and method, so it is logged as two tabs
    // and "null" and normally ends in code 6.
    const bool parsed = ParseJson(message.substr(0, nul), &request) && request.isObject();
    const std::string className = parsed ? Text(request, "class") : std::string();
    const std::string method = parsed ? Text(request, "method") : std::string();
    const Json::Value params = parsed ? request["params"] : Json::Value();
    // Logged before the script is consulted, so requests that get a silent or malformed answer
    // appear too.
    Record(className + "\t" + method + "\t" + Compact(params));

    Json::Value reply;
    // The order matters: the delay comes first and so also holds back silent, malformed and fixed
    // results. An action with a delay alone leaves the reply null and goes on to the normal
    // handler.
    if (const Json::Value* action = ScriptFor(method)) {
        if ((*action)["delayMs"].isInt())
            std::this_thread::sleep_for(std::chrono::milliseconds((*action)["delayMs"].asInt()));
        if ((*action)["silent"].asBool())
            return std::nullopt;
        // The 17 bytes are an object cut off before its value. The NUL still follows, so the
        // message ends properly while its text fails to parse.
        if ((*action)["malformed"].asBool())
            return std::string("{\"return_value\": ", 17) + std::string(1, '\0');
        if ((*action)["result"].isInt())
            reply = Result((*action)["result"].asInt());
    }
    // Null can only mean that the script gave no result, since every handler returns an object.
    if (reply.isNull()) {
        if (className == kUserInfo)
            reply = AnswerUserInfo(method, params);
        else if (className == kBilling)
            reply = AnswerBilling(method, params);
        else
            reply = Result(6);
    }
    return Compact(reply) + std::string(1, '\0');
}

// Finding an action also uses it up. With "count": 2 the calls see `used` at 0 and 1 and get the
// action; the third sees 2 and gets null. A count of 0 never applies, and a missing or non-integer
// count applies to every call. The pointer stays good because the map is not changed after
// construction.
const Json::Value* CSdkWrapper::ScriptFor(const std::string& method)
{
    const auto found = m_script.find(method);
    if (found == m_script.end())
        return nullptr;
    ScriptEntry& entry = found->second;
    const Json::Value& count = entry.action["count"];
    if (count.isInt() && entry.used >= count.asInt())
        return nullptr;
    ++entry.used;
    return &entry.action;
}

Json::Value CSdkWrapper::AnswerUserInfo(const std::string& method, const Json::Value&) const
{
    static const std::map<std::string, const char*> kMembers = {
        {"GetFirstName", "firstName"}, {"GetLastName", "lastName"}, {"GetNickName", "nickName"},
        {"GetUserId", "userId"}, {"GetAvatar", "avatar"}};
    const auto member = kMembers.find(method);
    if (member == kMembers.end())
        return Result(6);
    Json::Value reply(Json::objectValue);
    // The value itself goes into return_value, so it may be a string, a number or, for the avatar,
    // an object. The defaults guarantee that the member exists.
    reply["return_value"] = m_user[member->second];
    return reply;
}

Json::Value CSdkWrapper::AnswerBilling(const std::string& method, const Json::Value& params)
{
    if (method == "GetProductDetails")
        return ProductDetails(params);
    if (method == "SellProduct")
        return SellProduct(params);
    if (method == "ConsumePurchase")
        return ConsumePurchase(params);
    if (method == "Update") {
        Json::Value reply = Result(0);
        // Set to an array up front so that a reply with nothing pending carries [] and not null.
        Json::Value& list = reply["return_params"]["purchaseData"] = Json::Value(Json::arrayValue);
        for (const Json::Value& purchase : m_pending)
            list.append(purchase);
        return reply;
    }
    return Result(6);
}

// The first entry wins when ids repeat. The pointer refers into m_products and needs that array to
// stay unchanged.
const Json::Value* CSdkWrapper::FindProduct(const std::string& productId) const
{
    for (const Json::Value& product : m_products) {
        if (Text(product, "productId") == productId)
            return &product;
    }
    return nullptr;
}

// Details follow the order of the request, repeats included, and unknown ids are skipped with the
// code still 0. With only "a" on sale, ["a", "x", "a"] returns two copies of "a".
Json::Value CSdkWrapper::ProductDetails(const Json::Value& params) const
{
    Json::Value reply = Result(0);
    Json::Value& list = reply["return_params"]["productsDetails"] = Json::Value(Json::arrayValue);
    const Json::Value& ids = params.isObject() ? params["products"] : Json::Value::nullSingleton();
    if (!ids.isArray())
        return reply;
    for (const Json::Value& id : ids) {
        if (const Json::Value* product = id.isString() ? FindProduct(id.asString()) : nullptr)
            list.append(*product);
    }
    return reply;
}

Json::Value CSdkWrapper::SellProduct(const Json::Value& params)
{
    const std::string productId = Text(params, "product");
    const Json::Value* product = FindProduct(productId);
    if (product == nullptr)
        return Result(4);
    // Only subscriptions are limited to one pending purchase; other types may be sold again before
    // they are consumed.
    if (Text(*product, "type") == "subs") {
        for (const Json::Value& purchase : m_pending) {
            if (purchase["productId"].asString() == productId)
                return Result(7);
        }
    }
    // Taken after the checks, so a refused sale uses no number. Order and token share it: the
    // first sale gives "order-1" and "token-1".
    const int number = m_nextPurchase++;
    Json::Value purchase(Json::objectValue);
    purchase["orderId"] = "order-" + std::to_string(number);
    purchase["productId"] = productId;
    purchase["purchaseTime"] = static_cast<Json::UInt>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    purchase["purchaseState"] = 0;
    purchase["developerPayLoad"] = Text(params, "developerPayLoad");
    purchase["purchaseToken"] = "token-" + std::to_string(number);
    m_pending.push_back(purchase);
    return Result(0);
}

Json::Value CSdkWrapper::ConsumePurchase(const Json::Value& params)
{
    const std::string token = Text(params, "purchaseToken");
    // Tokens are unique, so the search stops at the first match. It must return right after erase,
    // which invalidates the iterator. Consuming the same token twice gives 0, then 8.
    for (auto purchase = m_pending.begin(); purchase != m_pending.end(); ++purchase) {
        if ((*purchase)["purchaseToken"].asString() == token) {
            m_pending.erase(purchase);
            return Result(0);
        }
    }
    return Result(8);
}

// Opens and closes the file for each line, so a line has left the process before the reply is
// made. A log that cannot be opened is ignored and does not affect the answer.
void CSdkWrapper::Record(const std::string& line) const
{
    if (m_logPath.empty())
        return;
    std::FILE* log = std::fopen(m_logPath.c_str(), "a");
    if (log == nullptr)
        return;
    std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
}

} // namespace services
