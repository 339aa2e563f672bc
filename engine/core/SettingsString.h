#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zj::core {

// A pooled, reference-counted attribute value of the settings tree. Equal texts share
// one pooled string. The pool keeps two byte counts (length + 1 per string): all pooled
// strings, and those in use. When a release leaves a string unused while the pool holds
// more than 4096 bytes of which more than 10 % are unused, every unused string is freed.
class CSettingsRefCountedConstString {
public:
    // The pooled string of text, added with use count 0 when missing. Take a reference
    // (CSettingsStringRef) at once: an unused string goes with the next collection.
    static const CSettingsRefCountedConstString* Intern(std::string_view text);

    void AddRef() const;
    // May collect the pool, which frees this string when it is no longer used.
    void Release() const;

    const std::string& GetText() const { return m_text; }
    uint32_t GetUseCount() const { return m_useCount; }

    static uint32_t GetPoolBytes();
    static uint32_t GetReferencedBytes();
    // Frees every unused string now, logging the start and the end.
    static void Collect();

    explicit CSettingsRefCountedConstString(std::string_view text) : m_text(text) {}

private:
    std::string m_text;
    mutable uint32_t m_useCount = 0;
};

// One counted reference on a pooled string, or none.
class CSettingsStringRef {
public:
    CSettingsStringRef() = default;
    explicit CSettingsStringRef(const CSettingsRefCountedConstString* value) : m_value(value)
    {
        if (m_value != nullptr)
            m_value->AddRef();
    }
    CSettingsStringRef(const CSettingsStringRef& other) : CSettingsStringRef(other.m_value) {}
    CSettingsStringRef(CSettingsStringRef&& other) noexcept : m_value(other.m_value) { other.m_value = nullptr; }
    CSettingsStringRef& operator=(const CSettingsStringRef& other)
    {
        CSettingsStringRef copy(other);
        return *this = std::move(copy);
    }
    // The new value is held before the old one is released, so a collection that the
    // release starts can never free it (also when both are the same string).
    CSettingsStringRef& operator=(CSettingsStringRef&& other) noexcept
    {
        const CSettingsRefCountedConstString* old = m_value;
        m_value = other.m_value;
        other.m_value = nullptr;
        if (old != nullptr)
            old->Release();
        return *this;
    }
    ~CSettingsStringRef()
    {
        if (m_value != nullptr)
            m_value->Release();
    }

    const CSettingsRefCountedConstString* Get() const { return m_value; }

private:
    const CSettingsRefCountedConstString* m_value = nullptr;
};

} // namespace zj::core
