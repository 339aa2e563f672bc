#pragma once

// The record of device calls that tests switch on. While it is off, a call costs one
// test of a flag; the arguments are formatted only while it is on.
#include "platform/d3d9/TestControls.h"

#include <string>
#include <type_traits>
#include <vector>

namespace platform::d3d9 {

class CCallRecorder {
public:
    bool IsOn() const { return m_on; }
    void SetOn(bool on) { m_on = on; }
    std::vector<d3d9test::SCallRecord> Take();

    template <class... TArgs>
    HRESULT Record(const char* name, HRESULT result, const TArgs&... args)
    {
        if (m_on)
            Add(name, result, FormatArguments(args...));
        return result;
    }

private:
    void Add(const char* name, HRESULT result, std::string arguments);

    template <class T>
    static void Append(std::string& text, const T& value)
    {
        if (!text.empty())
            text += ", ";
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
            text += value ? "ptr" : "null";
        else if constexpr (std::is_enum_v<T>)
            text += std::to_string(static_cast<std::underlying_type_t<T>>(value));
        else
            text += std::to_string(value);
    }

    template <class... TArgs>
    static std::string FormatArguments(const TArgs&... args)
    {
        std::string text;
        (Append(text, args), ...);
        return text;
    }

    bool m_on = false;
    std::vector<d3d9test::SCallRecord> m_records;
};

} // namespace platform::d3d9
