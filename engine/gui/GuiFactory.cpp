/*
 * Loads GUI assets into settings trees and fills widgets and windows from them. OnNewResource
 * parses an asset, indexes its elements by id and builds prototypes; the lookups by asset id load
 * on demand through LoadRecord, while ApplyGui searches only what is already loaded. Element nodes
 * and templates are bare pointers into the record's tree, valid until that asset is released.
 * Window preparations wait in a queue that ProcessPendingReleases moves on by one step per call.
 * Callbacks may change the queue or the records, so both are copied or detached before outside
 * code runs.
 */
#include "engine/gui/GuiFactory.h"

#include "engine/core/GlobalKeys.h"
#include "engine/core/Log.h"
#include "engine/gui/TemplateExpansion.h"
#include "engine/gui/Widget.h"
#include "engine/gui/WidgetPrefetcher.h"
#include "engine/gui/WidgetRegistry.h"
#include "engine/gui/Window.h"
#include "engine/res/GuiAssetDesc.h"
#include "engine/res/ResourceManager.h"

#include <algorithm>

namespace zj::res {

using zj::core::CSettingsGroup;
using zj::core::Result;

namespace {

std::unique_ptr<CGuiFactory> g_factory;
// Not an owner: it points at the first factory constructed, which need not be the one g_factory
// holds.
CGuiFactory* g_current = nullptr;

const CAssetKey kGuiNode = MakeKey("GUI");
const CAssetKey kTemplatesNode = MakeKey("GUITemplates");
const CAssetKey kGroupNode = MakeKey("gui_group");
const CAssetKey kIdAttribute = MakeKey("id");

// A plain function, as the widget code stores only a function pointer; the factory is looked up at
// each call.
bool ApplyThroughCurrent(const zj::core::CKeyString& id, zj::gui::CBaseWidget& widget)
{
    return g_current != nullptr && g_current->ApplyGui(id, &widget);
}

bool ReadBlock(CSettingsGroup& root, const CAssetData* data, uint32_t index)
{
    if (data == nullptr || index >= data->blockCount || data->blocks[index].data == nullptr ||
        data->blocks[index].size == 0)
        return false;
    return CSettingsGroup::LoadXmlFromMemory(root, data->blocks[index].data, data->blocks[index].size);
}

// The children of "GUI" by id, "gui_group" children standing for their own children.
// An explicit stack keeps hostile nesting off the call stack.
void IndexElements(const CSettingsGroup& gui, CGuiRecord& record)
{
    std::vector<const CSettingsGroup*> next{gui.GetFirstChild()};
    // Each stack entry is the next node to visit on one level, and null means the level is done.
    // With children a, a group holding b and c, then d, the order is a, b, c, d.
    while (!next.empty()) {
        const CSettingsGroup* node = next.back();
        if (node == nullptr) {
            next.pop_back();
            continue;
        }
        // Stepped on before descending, so that the walk resumes after the group once its children
        // are done.
        next.back() = node->GetNextSibling();
        if (node->GetName().Equals(kNarrow, kGroupNode)) {
            next.push_back(node->GetFirstChild());
            continue;
        }
        // An id that occurs twice keeps one entry, and the later node replaces the earlier one.
        CGuiElement& element = record.elements[MakeKey(node->GetAttribute(kIdAttribute))];
        element.node = node;
        element.prototype.reset();
        element.prototypeBuilt = false;
    }
}

// Drops the prototypes and the node pointers before the tree that they were loaded from and point
// into.
void ReleaseRecord(CGuiRecord& record)
{
    for (auto& [id, element] : record.elements)
        element.prototype.reset();
    record.elements.clear();
    record.templates = nullptr;
    record.root.reset();
}

} // namespace

CGuiFactory::CGuiFactory() : CResourceFactory(zj::core::kAssetKindGui)
{
    // A later factory does not take over, not even after the first is destroyed; only a
    // constructor sets g_current.
    if (g_current == nullptr) {
        g_current = this;
        zj::gui::SetApplyGuiFunction(&ApplyThroughCurrent);
    }
}

CGuiFactory::~CGuiFactory()
{
    // Runs while g_current still points here, so cancelled requesters that call GetGuiFactory
    // still get this factory.
    ReleaseAll();
    if (g_current == this) {
        g_current = nullptr;
        zj::gui::SetApplyGuiFunction(nullptr);
    }
}

CGuiRecord* CGuiFactory::LoadRecord(const zj::core::CKeyString& assetId)
{
    auto found = m_records.find(assetId);
    if (found == m_records.end()) {
        // The load's result is not looked at; whether the record is in the map afterwards decides.
        // The pointer returned stays valid while other assets are added, until this one is
        // released.
        if (CResourceManager* manager = GetResourceManager())
            manager->LoadAsset(assetId);
        found = m_records.find(assetId);
        if (found == m_records.end())
            return nullptr;
    }
    return &found->second;
}

const CSettingsGroup* CGuiFactory::FindGuiElement(const zj::core::CKeyString& assetId,
                                                  const zj::core::CKeyString& element, std::string_view idText,
                                                  bool recursive)
{
    const CSettingsGroup* node = nullptr;
    const CSettingsGroup* templates = nullptr;
    FindGuiElementAndTemplates(assetId, &node, &templates, element, idText, recursive);
    return node;
}

bool CGuiFactory::FindGuiElementAndTemplates(const zj::core::CKeyString& assetId, const CSettingsGroup** node,
                                             const CSettingsGroup** templates, const zj::core::CKeyString& element,
                                             std::string_view idText, bool recursive)
{
    // Cleared first, so that the caller reads null on every path that finds nothing.
    if (node != nullptr)
        *node = nullptr;
    if (templates != nullptr)
        *templates = nullptr;
    const CGuiRecord* record = LoadRecord(assetId);
    if (record == nullptr || record->root == nullptr)
        return false;
    if (templates != nullptr)
        *templates = record->templates;
    const CSettingsGroup* gui = record->root->FindChild(kGuiNode, false);
    // An asset without a "GUI" node still counts as found, with a null node and its templates.
    if (gui != nullptr && node != nullptr)
        *node = gui->FindChildByAttribute(element, kIdAttribute, idText, recursive);
    return true;
}

const CSettingsGroup* CGuiFactory::GetTemplates(const zj::core::CKeyString& assetId)
{
    const CGuiRecord* record = LoadRecord(assetId);
    return record != nullptr ? record->templates : nullptr;
}

const CGuiRecord* CGuiFactory::FindTemplateRecord(const zj::core::CKeyString& elementId) const
{
    // Loads nothing. The map is sorted by asset id, so the same id in two assets resolves to the
    // first in that order, whichever was loaded first.
    for (const auto& [id, record] : m_records) {
        if (record.elements.find(elementId) != record.elements.end())
            return &record;
    }
    return nullptr;
}

const CGuiRecord* CGuiFactory::FindRecord(const zj::core::CKeyString& assetId) const
{
    const auto found = m_records.find(assetId);
    return found != m_records.end() ? &found->second : nullptr;
}

bool CGuiFactory::ApplyGui(const zj::core::CKeyString& elementId, zj::gui::CBaseWidget* widget)
{
    if (widget == nullptr)
        return false;
    const CGuiRecord* record = FindTemplateRecord(elementId);
    if (record == nullptr)
        return false;
    // The find cannot miss, since FindTemplateRecord chose the record for holding this id.
    const CGuiElement& element = record->elements.find(elementId)->second;
    // Never used by name, but it has to live across Load and the Failed check, as it marks the
    // bounds of this one load.
    const zj::gui::CTemplateExpansion expansion;
    widget->Load(*element.node, record->templates ? *record->templates : CSettingsGroup::GetEmptyGroup());
    // On failure the widget is not restored; it keeps what Load had done to it.
    return !zj::gui::CTemplateExpansion::Failed();
}

bool CGuiFactory::ApplyWindowTemplate(const zj::core::CKeyString& elementId, zj::gui::CWindowPtr window)
{
    // ApplyGui turns a null window away, so the hook is reached only with a real one.
    if (!ApplyGui(elementId, window.get()))
        return false;
    window->ReservedHook();
    return true;
}

void CGuiFactory::QueueWidgetPreparation(const zj::core::CKeyString& assetId, zj::gui::CWindowPtr window,
                                         std::shared_ptr<IWidgetPreparation> preparation)
{
    // Without a window nothing is queued, and preparation hears neither Prepared nor Cancelled.
    if (window == nullptr)
        return;
    auto request = std::make_shared<CRequest>();
    CopyKey(request->assetId, assetId);
    request->window = std::move(window);
    request->preparation = std::move(preparation);
    m_queue.push_back(std::move(request));
}

std::vector<std::shared_ptr<CGuiFactory::CRequest>>::iterator CGuiFactory::FindRequest(const CRequest* request)
{
    // Requests are told apart by address, because several may carry the same asset id.
    return std::find_if(m_queue.begin(), m_queue.end(),
                        [request](const std::shared_ptr<CRequest>& queued) { return queued.get() == request; });
}

bool CGuiFactory::IsQueued(const CRequest* request)
{
    return FindRequest(request) != m_queue.end();
}

void CGuiFactory::RemoveRequest(const CRequest* request)
{
    const auto found = FindRequest(request);
    if (found != m_queue.end())
        m_queue.erase(found);
}

void CGuiFactory::CancelWidgetPreparation(const zj::core::CKeyString& assetId)
{
    // Taken out first: a cancelled call may queue or cancel again.
    std::vector<std::shared_ptr<CRequest>> cancelled;
    const bool all = assetId.GetLength() == 0;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (all || (*it)->assetId.Equals(kNarrow, assetId)) {
            cancelled.push_back(std::move(*it));
            // The entry was moved from just above, and erase supplies the next iterator, so the
            // loop steps forward only in the other branch.
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::shared_ptr<CRequest>& request : cancelled) {
        if (request->preparation != nullptr)
            request->preparation->Cancelled(request->window);
    }
}

// A request passes three stages: waiting for the window's packages, applying the template, then
// stepping the prefetcher. If the packages are in at frame 5, the template is applied in frame 5
// and the first Step runs in frame 6.
bool CGuiFactory::Advance(CRequest& request)
{
    if (request.prefetcher != nullptr)
        return request.prefetcher->Step();
    const zj::res::CPackagesHolder& holder = *request.window;
    if (!holder.GetWaitingIds().empty() || !holder.IsAllLoaded())
        return false;
    ApplyWindowTemplate(request.assetId, request.window);
    request.prefetcher = std::make_shared<zj::gui::CWidgetPrefetcher>();
    // The prefetcher gets a bare pointer; the request's own reference holds the window while the
    // prefetcher works.
    request.prefetcher->Start(request.window.get());
    return false;
}

void CGuiFactory::ProcessPendingReleases()
{
    // A snapshot: the widgets' own calls may queue or cancel requests meanwhile.
    const std::vector<std::shared_ptr<CRequest>> requests = m_queue;
    for (const std::shared_ptr<CRequest>& request : requests) {
        // Asked before Advance because an earlier request's callback may have cancelled this one,
        // and again after it because its own widgets may have done so.
        if (!IsQueued(request.get()) || !Advance(*request) || !IsQueued(request.get()))
            continue;
        // Removed before the callback, so that a requester cancelling from within Prepared is not
        // told Cancelled as well.
        RemoveRequest(request.get());
        if (request->preparation != nullptr)
            request->preparation->Prepared(request->window);
    }
}

Result CGuiFactory::GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id)
{
    if (id.GetLength() == 0)
        return zj::core::kErrorNotAvailable;
    if (!IsLoaded(id)) {
        CResourceManager* manager = GetResourceManager();
        // IsLoaded is asked again because a successful LoadAsset does not by itself prove that
        // this factory received a record.
        if (manager == nullptr || manager->LoadAsset(id) != zj::core::kResultOk || !IsLoaded(id))
            return zj::core::kErrorGeneral;
    }
    // The ids first: loading a window may load or release other assets.
    std::vector<CAssetKey> elements;
    for (const auto& [elementId, element] : m_records.find(id)->second.elements)
        elements.push_back(elementId);
    // Each element is loaded into a temporary window, released at the end of its turn. On an
    // error, ids that earlier windows added stay in the list.
    for (const CAssetKey& elementId : elements) {
        zj::misc::CRefPtr<zj::gui::CWindow> window(new zj::gui::CWindow);
        ApplyWindowTemplate(elementId, window);
        if (window->GetDependencies(list, EmptyKey()) != zj::core::kResultOk)
            return zj::core::kErrorGeneral;
    }
    return zj::core::kResultOk;
}

// Takes over both arguments: the data is disposed of and a non-null desc released on success and
// failure alike, so the caller must not use desc afterwards.
Result CGuiFactory::OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data)
{
    if (desc == nullptr) {
        DisposeAssetData(std::move(data));
        return zj::core::kErrorNull;
    }
    Result result = zj::core::kResultOk;
    auto root = std::make_unique<CSettingsGroup>();
    const CSettingsGroup* templates = nullptr;
    // All checks come before the map is touched, so a duplicate id leaves the loaded record as it
    // was.
    if (IsLoaded(desc->GetId())) {
        result = zj::core::kErrorIdNotUnique;
    } else if (!desc->GetType().Equals(kNarrow, zj::core::kAssetKindGui)) {
        zj::core::GetLog().Write("res", 3, "CCGuiFactory::OnNewResource called with invalid asset: %s",
                                 desc->GetId().GetText());
        // Both blocks go into the same root, which is why the "GUI" and "GUITemplates" nodes are
        // looked up side by side; a missing or empty block fails the asset.
        result = zj::core::kErrorAssetNotFound;
    } else if (!ReadBlock(*root, data.get(), 0) || !ReadBlock(*root, data.get(), 1)) {
        result = zj::core::kErrorInvalidData;
    } else if ((templates = root->FindChild(kTemplatesNode, false)) == nullptr) {
        result = zj::core::kErrorAssetNotFound;
    }
    if (result == zj::core::kResultOk) {
        CAssetKey id;
        // Copied, because the map key must outlive desc.
        CopyKey(id, desc->GetId());
        CGuiRecord& record = m_records[id];
        record.root = std::move(root);
        record.templates = templates;
        if (const CSettingsGroup* gui = record.root->FindChild(kGuiNode, false))
            IndexElements(*gui, record);
        // The record is already in the map here, since BuildPrototypes finds its sources through
        // FindTemplateRecord; a failure therefore has to take it out again.
        if (!BuildPrototypes(record)) {
            ReleaseRecord(record);
            m_records.erase(id);
            result = zj::core::kErrorInvalidData;
        }
    }
    DisposeAssetData(std::move(data));
    ReleaseAssetDesc(desc);
    return result;
}

bool CGuiFactory::BuildPrototypes(CGuiRecord& record)
{
    // One load for the whole asset: its templates are bounded together.
    const zj::gui::CTemplateExpansion expansion;
    for (auto& [name, element] : record.elements) {
        // Only ids that are also registered widget type names get a prototype; other elements are
        // left for ApplyGui.
        if (!zj::gui::IsWidgetTypeRegistered(name))
            continue;
        zj::misc::CRefPtr<zj::gui::CBaseWidget> prototype(zj::gui::CreateWidget(name));
        // The source may be another asset that defines the same name and sorts earlier by asset
        // id.
        const CGuiRecord* source = FindTemplateRecord(name);
        if (prototype == nullptr || source == nullptr)
            continue;
        const CGuiElement& sourceElement = source->elements.find(name)->second;
        // The templates are used without a null test because OnNewResource refuses an asset that
        // has none.
        prototype->Load(*sourceElement.node, *source->templates);
        if (zj::gui::CTemplateExpansion::Failed())
            return false;
        element.prototype = std::move(prototype);
        element.prototypeBuilt = true;
    }
    return true;
}

bool CGuiFactory::IsLoaded(const zj::core::CKeyString& id) const
{
    return m_records.find(id) != m_records.end();
}

CXmlAssetDesc* CGuiFactory::CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                              const zj::core::CKeyString& type)
{
    if (!type.Equals(kNarrow, zj::core::kAssetKindGui))
        return nullptr;
    return new CGuiAssetDesc(zj::core::kAssetKindGui, id, &profile);
}

Result CGuiFactory::ReleaseResource(const zj::core::CKeyString& id)
{
    // Pointers obtained earlier from FindGuiElement, GetTemplates or FindRecord for this asset end
    // with it.
    const auto found = m_records.find(id);
    if (found == m_records.end())
        return zj::core::kErrorAssetNotFound;
    // Out of the map first, so that a prototype's destructor finds it gone.
    CGuiRecord record = std::move(found->second);
    m_records.erase(found);
    ReleaseRecord(record);
    return zj::core::kResultOk;
}

Result CGuiFactory::ReleaseAll()
{
    // Requesters are told first, while the records are still loaded.
    CancelWidgetPreparation(EmptyKey());
    CRecordMap records;
    // Swapped out, so that code run by a prototype's destructor sees an empty map instead of one
    // being torn down.
    records.swap(m_records);
    for (auto& [id, record] : records)
        ReleaseRecord(record);
    return zj::core::kResultOk;
}

Result CGuiFactory::PrepareDataForPackaginge(CXmlAssetDesc*, CAssetData*, bool)
{
    return zj::core::kResultOk;
}

CGuiFactory* CreateGuiFactory()
{
    // Made on the first call; later calls return the same factory until DestroyGuiFactory.
    if (!g_factory)
        g_factory = std::make_unique<CGuiFactory>();
    return g_factory.get();
}

void DestroyGuiFactory()
{
    g_factory.reset();
}

CGuiFactory* GetGuiFactory()
{
    // Creates nothing, so the answer is null before the first factory exists and after the current
    // one is destroyed.
    return g_current;
}

} // namespace zj::res
