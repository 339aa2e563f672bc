#pragma once

// The lists of the social windows: a recycling table of message models ("/friend_list")
// whose entries the player picks and sends through the window's send function, and the
// result shown afterwards (at most one sent notice, or the error window) with the sent
// entries refreshed or removed. The multi-select list adds check boxes, a select-all box
// and a send button; the single-select list sends each entry by its own button.
#include "game/social/MessageCells.h"
#include "game/social/MessageModels.h"
#include "game/social/SocialManager.h"
#include "game/ui/Widget.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {

class CWaitWindow;

namespace ui {
class CButton;
class CCheckbox;
class CTableInfiniteWidget;
class CTableInfiniteWidgetEx;
}

class CMessageModelScrollContainer;

// The window's sending of the models; the completion takes success and the error code.
using SendFunction =
    std::function<void(const std::vector<std::shared_ptr<CSendMessageModel>>&, CSocialManager::SocialCallback)>;

class CMessageModelScrollContainer : public ui::CWidget {
public:
    using ModelPtr = std::shared_ptr<CSendMessageModel>;
    using ModelList = std::vector<ModelPtr>;

    CMessageModelScrollContainer(const zj::core::CKeyString& name, int32_t layer, uint32_t eventMask);
    // A wait window still open is closed; a completion that comes later finds the list gone.
    ~CMessageModelScrollContainer() override;

    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The game widget's load, then "coumns_count": 1 unless it is a number from 1 up.
    void Load(const zj::core::CSettingsGroup& node, const zj::core::CSettingsGroup& templates) override;
    // After the bubbling: "click_message" from a cell sends its entry, asking first when
    // the model has a confirmation.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;

    using ui::CWidget::BindParts;
    // Looks up the list's own parts; none in the base.
    virtual void BindParts() {}
    // The model at the index into the cell, or an empty cell past the end.
    virtual void BindCell(CSendMessageCell* cell, int32_t index);
    // The wait window closed; then the notice, the removals and "messages_sent", or the
    // error window.
    virtual void OnSendResult(bool ok, int32_t error, const ModelList& models);
    // The models leave the list (by identity) and the table's rows follow.
    virtual void RemoveModels(const ModelList& models);
    // A new cell for the model, or null for a type without one.
    virtual CSendMessageCell::CellPtr CreateCell(const ModelPtr& model) = 0;

    // Replaces any previous one.
    void SetSendFunction(SendFunction function) { m_sendFunction = std::move(function); }
    // The models refreshed and the table rebuilt for them.
    void SetModels(const ModelList& models);
    // The list replaced without refreshing the models; the table's rows follow.
    void UpdateModels(const ModelList& models);
    // Through the send function, with the wait window shown until the completion.
    void Send(const ModelList& models);

    const ModelList& GetModels() const { return m_models; }
    ui::CTableInfiniteWidget* GetTable() const { return m_table; }
    int32_t GetColumns() const { return m_columns; }
    CWaitWindow* GetWaitWindow() const { return m_waitWindow.get(); }

protected:
    // The cells the table showed are gone or show other models now.
    virtual void ForgetCells() {}
    // The window queued on the windows manager; null is skipped.
    static void Queue(ui::CWindow* window);
    static CSendMessageCell* CellOf(zj::gui::CBaseWidget* sender);

private:
    // ceil(models / columns), held to the table's int.
    int RowCount(size_t models) const;
    void MakeSingleColumnSource();
    void MakeMultiColumnSource();
    void BindRow(const zj::gui::CWidgetPtr& row, int rowIndex);
    void OnTap(CSendMessageCell* cell);
    // Its back action when it is the top window, else hidden; left alone once it is
    // closing or removed.
    void CloseWaitWindow();

    ModelList m_models;
    ui::CTableInfiniteWidget* m_table = nullptr;
    SendFunction m_sendFunction;
    zj::misc::CRefPtr<CWaitWindow> m_waitWindow;
    int32_t m_columns = 1;
    // Completions and confirmations hold it weakly: they outlive the list harmlessly.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class CMultiSelectContainer : public CMessageModelScrollContainer {
public:
    using CMessageModelScrollContainer::CMessageModelScrollContainer;

    // Also the select-all box ("pressed", or "check_changed"), the send button
    // "send_message" and "check_changed" from the cells; "click_blocked_message" is ignored.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The send button and the select-all box answer outside the list's box too.
    bool HitTest(const platform::POINT& point) override;

    void BindParts() override;
    // The model the cell showed before loses it.
    void BindCell(CSendMessageCell* cell, int32_t index) override;
    // On success the sent entries that stay are refreshed and unselected first; the send
    // button follows afterwards.
    void OnSendResult(bool ok, int32_t error, const ModelList& models) override;
    CSendMessageCell::CellPtr CreateCell(const ModelPtr& model) override;

    ui::CButton* GetSendButton() const { return m_sendButton; }
    ui::CCheckbox* GetSelectAll() const { return m_selectAll; }
    // The cells bound so far with their model indices.
    const std::map<CSendMessageCell*, int32_t>& GetCellIndices() const { return m_cellIndices; }

protected:
    void ForgetCells() override { m_cellIndices.clear(); }

private:
    void SelectAll(bool selected);
    void SendSelected();
    void UpdateSendButton();

    ui::CCheckbox* m_selectAll = nullptr;
    ui::CButton* m_sendButton = nullptr;
    std::map<CSendMessageCell*, int32_t> m_cellIndices;
};

class CSingleSelectContainer : public CMessageModelScrollContainer {
public:
    using CMessageModelScrollContainer::CMessageModelScrollContainer;

    // Also "click_blocked_message": the model's blocked dialog.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // Afterwards the sent entries that stay are refreshed, with their cells.
    void OnSendResult(bool ok, int32_t error, const ModelList& models) override;
    CSendMessageCell::CellPtr CreateCell(const ModelPtr& model) override;
};

// The matches of the path of one class, each once, in the order found.
std::vector<CMessageModelScrollContainer*> FindMessageContainers(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CTableInfiniteWidget*> FindInfiniteTables(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CCheckbox*> FindCheckboxes(const std::string& path, zj::gui::CBaseWidget* root);
std::vector<ui::CTableInfiniteWidgetEx*> FindInfiniteTablesEx(const std::string& path, zj::gui::CBaseWidget* root);

} // namespace game
