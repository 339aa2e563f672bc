/*
 * Checks the reference count kept inside an object and the CRefPtr holders that change it, using a
 * class whose destructor counts deletions.
 */
#include "engine/core/RefCountedObj.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CCounted : public zj::misc::CRefCountedObj {
public:
    explicit CCounted(int* deleted) : m_deleted(deleted) {}
    // The counter belongs to the test and must outlive the object, so tests declare it before
    // their holders.
    ~CCounted() override { ++*m_deleted; }

private:
    int* m_deleted;
};

TEST(RefCountedObj, ThousandsOfHoldersNeitherWrapTheCountNorDeleteEarly)
{
    int deleted = 0;
    std::vector<zj::misc::CRefPtr<CCounted>> holders;
    holders.emplace_back(new CCounted(&deleted));
    // Starts at 1 because the first holder already exists.
    for (int i = 1; i < 1000; ++i)
        holders.push_back(holders.front());
    EXPECT_EQ(holders.front()->GetRefCount(), 1000u);
    holders.resize(1);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(holders.front()->GetRefCount(), 1u);
    holders.clear();
    EXPECT_EQ(deleted, 1);
}

TEST(RefCountedObj, AssigningTheHeldObjectToItsHolderKeepsIt)
{
    int deleted = 0;
    zj::misc::CRefPtr<CCounted> holder(new CCounted(&deleted));
    CCounted* same = holder.get();
    // Releasing the old object before taking the new one would delete it here, since both are the
    // same.
    holder = same;
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(holder->GetRefCount(), 1u);
    holder = nullptr;
    EXPECT_EQ(deleted, 1);
}

TEST(RefCountedObj, ACopyStartsWithoutHolders)
{
    int deleted = 0;
    zj::misc::CRefPtr<CCounted> first(new CCounted(&deleted));
    zj::misc::CRefPtr<CCounted> copy(new CCounted(*first));
    // A copied count would show 2 here.
    EXPECT_EQ(copy->GetRefCount(), 1u);
    EXPECT_EQ(first->GetRefCount(), 1u);
}

} // namespace
