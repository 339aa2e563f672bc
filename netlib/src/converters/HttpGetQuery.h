#pragma once

#include "netlib/src/NetworkData.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>

namespace netlib::converters {

// Key/value pairs of a URL query, written in the order the keys were first used as
// key "=" percent-encoded value, joined by "&". A pair with an empty value is the bare key.
class HttpGetQuery {
public:
    enum ValueType : int32_t {
        NO_TYPE = 0,
        VALUE_TYPE = 1,
        ARRAY_TYPE = 2,
    };

    HttpGetQuery();

    // The key's single value, made empty on first use; assign through it.
    std::string& operator[](const char* _key);
    // "" when the key has no single value.
    std::string GetValue(const char* _key) const;
    int32_t GetValueType(const char* _key) const;
    std::string ToString() const;
    NetworkData ToNetworkData() const;

private:
    std::list<std::string> m_KeyOrder;
    std::map<std::string, std::string> m_Values;
    // Written as key "[]" and each value; nothing adds to it yet.
    std::map<std::string, std::deque<std::string>> m_ArrayValues;
};

} // namespace netlib::converters
