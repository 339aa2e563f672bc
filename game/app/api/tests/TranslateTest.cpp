/*
 * Checks that calls through the translate interface reach the implementation and that the object
 * can be deleted through the plug-in base. The stub starts out loading, stops at its first Update
 * and knows one text, so the test looks at the state on both sides of Update and asks for one
 * known and one unknown id.
 */
#include "game/app/api/Translate.h"

#include "game/app/api/tests/DestroyedFlag.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class CTranslate final : public game::api::ITranslate {
public:
    explicit CTranslate(bool* destroyed) : m_flag(destroyed) {}
    void Update() override { m_loading = false; }
    bool IsLoading() const override { return m_loading; }
    bool HasText(int32_t id) const override { return m_texts.count(id) != 0; }
    const std::u16string& GetText(int32_t id) const override
    {
        // The result is a reference, so the fallback for an unknown id must outlive the call; a
        // local string would leave it dangling.
        static const std::u16string kEmpty;
        auto found = m_texts.find(id);
        return found == m_texts.end() ? kEmpty : found->second;
    }
    bool RequestTranslations() override { return m_loading; }

private:
    bool m_loading = true;
    std::map<int32_t, std::u16string> m_texts{{7, u"Sieben"}};
    game::test::CDestroyedFlag m_flag;
};

TEST(TranslateInterface, DispatchesToTheImplementationAndDeletesThroughThePluginBase)
{
    bool destroyed = false;
    game::api::ITranslate* translate = new CTranslate(&destroyed);
    EXPECT_TRUE(translate->IsLoading());
    EXPECT_TRUE(translate->RequestTranslations());
    translate->Update();
    EXPECT_FALSE(translate->IsLoading());
    EXPECT_TRUE(translate->HasText(7));
    EXPECT_EQ(translate->GetText(7), u"Sieben");
    EXPECT_FALSE(translate->HasText(-1));
    EXPECT_TRUE(translate->GetText(-1).empty());

    // The conversion compiles only while ITranslate derives from IPlugin.
    game::api::IPlugin* plugin = translate;
    delete plugin;
    EXPECT_TRUE(destroyed);
}

} // namespace
