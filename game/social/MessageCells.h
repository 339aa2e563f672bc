#pragma once

// The row widgets of the social lists: one cell shows one message model (the friend's
// avatar and name, a description, the action button, the blocked button, the used mark
// with its running timer) and reports taps to its list as events; it never sends. The
// derived cells change the title, the description or the present icon of one kind of
// entry; two templates add a check box or a place number to any of them.
#include "engine/graphics/Image.h"
#include "engine/res/KeyStringValue.h"
#include "game/app/TextHelpers.h"
#include "game/social/MessageModels.h"
#include "game/ui/Checkbox.h"
#include "game/ui/Label.h"
#include "game/ui/Widget.h"
#include "game/ui/WidgetPath.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace game {

namespace ui {
class CImage;
}

// Shown and enabled, or hidden and disabled; null is skipped.
void SetWidgetActive(zj::gui::CBaseWidget* widget, bool active);

class CSendMessageCell : public ui::CWidget, public IMessageCellView {
public:
    using ModelPtr = std::shared_ptr<CSendMessageModel>;
    using CellPtr = zj::misc::CRefPtr<CSendMessageCell>;

    // Built from the GUI asset of that name; then the children are taken (each may be
    // missing) and the avatar and the description kept as loaded.
    explicit CSendMessageCell(const zj::core::CKeyString& asset);
    // The model shown stops pointing here.
    ~CSendMessageCell() override;
    CSendMessageCell(const CSendMessageCell&) = delete;
    CSendMessageCell& operator=(const CSendMessageCell&) = delete;

    // A cell belongs to its list's table; it is never copied.
    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // After the bubbling: "pressed" from "button" becomes "click_message", from the blocked
    // button "click_blocked_message", both sent by the cell to its parent.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override;
    // The model's cooldown step, the timer text, and until it has come the avatar picture.
    void Update() override;

    // Stores the model; a new one shows the default avatar until its own picture comes.
    virtual void SetModel(ModelPtr model);
    // The timer, the state of the row (own, blocked, used or normal), title, description.
    void Refresh() override;
    // The picture, at the default avatar's size.
    virtual void SetAvatarImage(const zj::graphics::CImage& image);
    virtual void SetTimerValue(int32_t seconds) { m_timerValue = seconds; }
    // The timer value as H:MM:SS while it is above 0.
    virtual void ShowTimer();
    // The template, its references expanded, with "%d" the plain number.
    virtual void SetDescriptionNumber(int32_t number);
    // The model's score in the template.
    virtual void UpdateDescription();
    virtual void UpdateTitle() {}

    const ModelPtr& GetModel() const { return m_model; }
    bool IsAvatarApplied() const { return m_avatarApplied; }
    ui::CImage* GetAvatar() const { return m_avatar; }
    ui::CLabel* GetTitle() const { return m_title; }
    ui::CLabel* GetDescription() const { return m_description; }
    ui::CLabel* GetTimerLabel() const { return m_timerLabel; }
    zj::gui::CBaseWidget* GetContent() const { return m_content; }
    const std::u16string& GetDescriptionTemplate() const { return m_descriptionTemplate; }

protected:
    // The message of the model in the messages manager, or null.
    std::unique_ptr<Value> FindModelMessage() const;
    // "+" and the number, or "" for 0, into the label "gift_count", its font fitted again.
    void ShowGiftCount(int32_t count);
    void SetDescriptionTemplate(const std::u16string& text) { m_descriptionTemplate = text; }

    ui::CImage* m_avatar = nullptr;
    ui::CLabel* m_title = nullptr;
    ui::CLabel* m_description = nullptr;
    zj::gui::CBaseWidget* m_usedIcon = nullptr;
    zj::gui::CBaseWidget* m_button = nullptr;
    zj::gui::CBaseWidget* m_blockedButton = nullptr;
    ui::CWidget* m_content = nullptr;
    zj::gui::CBaseWidget* m_timer = nullptr;
    ui::CLabel* m_timerLabel = nullptr;

private:
    // The row's look for the state: which parts show, and the content's back.
    void ShowState();
    void PollAvatar();

    zj::graphics::CImage m_defaultAvatar;
    float m_defaultAvatarWidth = 0;
    float m_defaultAvatarHeight = 0;
    int32_t m_timerValue = 0;
    std::u16string m_descriptionTemplate;
    ModelPtr m_model;
    bool m_avatarApplied = false;
};

// Friend lists: the title is the friend's nickname, held to 16 characters.
class CRequestSendMessageCell : public CSendMessageCell {
public:
    using CSendMessageCell::CSendMessageCell;
    void UpdateTitle() override;
};

// The nickname as shown: more than 16 code points are cut to 16 and "..." follows. Bytes
// that are no UTF-8 count as one character each.
std::u16string ShortNickname(const std::string& utf8);

class CSendPresentCell : public CRequestSendMessageCell {
public:
    explicit CSendPresentCell(const zj::core::CKeyString& asset = zj::res::MakeKey("send_present_cell_template"))
        : CRequestSendMessageCell(asset)
    {
    }
    // Whether a present can go now, and whether the friend plays.
    void UpdateDescription() override;

private:
    // -1 until resolved through the strings mapping.
    int32_t m_notPlayingId = -1;
    int32_t m_sentPresentId = -1;
};

class CInviteSendMessageCell : public CRequestSendMessageCell {
public:
    explicit CInviteSendMessageCell(
        const zj::core::CKeyString& asset = zj::res::MakeKey("invite_friends_cell_template"))
        : CRequestSendMessageCell(asset)
    {
    }
    // Invited already, or refusing invitations; otherwise as loaded.
    void UpdateDescription() override;
};

// Messenger entries about a friend: "%s" of the description is the sender's nickname.
class CMessengerSendMessageCell : public CSendMessageCell {
public:
    using CSendMessageCell::CSendMessageCell;
    void UpdateDescription() override;
};

class CMessengerSendPresentCell : public CMessengerSendMessageCell {
public:
    explicit CMessengerSendPresentCell(
        const zj::core::CKeyString& asset = zj::res::MakeKey("messenger_item_present"));
    // The present's icon fitted into "gift_icon" and its count, then the base.
    void Refresh() override;
    // The text of the present's kind, then the base.
    void UpdateDescription() override;

private:
    ui::CImage* m_giftIcon = nullptr;
};

class CMessengerNewsCell : public CSendMessageCell {
public:
    explicit CMessengerNewsCell(const zj::core::CKeyString& asset = zj::res::MakeKey("messenger_item_news"));
    // The content type's picture and the count, then the base.
    void Refresh() override;
    // "NEWS1".."NEWS3" name texts of the cell; any other text shows as it is.
    void UpdateDescription() override;
    void UpdateTitle() override;

private:
    ui::CImage* m_giftIcon = nullptr;
};

// A group invitation: the count shows the group's reward.
class CMessengerJoinGroupCell : public CSendMessageCell {
public:
    using CSendMessageCell::CSendMessageCell;
    void Refresh() override;
};

// Any cell with the check box "/checkbox" that selects its entry for a multiple send.
template <class T>
class CSendCheckableMessageCell : public T {
public:
    template <class... Args>
    explicit CSendCheckableMessageCell(const Args&... args) : T(args...)
    {
        const std::vector<ui::CCheckbox*> boxes = FindWidgetsOfType<ui::CCheckbox>("/checkbox", this);
        m_checkbox = boxes.empty() ? nullptr : boxes.front();
    }

    // "pressed" from the box or from "button_check_box" toggles the selection of an entry
    // that may be sent, and tells the parent "check_changed"; for any other entry the
    // box's own toggle is undone.
    void OnEvent(const char* name, zj::gui::CBaseWidget* sender) override
    {
        T::OnEvent(name, sender);
        if (!name || std::strcmp(name, "pressed") != 0 || !sender)
            return;
        const bool fromBox = m_checkbox && sender == m_checkbox;
        if (!fromBox && zj::res::KeyText(sender->GetName()) != "button_check_box")
            return;
        const typename T::ModelPtr& model = this->GetModel();
        if (!model || !model->CanSend()) {
            if (fromBox)
                m_checkbox->SetChecked(!m_checkbox->IsChecked());
            return;
        }
        const bool selected = !model->IsSelected();
        if (m_checkbox)
            m_checkbox->SetChecked(selected);
        // Holds the model: the refresh it causes may rebind the cell.
        const typename T::ModelPtr held = model;
        held->SetSelected(selected);
        if (zj::gui::CBaseWidget* parent = this->GetParent())
            parent->OnEvent("check_changed", this);
    }

    // The box shows, checked as selected, only while the entry may be sent.
    void Refresh() override
    {
        T::Refresh();
        if (!m_checkbox || !this->GetModel())
            return;
        const bool sendable = this->GetModel()->CanSend();
        SetWidgetActive(m_checkbox, sendable);
        m_checkbox->SetChecked(sendable && this->GetModel()->IsSelected());
    }

    ui::CCheckbox* GetCheckbox() const { return m_checkbox; }

private:
    ui::CCheckbox* m_checkbox = nullptr;
};

// Any cell with the label "/place" showing the entry's place in its list.
template <class T>
class CSendNumeratedMessageCell : public T {
public:
    template <class... Args>
    explicit CSendNumeratedMessageCell(const Args&... args) : T(args...)
    {
        const std::vector<ui::CLabel*> labels = FindLabels("/place", this);
        m_place = labels.empty() ? nullptr : labels.front();
        if (m_place)
            m_placeTemplate = m_place->GetText();
    }

    void Refresh() override
    {
        T::Refresh();
        if (m_place && this->GetModel())
            m_place->SetTextIfChanged(ReplaceNumberLocalized(m_placeTemplate, u"%d", this->GetModel()->GetNumber(), 0));
    }

    ui::CLabel* GetPlace() const { return m_place; }

private:
    ui::CLabel* m_place = nullptr;
    std::u16string m_placeTemplate;
};

// One row of a list of several columns: its cells in column order.
class CInviteFriendsRow : public ui::CWidget {
public:
    using CellPtr = CSendMessageCell::CellPtr;

    // Built from the GUI asset "invite_friends_row_template".
    CInviteFriendsRow();

    zj::gui::CBaseWidget* Clone() override { return nullptr; }
    // The cell becomes a child in the row's layout box and the next column.
    void AddCell(const CellPtr& cell);
    // Null past the end.
    CSendMessageCell* GetCell(size_t index) const;
    size_t GetCellCount() const { return m_cells.size(); }

private:
    std::vector<CellPtr> m_cells;
};

} // namespace game
