/*
 * Fills scrolling tables with message entries and sends the ones the player picks. SetModels gives
 * the table a source of callbacks that create cells by model type and bind them to models by
 * index. Cell events lead to Send, directly or after a confirmation, and a busy window stays until
 * OnSendResult reports an error or takes out the entries that go after sending. The callbacks read
 * the shared model list when they are called, so a change of the list goes with ForgetCells and a
 * new item count. The multi-select list adds a record of bound cells and their indices, which it
 * uses to redraw them.
 */
#include "game/social/MessageContainers.h"

#include "engine/gui/WidgetAttributes.h"
#include "game/app/GameAccessors.h"
#include "game/app/GameHooks.h"
#include "game/app/WindowsManager.h"
#include "game/social/MessageDialogs.h"
#include "game/ui/Button.h"
#include "game/ui/Checkbox.h"
#include "game/ui/InfoPopups.h"
#include "game/ui/TableInfiniteWidget.h"
#include "game/ui/WidgetPath.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

namespace game {

namespace {

using zj::res::MakeKey;
using CellPtr = CSendMessageCell::CellPtr;
using CellMaker = CellPtr (*)(const zj::core::CKeyString& asset);

// Layouts give a handful of columns; more would build rows of thousands of cells.
constexpr int32_t kMaxColumns = 64;

bool Is(const char* name, const char* wanted)
{
    return name && std::strcmp(name, wanted) == 0;
}

template <class T>
T* First(const std::vector<T*>& found)
{
    return found.empty() ? nullptr : found.front();
}

// Gives the cell classes creation functions of one signature, so that the table below can hold
// them as plain pointers.
template <class Cell>
CellPtr Make(const zj::core::CKeyString& asset)
{
    return CellPtr(new Cell(asset));
}

template <class T>
using Checkable = CSendCheckableMessageCell<T>;
template <class T>
using Numbered = CSendNumeratedMessageCell<T>;

// The cell of each model type in either kind of list, and the layout it is built from.
struct SCellKind {
    // Compared with the model's GetType; the first matching row is used.
    int32_t type;
    const char* asset;
    CellMaker multi;
    CellMaker single;
};

// Types 1 to 3 have no check box even in a multi-select list, and types 1 and 2 carry a place
// number only there. From type 4 on, the multi form has the check box and the single form the
// place number. A model whose type has no row here gets no cell.
const SCellKind kCellKinds[] = {
    {1, "messenger_item_join_social_group", Make<Numbered<CMessengerJoinGroupCell>>, Make<CMessengerJoinGroupCell>},
    {2, "messenger_item_join_game_group", Make<Numbered<CMessengerJoinGroupCell>>, Make<CMessengerJoinGroupCell>},
    {3, "messenger_item_open_presents", Make<Numbered<CSendMessageCell>>, Make<Numbered<CSendMessageCell>>},
    {4, "messenger_item_request_live", Make<Checkable<CMessengerSendMessageCell>>,
        Make<Numbered<CMessengerSendMessageCell>>},
    {5, "messenger_item_request_key", Make<Checkable<CMessengerSendMessageCell>>,
        Make<Numbered<CMessengerSendMessageCell>>},
    {6, "messenger_item_answer_live", Make<Checkable<CMessengerSendMessageCell>>,
        Make<Numbered<CMessengerSendMessageCell>>},
    {7, "messenger_item_answer_key", Make<Checkable<CMessengerSendMessageCell>>,
        Make<Numbered<CMessengerSendMessageCell>>},
    {8, "messenger_item_news", Make<Checkable<CMessengerNewsCell>>, Make<Numbered<CMessengerNewsCell>>},
    {9, "messenger_item_present", Make<Checkable<CMessengerSendPresentCell>>,
        Make<Numbered<CMessengerSendPresentCell>>},
    {10, "ask_lives_cell_template", Make<Checkable<CRequestSendMessageCell>>, Make<Numbered<CRequestSendMessageCell>>},
    {11, "ask_keys_cell_template", Make<Checkable<CRequestSendMessageCell>>, Make<Numbered<CRequestSendMessageCell>>},
    {12, "send_present_cell_template", Make<Checkable<CSendPresentCell>>, Make<Numbered<CSendPresentCell>>},
    {13, "send_lives_cell_template", Make<Checkable<CRequestSendMessageCell>>, Make<Numbered<CRequestSendMessageCell>>},
    {14, "invite_friends_cell_template", Make<Checkable<CInviteSendMessageCell>>,
        Make<Numbered<CInviteSendMessageCell>>},
};

const SCellKind* FindCellKind(const CSendMessageModel& model)
{
    for (const SCellKind& kind : kCellKinds)
        if (kind.type == model.GetType())
            return &kind;
    return nullptr;
}

CellPtr MakeCell(const CMessageModelScrollContainer::ModelPtr& model, bool multi)
{
    const SCellKind* kind = model ? FindCellKind(*model) : nullptr;
    if (!kind)
        return nullptr;
    return (multi ? kind->multi : kind->single)(MakeKey(kind->asset));
}

// The back named by the widget's property; none without it.
void SetStateBack(ui::CWidget& widget, const char* property)
{
    const std::string image = widget.GetProperty(property);
    if (!image.empty())
        widget.SetBackground(MakeKey(image));
}

// A point of the root's space in the space of a widget below it; none when the widget is
// not below the root or a transform on the way has no inverse.
std::optional<platform::POINT> PointIn(zj::gui::CBaseWidget& root, zj::gui::CBaseWidget& widget,
    const platform::POINT& point)
{
    // The chain runs from the widget up to, but not including, the root and is then walked
    // backwards, because a point must pass through the outer widgets first. For a button in a
    // panel in the root, the chain is button, panel, and the point is converted by the panel and
    // then by the button.
    std::vector<zj::gui::CBaseWidget*> chain;
    for (zj::gui::CBaseWidget* at = &widget; at != &root; at = at->GetParent()) {
        if (!at)
            return std::nullopt;
        chain.push_back(at);
    }
    std::optional<platform::POINT> local = point;
    for (auto at = chain.rbegin(); at != chain.rend() && local; ++at)
        local = (*at)->ScreenToLocal(*local);
    return local;
}

} // namespace

// ---- the base list ----

CMessageModelScrollContainer::CMessageModelScrollContainer(const zj::core::CKeyString& name, int32_t layer,
    uint32_t eventMask)
    : ui::CWidget(name, layer, eventMask)
{
}

CMessageModelScrollContainer::~CMessageModelScrollContainer()
{
    // Released before anything else, so that confirm actions and send answers still held elsewhere
    // find their weak pointer expired and do not touch this list.
    m_alive.reset();
    CloseWaitWindow();
}

void CMessageModelScrollContainer::Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates)
{
    ui::CWidget::Load(node, templates);
    int32_t columns = 1;
    // A column count of nothing, below one or no number at all would divide by zero.
    if (!zj::gui::ReadAttributeInt(node, "coumns_count", columns) || columns < 1)
        columns = 1;
    // RowCount divides by this value, so it has to stay at 1 or more. An attribute of 100 ends as
    // 64.
    m_columns = std::min(columns, kMaxColumns);
}

void CMessageModelScrollContainer::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    ui::CWidget::OnEvent(name, sender);
    // A cell sends itself as the sender; for a sender of another class CellOf gives null, which
    // OnTap ignores.
    if (Is(name, "click_message"))
        OnTap(CellOf(sender));
}

CSendMessageCell* CMessageModelScrollContainer::CellOf(zj::gui::CBaseWidget* sender)
{
    return dynamic_cast<CSendMessageCell*>(sender);
}

void CMessageModelScrollContainer::Queue(ui::CWindow* window)
{
    // Held until the queue takes its own reference, so that no window leaks without one.
    const zj::misc::CRefPtr<ui::CWindow> held(window);
    if (CWindowsManager* windows = GetWindowsManager(); windows && window)
        windows->EnqueueWindow(window);
}

void CMessageModelScrollContainer::OnTap(CSendMessageCell* cell)
{
    if (!cell || !cell->GetModel())
        return;
    // Held by value, and copied into the confirm action, so the model stays alive while the dialog
    // is open even if the list drops it or the cell is bound to another entry.
    const ModelPtr model = cell->GetModel();
    ui::CWindow* dialog = model->CreateConfirmationDialog();
    // A model without a dialog is sent at once. A dialog of another class than the one tested
    // below is queued without a confirm action from this list.
    if (!dialog) {
        Send({model});
        return;
    }
    if (auto* confirmation = dynamic_cast<CSendMessageConfirmationDialog*>(dialog)) {
        // The dialog may outlive the list, so the action tests this pointer before it uses the
        // captured list.
        std::weak_ptr<bool> alive = m_alive;
        confirmation->SetConfirmAction([this, alive, model] {
            if (!alive.expired())
                Send({model});
        });
    }
    Queue(dialog);
}

int CMessageModelScrollContainer::RowCount(size_t models) const
{
    const uint64_t columns = static_cast<uint64_t>(m_columns);
    // Rounds up: 7 models in 3 columns give (7 + 2) / 3 = 3 rows, and no models give 0. The result
    // is capped because the table counts in int.
    const uint64_t rows = (static_cast<uint64_t>(models) + columns - 1) / columns;
    return static_cast<int>(std::min<uint64_t>(rows, INT_MAX));
}

void CMessageModelScrollContainer::SetModels(const ModelList& models)
{
    m_table = First(FindWidgetsOfType<ui::CTableInfiniteWidget>("/friend_list", this));
    m_models = models;
    // The models are brought up to date before the table can bind cells to them.
    for (const ModelPtr& model : m_models)
        if (model)
            model->Refresh();
    ForgetCells();
    if (m_table) {
        // The rows of an earlier list go with their container.
        if (const zj::misc::CRefPtr<ui::CWidget> old = m_table->GetContainer()) {
            m_table->RemoveChild(old);
            m_table->ClearWidgetItemList();
        }
        // A single column uses the cells themselves as rows; several columns wrap them in a row
        // widget.
        if (m_columns == 1)
            MakeSingleColumnSource();
        else
            MakeMultiColumnSource();
        // Set only after the source is in place, since the table needs the callbacks to build rows
        // for the new count.
        m_table->SetItemCount(RowCount(m_models.size()), 0, false);
    }
    // The multi-select list finds its send button and select-all box here and sets their state
    // from the models, so m_models must be filled by now.
    BindParts();
    UpdateLayout(true);
}

void CMessageModelScrollContainer::MakeSingleColumnSource()
{
    // The callbacks look into m_models at the time of the call. That lets UpdateModels and
    // RemoveModels change the list without a new source, and it is why an index is checked against
    // the current size each time.
    m_table->SetMultiTypePool(
        [this](int index) -> zj::gui::CWidgetPtr {
            if (index < 0 || static_cast<size_t>(index) >= m_models.size())
                return nullptr;
            return CreateCell(m_models[static_cast<size_t>(index)]);
        },
        [this](int index) {
            if (index < 0 || static_cast<size_t>(index) >= m_models.size() || !m_models[static_cast<size_t>(index)])
                return 0;
            // Each model type has its own layout, so the pool must know which cells fit an index;
            // 0 is given for an index without a model.
            return static_cast<int>(m_models[static_cast<size_t>(index)]->GetType());
        },
        [this](const zj::gui::CWidgetPtr& widget, int index) { BindCell(CellOf(widget.get()), index); });
}

void CMessageModelScrollContainer::MakeMultiColumnSource()
{
    // Rows have the one pool type 0, so a row can be reused for another index while its cells keep
    // the kinds they were created with.
    m_table->SetMultiTypePool(
        [this](int rowIndex) -> zj::gui::CWidgetPtr {
            if (m_models.empty() || rowIndex < 0)
                return nullptr;
            zj::misc::CRefPtr<CInviteFriendsRow> row(new CInviteFriendsRow());
            for (int32_t column = 0; column < m_columns; ++column) {
                const uint64_t index = static_cast<uint64_t>(rowIndex) * static_cast<uint64_t>(m_columns) + column;
                // A row gets its full number of cells even when the list ends inside it; the first
                // model then only lends its type. With 7 models in 3 columns, row 2 covers indices
                // 6, 7 and 8, and the last two cells are made from model 0 and hidden by BindRow.
                row->AddCell(CreateCell(m_models[index < m_models.size() ? index : 0]));
            }
            return row;
        },
        [](int) { return 0; },
        [this](const zj::gui::CWidgetPtr& row, int rowIndex) { BindRow(row, rowIndex); });
}

void CMessageModelScrollContainer::BindRow(const zj::gui::CWidgetPtr& row, int rowIndex)
{
    auto* cells = dynamic_cast<CInviteFriendsRow*>(row.get());
    if (!cells || rowIndex < 0)
        return;
    for (size_t column = 0; column < cells->GetCellCount(); ++column) {
        const int64_t index = static_cast<int64_t>(rowIndex) * m_columns + static_cast<int64_t>(column);
        const bool shown = index < static_cast<int64_t>(m_models.size());
        CSendMessageCell* cell = cells->GetCell(column);
        SetWidgetActive(cell, shown);
        // A hidden cell is bound too, so that BindCell takes its former model away. The cap keeps
        // a very large index from turning negative in 32 bits.
        BindCell(cell, static_cast<int32_t>(std::min<int64_t>(index, INT32_MAX)));
    }
}

void CMessageModelScrollContainer::BindCell(CSendMessageCell* cell, int32_t index)
{
    if (!cell)
        return;
    // An index without a model empties the cell, which makes a reused cell release the entry it
    // showed before.
    if (index < 0 || static_cast<size_t>(index) >= m_models.size() || !m_models[static_cast<size_t>(index)]) {
        cell->SetModel(nullptr);
        return;
    }
    const ModelPtr& model = m_models[static_cast<size_t>(index)];
    model->SetCell(cell);
    model->SetNumber(index + 1);
    model->Refresh();
    // Comes last because it redraws the cell from the number and the state set just above. Index 0
    // is shown as place 1.
    cell->SetModel(model);
}

void CMessageModelScrollContainer::UpdateModels(const ModelList& models)
{
    // Keeps the table and the source from SetModels and exchanges only the list. The models are
    // not refreshed here; BindCell does that when a cell is bound to one.
    ForgetCells();
    m_models = models;
    if (m_table)
        m_table->SetItemCount(RowCount(m_models.size()), 0, false);
}

void CMessageModelScrollContainer::Send(const ModelList& models)
{
    if (!m_sendFunction) {
        // Without a send function the attempt ends as a failure with error 0, through the same
        // path as a real answer.
        OnSendResult(false, 0, models);
        return;
    }
    // One send at a time holds the busy window.
    CloseWaitWindow();
    m_waitWindow = zj::misc::CRefPtr<CWaitWindow>(new CWaitWindow());
    // Queued before the function runs, because the answer may arrive during that call and
    // OnSendResult must find the window to close.
    Queue(m_waitWindow.get());
    std::weak_ptr<bool> alive = m_alive;
    // Copied: the function may replace itself while it runs.
    const SendFunction send = m_sendFunction;
    // The answer keeps its own copy of the models, so they live until it comes even if the list
    // has changed. An answer after the list is gone is dropped.
    send(models, [this, alive, models](bool ok, int32_t error) {
        if (!alive.expired())
            OnSendResult(ok, error, models);
    });
}

void CMessageModelScrollContainer::CloseWaitWindow()
{
    // Taken out of the member before it is closed, so that a nested call finds nothing left to
    // close.
    const zj::misc::CRefPtr<CWaitWindow> window = std::move(m_waitWindow);
    m_waitWindow = nullptr;
    if (!window || window->IsClosing() || (window->GetFlags() & kRemoved) != 0)
        return;
    // OnBack is used only while the busy window is on top; when another widget is there, the
    // window is just hidden.
    if (GetTopWidget() == window.get())
        window->OnBack();
    else
        HideWidget(window.get());
}

void CMessageModelScrollContainer::OnSendResult(bool ok, int32_t error, const ModelList& models)
{
    CloseWaitWindow();
    // A failure leaves the entries in the list and the parent is not told. Without the hook no
    // error window appears.
    if (!ok) {
        if (const auto& make = GetGameHooks().makeSendMessageErrorWindow)
            Queue(make(error));
        return;
    }
    for (const ModelPtr& model : models) {
        // The first model that makes a notice ends the loop, so sending to ten friends shows one
        // notice at the most.
        if (ui::CWindow* notice = model ? model->CreateSentNotification() : nullptr) {
            Queue(notice);
            break;
        }
    }
    ModelList removed;
    for (const ModelPtr& model : models)
        if (model && model->IsRemovedAfterSend())
            removed.push_back(model);
    RemoveModels(removed);
    // Told last, when the list no longer holds the removed entries.
    if (zj::gui::CBaseWidget* parent = GetParent())
        parent->OnEvent("messages_sent", this);
}

void CMessageModelScrollContainer::RemoveModels(const ModelList& models)
{
    ForgetCells();
    for (const ModelPtr& model : models) {
        // Takes out one occurrence for each model given and keeps the order of the rest. A model
        // that is no longer in the list, as after an UpdateModels during the send, is skipped.
        const auto found = std::find(m_models.begin(), m_models.end(), model);
        if (found != m_models.end())
            m_models.erase(found);
    }
    if (m_table)
        m_table->SetItemCount(RowCount(m_models.size()), 0, false);
}

// ---- the multi-select list ----

void CMultiSelectContainer::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    CMessageModelScrollContainer::OnEvent(name, sender);
    // The select-all box is tested first, so that its own "check_changed" is not taken for one
    // from a cell.
    const bool fromSelectAll = m_selectAll && sender == m_selectAll;
    if (fromSelectAll && (Is(name, "pressed") || Is(name, "check_changed")))
        SelectAll(m_selectAll->IsChecked());
    else if (Is(name, "pressed") && sender && zj::res::KeyText(sender->GetName()) == "send_message")
        SendSelected();
    else if (Is(name, "check_changed"))
        UpdateSendButton();
}

void CMultiSelectContainer::SelectAll(bool selected)
{
    // Only entries that can be sent are changed; the others keep the selection they have.
    for (const ModelPtr& model : GetModels())
        if (model && model->CanSend())
            model->SetSelected(selected);
    if (GetTable())
        GetTable()->StopFling();
    // Copied: binding records into the map.
    const std::map<CSendMessageCell*, int32_t> cells = m_cellIndices;
    // Binding a cell again to its recorded index refreshes it, which brings its check box in line
    // with the new selection.
    for (const auto& [cell, index] : cells)
        BindCell(cell, index);
    UpdateSendButton();
}

void CMultiSelectContainer::SendSelected()
{
    // Gathered into a list of its own, since an answer that comes during Send may remove entries
    // from the one walked here.
    ModelList selected;
    for (const ModelPtr& model : GetModels())
        if (model && model->IsSelected())
            selected.push_back(model);
    // The button is disabled then; a stray press sends nothing.
    if (!selected.empty())
        Send(selected);
    UpdateSendButton();
}

void CMultiSelectContainer::UpdateSendButton()
{
    // Entries that cannot be sent do not count. With three that can and two of them selected, any
    // is true and all is false: the send button is enabled and the select-all box is enabled but
    // unchecked. With three selected it is checked as well.
    bool any = false;
    bool all = true;
    for (const ModelPtr& model : GetModels()) {
        if (!model || !model->CanSend())
            continue;
        if (model->IsSelected())
            any = true;
        else
            all = false;
    }
    if (any) {
        if (m_selectAll) {
            EnableWidget(m_selectAll);
            m_selectAll->SetChecked(all);
        }
        if (m_sendButton) {
            EnableWidget(m_sendButton);
            SetStateBack(*m_sendButton, "enable_state");
        }
        return;
    }
    if (m_sendButton) {
        DisableWidget(m_sendButton);
        SetStateBack(*m_sendButton, "diasable_state");
    }
    if (m_selectAll) {
        m_selectAll->SetChecked(false);
        // Nothing is selected at this point, so all is still true only when no entry can be sent;
        // the box is then of no use and is disabled.
        all ? DisableWidget(m_selectAll) : EnableWidget(m_selectAll);
    }
}

bool CMultiSelectContainer::HitTest(const platform::POINT& point)
{
    if (CMessageModelScrollContainer::HitTest(point))
        return true;
    // The button and the box may reach beyond the area of the list itself, so each is tested
    // separately, with the point converted to its own space.
    for (zj::gui::CBaseWidget* part : {static_cast<zj::gui::CBaseWidget*>(m_sendButton),
             static_cast<zj::gui::CBaseWidget*>(m_selectAll)}) {
        if (!part)
            continue;
        if (const std::optional<platform::POINT> local = PointIn(*this, *part, point); local && part->HitTest(*local))
            return true;
    }
    return false;
}

void CMultiSelectContainer::BindParts()
{
    m_sendButton = First(FindButtons("/send_message", this));
    m_selectAll = First(FindCheckboxes("/select_all_checkbox", this));
    UpdateSendButton();
}

void CMultiSelectContainer::BindCell(CSendMessageCell* cell, int32_t index)
{
    if (!cell)
        return;
    const auto known = m_cellIndices.find(cell);
    // A reused cell must leave the model it showed: when a cell recorded at index 2 is bound to 9,
    // model 2 loses its link, unless it already names another cell. The recorded index is checked
    // because the list may have become shorter since.
    if (known != m_cellIndices.end() && known->second != index && known->second >= 0
        && static_cast<size_t>(known->second) < GetModels().size()) {
        const ModelPtr& previous = GetModels()[static_cast<size_t>(known->second)];
        if (previous && previous->GetCell() == cell)
            previous->SetCell(nullptr);
    }
    // Recorded for an index past the end too, so SelectAll binds such a cell again and it stays
    // empty.
    m_cellIndices[cell] = index;
    CMessageModelScrollContainer::BindCell(cell, index);
}

void CMultiSelectContainer::OnSendResult(bool ok, int32_t error, const ModelList& models)
{
    // Sent entries that stay in the list are unselected, so that the next press does not send them
    // again; the ones to be removed are left to the base. A failed send keeps the selection.
    if (ok) {
        for (const ModelPtr& model : models) {
            if (model && model->IsSelected() && !model->IsRemovedAfterSend()) {
                model->Refresh();
                model->SetSelected(false);
            }
        }
    }
    CMessageModelScrollContainer::OnSendResult(ok, error, models);
    // Updated after the base has removed entries, since the button's state depends on those that
    // remain.
    UpdateSendButton();
}

CSendMessageCell::CellPtr CMultiSelectContainer::CreateCell(const ModelPtr& model)
{
    return MakeCell(model, true);
}

// ---- the single-select list ----

void CSingleSelectContainer::OnEvent(const char* name, zj::gui::CBaseWidget* sender)
{
    CMessageModelScrollContainer::OnEvent(name, sender);
    if (!Is(name, "click_blocked_message"))
        return;
    // Queue ignores a null dialog, so the result needs no check here.
    if (CSendMessageCell* cell = CellOf(sender); cell && cell->GetModel())
        Queue(cell->GetModel()->CreateBlockedDialog());
}

void CSingleSelectContainer::OnSendResult(bool ok, int32_t error, const ModelList& models)
{
    CMessageModelScrollContainer::OnSendResult(ok, error, models);
    // Done after a failure as well, so the tapped entry is redrawn from its model either way. The
    // cell is asked of the model only now, because the base call may have led to other bindings.
    for (const ModelPtr& model : models) {
        if (!model || model->IsRemovedAfterSend())
            continue;
        model->Refresh();
        if (IMessageCellView* cell = model->GetCell())
            cell->Refresh();
    }
}

CSendMessageCell::CellPtr CSingleSelectContainer::CreateCell(const ModelPtr& model)
{
    return MakeCell(model, false);
}

// ---- finders ----

std::vector<CMessageModelScrollContainer*> FindMessageContainers(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<CMessageModelScrollContainer>(path, root);
}

std::vector<ui::CTableInfiniteWidget*> FindInfiniteTables(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CTableInfiniteWidget>(path, root);
}

std::vector<ui::CCheckbox*> FindCheckboxes(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CCheckbox>(path, root);
}

std::vector<ui::CTableInfiniteWidgetEx*> FindInfiniteTablesEx(const std::string& path, zj::gui::CBaseWidget* root)
{
    return FindWidgetsOfType<ui::CTableInfiniteWidgetEx>(path, root);
}

} // namespace game
