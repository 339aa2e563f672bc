#pragma once

// The factory of "Gui" assets: each loaded asset is a settings tree read from its layout
// file and its templates file, with its GUI elements indexed by id. Widgets and windows
// load themselves from these elements (LoadFromAsset answers through ApplyGui), the
// registered widget classes that an asset names get prototypes, and a per-frame queue
// loads requested windows once their packages are in and prepares them one widget per
// frame. Main thread only.
#include "engine/core/SettingsGroup.h"
#include "engine/gui/BaseWindow.h"
#include "engine/res/ResourceFactory.h"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace zj::gui {
class CWidgetPrefetcher;
}

namespace zj::res {

struct CGuiKeyOrder {
    using is_transparent = void;
    bool operator()(const zj::core::CKeyString& a, const zj::core::CKeyString& b) const
    {
        return a.Compare(kNarrow, b) < 0;
    }
};

// One GUI element of a loaded asset.
struct CGuiElement {
    const zj::core::CSettingsGroup* node = nullptr; // in the record's tree
    zj::misc::CRefPtr<zj::gui::CBaseWidget> prototype;
    bool prototypeBuilt = false;
};

// One loaded GUI asset.
struct CGuiRecord {
    std::unique_ptr<zj::core::CSettingsGroup> root;
    const zj::core::CSettingsGroup* templates = nullptr; // in root
    std::map<CAssetKey, CGuiElement, CGuiKeyOrder> elements;
};

// The requester's side of a window preparation; held by a shared pointer.
class IWidgetPreparation {
public:
    virtual ~IWidgetPreparation() = default;
    // The window is loaded and every visible widget of it reported its resources ready.
    virtual void Prepared(const zj::gui::CWindowPtr& window) = 0;
    // The request was dropped before that.
    virtual void Cancelled(const zj::gui::CWindowPtr& window) = 0;
};

class CGuiFactory : public CResourceFactory {
public:
    // The first factory becomes the one LoadFromAsset answers through.
    CGuiFactory();
    // Releases everything (cancelling the queue first) and stops answering LoadFromAsset.
    ~CGuiFactory() override;

    // The first child named element of the asset's "GUI" node whose "id" is idText,
    // searched depth-first when recursive; the asset is loaded on demand. Null when the
    // asset cannot be had or holds no such element.
    const zj::core::CSettingsGroup* FindGuiElement(const zj::core::CKeyString& assetId, const zj::core::CKeyString& element,
                                                   std::string_view idText, bool recursive);
    // The same, also giving the asset's templates; false only when the asset cannot be had.
    bool FindGuiElementAndTemplates(const zj::core::CKeyString& assetId, const zj::core::CSettingsGroup** node,
                                    const zj::core::CSettingsGroup** templates, const zj::core::CKeyString& element,
                                    std::string_view idText, bool recursive);
    // The asset's "GUITemplates" node, loading on demand; null when it cannot be had.
    const zj::core::CSettingsGroup* GetTemplates(const zj::core::CKeyString& assetId);
    // The loaded record that defines the element id: the only one when one asset is
    // loaded, else the first in asset-id order.
    const CGuiRecord* FindTemplateRecord(const zj::core::CKeyString& elementId) const;
    // The loaded record of an asset, or null.
    const CGuiRecord* FindRecord(const zj::core::CKeyString& assetId) const;

    // Loads the widget from the element with that id and its asset's templates; false
    // for a null widget, an id no loaded asset defines, or templates past their bounds.
    bool ApplyGui(const zj::core::CKeyString& elementId, zj::gui::CBaseWidget* widget);
    // ApplyGui, then (when it loaded) the window's post-load hook. The window's reference
    // is the caller's, given up by the call.
    bool ApplyWindowTemplate(const zj::core::CKeyString& elementId, zj::gui::CWindowPtr window);

    // Queues the preparation of a window: once its packages are loaded, the element named
    // assetId is applied to it as a window template and its widgets are prepared, one per
    // frame; then preparation (when not null) is told.
    void QueueWidgetPreparation(const zj::core::CKeyString& assetId, zj::gui::CWindowPtr window,
                                std::shared_ptr<IWidgetPreparation> preparation);
    // Tells the matching requests (every one for an empty id) that they are cancelled and
    // drops them.
    void CancelWidgetPreparation(const zj::core::CKeyString& assetId);
    size_t GetQueuedCount() const { return m_queue.size(); }

    // kErrorNotAvailable for an empty id; the asset is loaded first when it is not; then
    // every element's dependencies as an engine window loaded from it. kErrorGeneral when
    // the load or a window fails.
    zj::core::Result GetDependencies(CAssetIdList* list, const zj::core::CKeyString& id) override;
    // kErrorIdNotUnique, kErrorAssetNotFound (another type, or no "GUITemplates"),
    // kErrorInvalidData (a file missing or not well-formed).
    zj::core::Result OnNewResource(CXmlAssetDesc* desc, std::unique_ptr<CAssetData> data) override;
    bool IsLoaded(const zj::core::CKeyString& id) const override;
    CXmlAssetDesc* CreateDescription(const zj::core::CKeyString& id, const zj::core::CKeyString& profile,
                                     const zj::core::CKeyString& type) override;
    zj::core::Result ReleaseResource(const zj::core::CKeyString& id) override;
    zj::core::Result ReleaseAll() override;
    // GUI assets are packed as they are: 0.
    zj::core::Result PrepareDataForPackaginge(CXmlAssetDesc* desc, CAssetData* data, bool utf32) override;
    // One step of every queued preparation.
    void ProcessPendingReleases() override;

private:
    struct CRequest {
        CAssetKey assetId;
        zj::gui::CWindowPtr window;
        std::shared_ptr<IWidgetPreparation> preparation;
        std::shared_ptr<zj::gui::CWidgetPrefetcher> prefetcher;
    };
    using CRecordMap = std::map<CAssetKey, CGuiRecord, CGuiKeyOrder>;

    // The record of the asset, loading it when it is not loaded.
    CGuiRecord* LoadRecord(const zj::core::CKeyString& assetId);
    // The prototypes of the registered widget classes that record names; false when
    // their templates pass the bounds of one load.
    bool BuildPrototypes(CGuiRecord& record);
    // Advances one request; true when it is finished.
    bool Advance(CRequest& request);
    std::vector<std::shared_ptr<CRequest>>::iterator FindRequest(const CRequest* request);
    // Whether the request is still queued: a call made while it was advanced may have
    // cancelled it.
    bool IsQueued(const CRequest* request);
    void RemoveRequest(const CRequest* request);

    CRecordMap m_records;
    // Shared, so that a walk keeps the request it works on when a call it makes changes
    // the queue.
    std::vector<std::shared_ptr<CRequest>> m_queue;
};

// The singleton of the application: made by its constructor, destroyed at shutdown.
// GetGuiFactory also answers a factory that a tool or test made itself.
CGuiFactory* CreateGuiFactory();
void DestroyGuiFactory();
CGuiFactory* GetGuiFactory();

} // namespace zj::res
