#include "engine/gui/WidgetRegistry.h"

#include <map>
#include <memory>

namespace zj::gui {

namespace {

struct CRegistryMarker {
    std::map<std::string, CWidgetCreator> creators;
};

std::unique_ptr<CRegistryMarker>& Marker()
{
    static std::unique_ptr<CRegistryMarker> marker;
    return marker;
}

CRegistryMarker& Registry()
{
    if (!Marker())
        Marker() = std::make_unique<CRegistryMarker>();
    return *Marker();
}

} // namespace

void RegisterWidgetType(const std::string& className, CWidgetCreator creator)
{
    Registry().creators[className] = std::move(creator);
}

bool IsWidgetTypeRegistered(const std::string& className)
{
    return Marker() && Marker()->creators.count(className) != 0;
}

CWindowPtr CreateWidget(const std::string& className)
{
    if (!IsWidgetTypeRegistered(className))
        return nullptr;
    return Marker()->creators[className]();
}

void RegisterWidgetTypes()
{
    Registry();
}

void ReleaseWidgetRegistryMarker()
{
    Marker().reset();
}

} // namespace zj::gui
