#include "integration/sdk/SdkMessages.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

namespace orvane {

std::string WriteRequest(const std::string& className, const std::string& method, const Json::Value& params)
{
    Json::Value request(Json::objectValue);
    request["class"] = className;
    request["method"] = method;
    request["params"] = params;
    std::ostringstream text;
    // The wrapper reads the styled form of the stream writer, which this jsoncpp writes
    // without the line feed that the text starts with.
    text << '\n';
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledStreamWriter writer("\t");
#pragma GCC diagnostic pop
    writer.write(text, request);
    return text.str();
}

bool ParseReply(const char* data, size_t size, Json::Value* result)
{
    const void* nul = size == 0 ? nullptr : std::memchr(data, 0, size);
    const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    // An empty text would make the reader look at a null begin pointer.
    static const char kEmpty[] = "";
    const char* begin = length == 0 ? kEmpty : data;
    // The reader throws past its nesting limit: such a reply is no reply either.
    try {
        if (!reader->parse(begin, begin + length, &parsed, &errors) || !parsed.isObject())
            return false;
    } catch (const std::exception&) {
        return false;
    }
    *result = std::move(parsed);
    return true;
}

} // namespace orvane
