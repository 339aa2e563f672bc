/*
 * Checks that a CSceneDataModel delivers events to a handler subscribed through its
 * EventDispatcher base, and that deleting it through a pointer to CSceneDataModel runs the
 * destructor of a derived class.
 */
#include "game/level/SceneDataModel.h"

#include <gtest/gtest.h>

#include <memory>

namespace game {
namespace {

using Handle = std::shared_ptr<EventHandler>;

TEST(SceneDataModelTest, IsADispatcherDestroyedThroughItsBase)
{
    struct CModel : CSceneDataModel {
        explicit CModel(bool* destroyed) : destroyed(destroyed) {}
        ~CModel() override { *destroyed = true; }
        bool* destroyed;
    };
    bool destroyed = false;
    std::unique_ptr<CSceneDataModel> model = std::make_unique<CModel>(&destroyed);
    int calls = 0;
    EventDispatcher& dispatcher = *model;
    const Handle handle = dispatcher.Subscribe(4, [&calls](const EventObject&) { ++calls; }, true);
    model->SendEvent(4);
    EXPECT_EQ(calls, 1);
    EXPECT_NE(dynamic_cast<CModel*>(model.get()), nullptr);
    // Only a virtual destructor lets this reach ~CModel.
    model.reset();
    EXPECT_TRUE(destroyed);
}

} // namespace
} // namespace game
