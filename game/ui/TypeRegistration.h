#pragma once

// The game's classes by type name: the widget types that layouts name and the scene
// object classes that scene files name in "ctype". Each operation walks its table in
// order and assigns through the registry's index operator, so a second run changes
// nothing and a name the engine already has (only "scroll_widget") gets the game's
// creator. Every name has its row from the start; a row registers once the subsystem
// that builds its class has filled in the creator.
#include "engine/res/KeyStringValue.h"

#include <cstddef>
#include <memory>

namespace zj::gui {
class CWidget;
}
namespace qe {
class CScene;
class CSceneObject;
}

namespace game {

// The part of the game that builds a row's class.
enum class ESubsystem { UiKit, FarmLevel, WorldMap, Social };

// A new widget with its reference count at 0: the caller takes the first reference.
using WidgetCreatorFunction = zj::gui::CWidget* (*)();
// A new object owned by the scene it is made for.
using SceneCreatorFunction = std::unique_ptr<qe::CSceneObject> (*)(qe::CScene& scene);

struct SWidgetTypeRow {
    const char* name;
    ESubsystem subsystem;
    // Null until the class exists; such a row is not registered.
    WidgetCreatorFunction creator;
};

struct SSceneClassRow {
    const char* name;
    ESubsystem subsystem;
    SceneCreatorFunction creator;
};

// A view of consecutive rows of one table.
template <class Row>
class CRowRange {
public:
    CRowRange(const Row* first, size_t count) : m_first(first), m_count(count) {}
    const Row* begin() const { return m_first; }
    const Row* end() const { return m_first + m_count; }
    size_t size() const { return m_count; }
    const Row& operator[](size_t index) const { return m_first[index]; }

private:
    const Row* m_first;
    size_t m_count;
};

// The widget types: the first part registered by RegisterGameWidgets, the rest by
// RegisterUpgradeWidgets.
CRowRange<SWidgetTypeRow> WidgetTypeRows();
CRowRange<SWidgetTypeRow> GameWidgetRows();
CRowRange<SWidgetTypeRow> UpgradeWidgetRows();
// The farm level's object classes and the world map's.
CRowRange<SSceneClassRow> GameObjectRows();
CRowRange<SSceneClassRow> MapClassRows();

void RegisterGameWidgets();
void RegisterUpgradeWidgets();
void RegisterGameObjects();
void RegisterMapClasses();

// Creators by constructor form, for the rows' creator field.
// Classes made from a name, a layer and an event mask: empty name, 0, 0.
template <class T>
zj::gui::CWidget* CreateNamedWidget()
{
    const zj::res::CAssetKey empty;
    return new T(empty, 0, 0);
}

// Classes made from an image id, a name, a layer and an event mask: empty, empty, 0, 0.
template <class T>
zj::gui::CWidget* CreateImageWidget()
{
    const zj::res::CAssetKey empty;
    return new T(empty, empty, 0, 0);
}

// Classes made without arguments.
template <class T>
zj::gui::CWidget* CreatePlainWidget()
{
    return new T();
}

template <class T>
std::unique_ptr<qe::CSceneObject> CreateSceneObject(qe::CScene& scene)
{
    return std::make_unique<T>(scene);
}

} // namespace game
