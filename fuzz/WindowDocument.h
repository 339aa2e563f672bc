#pragma once

// An engine window loaded from a document of bytes: its root element holds the window
// node first and the templates node second, either of which may be missing. The
// document stays alive with the window.
#include "engine/core/SettingsGroup.h"
#include "engine/gui/Window.h"

#include <cstddef>
#include <cstdint>

namespace zj::fuzz {

class CWindowDocument {
public:
    CWindowDocument(const uint8_t* data, size_t size) : m_window(new zj::gui::CWindow)
    {
        zj::core::CSettingsGroup::LoadXmlFromMemory(m_document, data, size);
        const zj::core::CSettingsGroup& root = *m_document.GetFirstChildOrEmpty();
        const zj::core::CSettingsGroup* node = root.GetFirstChild();
        const zj::core::CSettingsGroup* templates = node ? node->GetNextSibling() : nullptr;
        m_window->Load(node ? *node : zj::core::CSettingsGroup::GetEmptyGroup(),
            templates ? *templates : zj::core::CSettingsGroup::GetEmptyGroup());
    }
    CWindowDocument(const CWindowDocument&) = delete;
    CWindowDocument& operator=(const CWindowDocument&) = delete;

    const zj::misc::CRefPtr<zj::gui::CWindow>& Window() const { return m_window; }

private:
    zj::core::CSettingsGroup m_document;
    zj::misc::CRefPtr<zj::gui::CWindow> m_window;
};

} // namespace zj::fuzz
