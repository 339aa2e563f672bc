/*
 * Builds the text of a URL query from keys kept in the order of their first use. operator[]
 * records a new key and hands out its value for writing; ToString walks the recorded order, looks
 * for an array and then for a single value, and joins the pairs through AppendPair.
 */
#include "netlib/src/converters/HttpGetQuery.h"

#include "gemkplatform/src/common/Log.h"
#include "netlib/src/Encoding.h"

#include <algorithm>

namespace netlib::converters {

namespace {

// The value is escaped, the key goes in as given. An empty value leaves out the equals sign: a =
// "1" and b = "" give "a=1&b".
void AppendPair(std::string& text, const std::string& key, const std::string& value)
{
    if (!text.empty())
        text += '&';
    text += key;
    if (value.empty())
        return;
    text += '=';
    text += NetworkData::ToString(UrlEscape(NetworkData(value.data(), static_cast<uint32_t>(value.size()))));
}

} // namespace

HttpGetQuery::HttpGetQuery() = default;

std::string& HttpGetQuery::operator[](const char* _key)
{
    const std::string key(_key);
    // Even reading a missing key through this operator adds it; GetValue does not.
    if (std::find(m_KeyOrder.begin(), m_KeyOrder.end(), key) == m_KeyOrder.end()) {
        m_KeyOrder.push_back(key);
    } else {
        GEMK_CHECK_EQ(GetValueType(_key), VALUE_TYPE, "Key already exists and its type is not VALUE_TYPE")
            .AddParam(gemk::log::Param("_key", key));
    }
    return m_Values[key];
}

std::string HttpGetQuery::GetValue(const char* _key) const
{
    const auto it = m_Values.find(_key);
    return it == m_Values.end() ? std::string() : it->second;
}

int32_t HttpGetQuery::GetValueType(const char* _key) const
{
    if (m_ArrayValues.count(_key) != 0)
        return ARRAY_TYPE;
    return m_Values.count(_key) != 0 ? VALUE_TYPE : NO_TYPE;
}

std::string HttpGetQuery::ToString() const
{
    std::string text;
    for (const std::string& key : m_KeyOrder) {
        const auto array = m_ArrayValues.find(key);
        if (array != m_ArrayValues.end()) {
            // One pair per element: key "id" with 7 and 8 gives "id[]=7&id[]=8", and an empty
            // array gives nothing.
            for (const std::string& value : array->second)
                AppendPair(text, key + "[]", value);
            continue;
        }
        const auto single = m_Values.find(key);
        if (single != m_Values.end())
            AppendPair(text, key, single->second);
    }
    return text;
}

NetworkData HttpGetQuery::ToNetworkData() const
{
    const std::string text = ToString();
    return NetworkData(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace netlib::converters
