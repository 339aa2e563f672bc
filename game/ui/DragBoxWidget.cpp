#include "game/ui/DragBoxWidget.h"

#include "engine/res/KeyStringValue.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace game {

namespace {

constexpr float kEpsilon = 1.1920929e-7f;

bool Near(const zj::misc::CVector2& a, const zj::misc::CVector2& b)
{
    return std::fabs(a.x - b.x) < kEpsilon && std::fabs(a.y - b.y) < kEpsilon;
}

// The decimal number at the start of text; 0 without digits or when it does not fit.
int32_t LeadingNumber(std::string_view text)
{
    int32_t value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
        return 0;
    return value;
}

// The number n of a name "prefix" + n written as page names are (digits only, no leading
// zero), or 0 for any other name.
int32_t NumberAfter(std::string_view name, std::string_view prefix)
{
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
        return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits.front() == '0' || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return 0;
    return LeadingNumber(digits);
}

zj::gui::CWidgetPtr FindNumbered(const zj::gui::CBaseWidget& parent, const char* prefix, int32_t index, bool recursive)
{
    const std::string name = prefix + std::to_string(int64_t{index} + 1);
    return parent.FindChildWidget(zj::res::MakeKey(name), recursive);
}

} // namespace

CDragBoxWidget::CDragBoxWidget(const zj::core::CKeyString& name)
    : ui::CWindow(name)
{
}

CDragBoxWidget::~CDragBoxWidget()
{
    m_content.reset();
    m_table.reset();
}

void CDragBoxWidget::InitPages(int32_t count, int32_t first)
{
    // The content is the table's child: neither is kept without the other.
    m_content.reset();
    const zj::gui::CWidgetPtr found = FindChildWidget(zj::res::MakeKey("table"), true);
    m_table = dynamic_cast<zj::gui::CDragBoxWidget*>(found.get());
    if (!m_table || m_table->GetChildIterator().empty())
        return;
    m_content = m_table->GetChildIterator().front();
    if (const zj::gui::CWidgetPtr page = m_table->GetCurrentPage())
        m_pageSize = page->GetSize();
    m_pageCount = count;
    SetupPages();
    m_content->UpdateLayoutFlat();
    SetActivePage(first, true);
    m_lastPosition = m_settledPosition = m_content->GetPosition(false);
}

void CDragBoxWidget::SetActivePage(int32_t index, bool jump)
{
    m_activePage = index;
    if (m_content) {
        if (const zj::gui::CWidgetPtr page = FindNumbered(*m_content, "window_", index, false)) {
            if (jump && m_table)
                m_table->ScrollToChild(page.get(), true);
            if (m_pageCallback)
                m_pageCallback(this, page.get());
        }
    }
    const zj::gui::CWidgetPtr button = FindNumbered(*this, "page", index, true);
    const zj::misc::CVector2 target = button ? button->GetPosition(false) : zj::misc::CVector2{0, 0};
    if (const zj::gui::CWidgetPtr marker = FindChildWidget(zj::res::MakeKey("active"), true))
        marker->SetPosition(target);
}

int32_t CDragBoxWidget::GetPageNumber(const zj::gui::CBaseWidget* widget)
{
    if (widget == nullptr)
        return 0;
    const std::string_view name = zj::res::KeyText(widget->GetName());
    const size_t underscore = name.rfind('_');
    return LeadingNumber(underscore == std::string_view::npos ? name : name.substr(underscore + 1));
}

void CDragBoxWidget::SetupPage(int32_t, zj::gui::CWidget*) {}

void CDragBoxWidget::SetupPages()
{
    if (!m_table || !m_content)
        return;
    // A copy: filling a page must not disturb the walk. The child list holds the layout's
    // last page in front, so it is walked from the back: pages are filled in layout order and
    // a page count below the children's fills the first pages, not the last.
    const zj::gui::CBaseWidget::CChildList pages = m_content->GetChildIterator();
    int32_t done = 0;
    for (auto page = pages.rbegin(); page != pages.rend() && done < m_pageCount; ++page, ++done)
        SetupPage(GetPageNumber(page->get()), page->get());
}

void CDragBoxWidget::Update()
{
    ui::CWindow::Update();
    if (m_content) {
        const zj::misc::CVector2 p = m_content->GetPosition(false);
        // Moved since the last settling, and at rest since the previous frame.
        if (!Near(p, m_settledPosition) && Near(p, m_lastPosition)) {
            m_settledPosition = p;
            if (const zj::gui::CWidgetPtr page = m_table ? m_table->GetCurrentPage() : nullptr) {
                const int32_t index = GetPageNumber(page.get()) - 1;
                SetActivePage(index, false);
                // Only a known page width tells a page boundary; without one nothing snaps.
                if (m_pageSize.x > 0) {
                    const float q = m_settledPosition.x / m_pageSize.x;
                    if (std::fabs(q - std::ceil(q)) > kEpsilon)
                        SetActivePage(index, true);
                }
            }
            SetupPages();
        }
        m_lastPosition = p;
    }
    SetArrowBlocked("slide_left", m_activePage <= 0);
    SetArrowBlocked("slide_right", m_activePage >= int64_t{m_pageCount} - 1);
}

void CDragBoxWidget::SetArrowBlocked(const char* name, bool blocked)
{
    const zj::gui::CWidgetPtr arrow = FindChildWidget(zj::res::MakeKey(name), false);
    if (!arrow)
        return;
    constexpr uint32_t kBlocked = kHidden | kDisabled;
    arrow->SetFlags(blocked ? arrow->GetFlags() | kBlocked : arrow->GetFlags() & ~kBlocked);
}

void CDragBoxWidget::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWindow::OnEvent(name, sender);
    if (name == nullptr || std::strcmp(name, "pressed") != 0 || sender == nullptr)
        return;
    const std::string_view sent = zj::res::KeyText(sender->GetName());
    if (sent == "slide_left") {
        if (m_activePage > 0)
            --m_activePage;
        SetActivePage(m_activePage, true);
    } else if (sent == "slide_right") {
        if (m_activePage < int64_t{m_pageCount} - 1)
            ++m_activePage;
        SetActivePage(m_activePage, true);
    } else if (const int32_t number = NumberAfter(sent, "page"); number >= 1 && number <= m_pageCount) {
        SetActivePage(number - 1, true);
    }
}

bool CDragBoxWidget::OnPan(const platform::POINT& point, float velocity, int32_t state, int pass)
{
    return zj::gui::CBaseWindow::OnPan(point, velocity, state, pass);
}

} // namespace game
