#include "engine/res/KeyStringValue.h"
#include "game/ui/WidgetsPool.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace game::ui {
namespace {

// A widget that knows the order it was made in and counts its destructions.
class CProbe : public zj::gui::CWidget {
public:
    CProbe(int id, int* destroyed) : zj::gui::CWidget(zj::res::EmptyKey(), 0, 0), id(id), m_destroyed(destroyed) {}
    ~CProbe() override { ++*m_destroyed; }
    const int id;

private:
    int* m_destroyed;
};

// Acquire a key, expecting the probe made n-th (from 0) or null (-1); or release what the
// step-th acquire gave (kExternal: a widget made outside the pool; kNull: nothing).
struct CStep {
    enum Kind { kAcquire, kRelease } kind;
    int value;
    int expected = -1;
};
constexpr int kExternal = -2;
constexpr int kNull = -3;

CStep Acquire(int key, int expected) { return {CStep::kAcquire, key, expected}; }
CStep Release(int acquireIndex) { return {CStep::kRelease, acquireIndex}; }

enum class PoolKind { kSingle, kMulti, kMultiWithoutTypes };
// The creator: makes a probe, makes nothing, is empty, or makes nothing only on its first call.
enum class Creator { kMakes, kEmpty, kFirstNull };

struct CPoolCase {
    const char* name;
    PoolKind pool;
    Creator creator;
    std::vector<CStep> steps;
    // The keys the creator was given, in order.
    std::vector<int> createdKeys;
};

void PrintTo(const CPoolCase& c, std::ostream* out) { *out << c.name; }

int EvenOdd(int key) { return key % 2 == 0 ? 0 : 1; }

class PoolTest : public testing::TestWithParam<CPoolCase> {
protected:
    std::unique_ptr<CWidgetsPool> MakePool(const CPoolCase& c)
    {
        auto make = [this, creator = c.creator](int key) -> zj::gui::CWidgetPtr {
            keys.push_back(key);
            if (creator == Creator::kFirstNull && keys.size() == 1)
                return nullptr;
            return zj::gui::CWidgetPtr(new CProbe(made++, &destroyed));
        };
        const bool empty = c.creator == Creator::kEmpty;
        if (c.pool == PoolKind::kSingle) {
            CSingleTypeWidgetsPool::CCreator single;
            if (!empty)
                single = [make] { return make(-1); };
            return std::make_unique<CSingleTypeWidgetsPool>(single);
        }
        CMultiTypeWidgetsPool::CCreator multi;
        if (!empty)
            multi = make;
        CWidgetsPool::CTypeFunction types;
        if (c.pool == PoolKind::kMulti)
            types = EvenOdd;
        return std::make_unique<CMultiTypeWidgetsPool>(multi, types);
    }

    int made = 0;
    int destroyed = 0;
    std::vector<int> keys;
};

TEST_P(PoolTest, HandsOutAndTakesBack)
{
    const CPoolCase& c = GetParam();
    std::unique_ptr<CWidgetsPool> pool = MakePool(c);
    const zj::gui::CWidgetPtr external(new CProbe(100, &destroyed));
    std::vector<zj::gui::CWidgetPtr> acquired;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const CStep& step = c.steps[i];
        if (step.kind == CStep::kRelease) {
            pool->Release(step.value == kExternal ? external
                    : step.value == kNull         ? zj::gui::CWidgetPtr()
                                                  : acquired.at(static_cast<size_t>(step.value)));
            continue;
        }
        acquired.push_back(pool->Acquire(step.value));
        const auto* probe = static_cast<const CProbe*>(acquired.back().get());
        EXPECT_EQ(probe ? probe->id : -1, step.expected) << "step " << i;
    }
    EXPECT_EQ(keys, c.createdKeys);
    // The pool holds one reference to each widget it has, never one to a stranger.
    EXPECT_EQ(external->GetRefCount(), 1u);
    EXPECT_EQ(destroyed, 0);
}

const int kAny = -1;

INSTANTIATE_TEST_SUITE_P(Pools, PoolTest,
    testing::Values(
        CPoolCase{"SingleReusesLastGivenBack", PoolKind::kSingle, Creator::kMakes,
            {Acquire(0, 0), Acquire(1, 1), Acquire(2, 2), Release(1), Release(2), Acquire(3, 2)},
            {kAny, kAny, kAny}},
        CPoolCase{"SingleThenSecondGivenBack", PoolKind::kSingle, Creator::kMakes,
            {Acquire(0, 0), Acquire(1, 1), Acquire(2, 2), Release(1), Release(2), Acquire(3, 2), Acquire(4, 1),
                Acquire(5, 3)},
            {kAny, kAny, kAny, kAny}},
        // The creator gets the key (7, 4), not its type (1, 0).
        CPoolCase{"MultiSortsByType", PoolKind::kMulti, Creator::kMakes,
            {Acquire(7, 0), Release(0), Acquire(4, 1), Acquire(9, 0)}, {7, 4}},
        CPoolCase{"DoubleReleaseListsOnce", PoolKind::kSingle, Creator::kMakes,
            {Acquire(0, 0), Release(0), Release(0), Acquire(1, 0), Acquire(2, 1)}, {kAny, kAny}},
        CPoolCase{"StrangerIgnored", PoolKind::kSingle, Creator::kMakes,
            {Acquire(0, 0), Release(kExternal), Acquire(1, 1)}, {kAny, kAny}},
        CPoolCase{"NoTypeFunction", PoolKind::kMultiWithoutTypes, Creator::kMakes,
            {Acquire(0, kAny), Acquire(1, kAny), Release(0)}, {}},
        CPoolCase{"SingleEmptyCreator", PoolKind::kSingle, Creator::kEmpty, {Acquire(0, kAny), Acquire(1, kAny)},
            {}},
        CPoolCase{"MultiEmptyCreator", PoolKind::kMulti, Creator::kEmpty, {Acquire(0, kAny), Acquire(1, kAny)},
            {}},
        // A null is never recorded, so giving "it" back leaves nothing on the free list and
        // the next acquire makes a widget.
        CPoolCase{"NullNeverInUse", PoolKind::kSingle, Creator::kFirstNull,
            {Acquire(0, kAny), Release(0), Release(kNull), Acquire(1, 0), Release(1), Acquire(2, 0)},
            {kAny, kAny}}),
    [](const testing::TestParamInfo<CPoolCase>& info) { return std::string(info.param.name); });

TEST(PoolLifetime, DestroyedPoolReleasesEveryWidget)
{
    int destroyed = 0;
    int made = 0;
    auto pool = std::make_unique<CMultiTypeWidgetsPool>(
        [&](int) { return zj::gui::CWidgetPtr(new CProbe(made++, &destroyed)); }, EvenOdd);
    pool->Release(pool->Acquire(1));
    pool->Acquire(2);
    pool->Acquire(3);
    zj::gui::CWidgetPtr kept = pool->Acquire(4);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(destroyed, 0);
    pool.reset();
    // The two the pool alone held go with it; the one still held elsewhere stays.
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(kept->GetRefCount(), 1u);
    kept.reset();
    EXPECT_EQ(destroyed, 3);
}

} // namespace
} // namespace game::ui
