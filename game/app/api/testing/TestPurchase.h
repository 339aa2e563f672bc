/*
 * Answers each purchase call with a constant, so that code needing a store can run without one;
 * the platform name is its only state, and no call affects a later one.
 */
#pragma once

// A purchase plug-in for tests that names the store the test gives and sells nothing.
#include "game/app/Value.h"
#include "game/app/api/Purchase.h"

#include <cstdint>
#include <string>
#include <utility>

namespace game::test {

class CTestPurchase : public api::IPurchase {
public:
    explicit CTestPurchase(std::string platform) : m_platform(std::move(platform)) {}
    void Update() override {}
    std::string GetPlatform() const override { return m_platform; }
    bool IsAvailable() const override { return true; }
    void RequestPurchaseInfo(int32_t) override {}
    Value GetPurchaseInfo(int32_t) const override { return Value(); }
    Value GetTransactionInfo(int32_t) const override { return Value(); }
    // An empty array, not null, so a caller can walk the ids and find none.
    Value GetTransactionIds() const override { return Value(Value::ValueTypeArray); }
    int32_t Buy(int32_t) override { return 0; }
    void ConsumeTransaction(int32_t) override {}
    // Holds at all times, since Buy starts nothing.
    bool IsIdle() const override { return true; }

private:
    std::string m_platform;
};

} // namespace game::test
