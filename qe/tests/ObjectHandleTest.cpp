// Object handles: a weak reference that reads null once its object is destroyed; copies
// of an object have lifetimes of their own.
#include "qe/AreaObject.h"
#include "qe/SceneObject.h"
#include "qe/tests/SceneObjectTestSupport.h"

#include <gtest/gtest.h>

namespace qe::test {
namespace {

class ObjectHandleTest : public CSceneObjectTest {};

TEST_F(ObjectHandleTest, ReadsNullOnceTheObjectIsGone)
{
    MakeLevel("");
    EXPECT_EQ(CObjectHandle().Get(), nullptr);
    auto area = std::make_unique<CAreaObject>(Scene());
    const CObjectHandle handle(area.get());
    const CObjectHandle copy = handle;
    EXPECT_EQ(handle.Get(), area.get());
    EXPECT_EQ(handle.GetAs<CAreaObject>(), area.get());
    EXPECT_TRUE(static_cast<bool>(copy));
    std::unique_ptr<CSceneObject> clone = area->Clone();
    const CObjectHandle cloneHandle(clone.get());
    area.reset();
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_FALSE(static_cast<bool>(copy));
    EXPECT_EQ(cloneHandle.Get(), clone.get()) << "the clone lives on with a token of its own";
    CObjectHandle reset(clone.get());
    reset.Reset();
    EXPECT_EQ(reset.Get(), nullptr);
    EXPECT_EQ(CObjectHandle(nullptr).Get(), nullptr);
}

} // namespace
} // namespace qe::test
