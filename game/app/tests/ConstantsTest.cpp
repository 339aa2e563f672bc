/*
 * Checks the program's constant keys and texts, and the ByteBuffer class. The constants are
 * compared with tables of expected texts, and one key is also read during static initialisation to
 * show that it is usable that early. The ByteBuffer tests cover a block of bytes that is copied in
 * once and then shared between copies, down to the last owner.
 */
#include "game/app/Constants.h"

#include "game/app/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace game {
namespace {

// Runs during this file's static initialisation, which may come before Constants.cpp's.
const std::string g_keyReadEarly = g_cheat_button_key.GetText();
// The order of static initialisation between source files is unspecified, so a key that needed a
// constructor at startup could still be blank here. The values are compared at the end of the
// first test.
const uint16_t g_hashReadEarly = g_cheat_button_key.GetHash();

TEST(ConstantsTest, KeyStringsHoldTheirTexts)
{
    // The table refers to the keys instead of copying them, so the checks run on the global
    // objects themselves.
    const struct {
        const GameKey& key;
        const char* text;
    } cases[] = {
        {g_thousand_separator_key, "thousand_separator"},
        {g_cheat_button_key, "cheat_button"},
        {g_cheats_window_key, "cheats_window"},
        {g_fail_effect_key, "fail_ef"},
        {g_tournament_fail_effect_key, "tournament_fail_ef"},
        {g_blocker_state_keys[0], "close"},
        {g_blocker_state_keys[1], "available"},
        {g_blocker_state_keys[2], "open"},
        {g_blocker_state_keys[3], ""},
        {g_fanfares_sound_key, "fanfares_sound"},
        {g_bear_active_sound_key, "bear_active_sound"},
        {g_button_1_star_key, "button_1_star"},
        {g_button_2_star_key, "button_2_star"},
        {g_limited_bear_symbol_key, "symbol"},
        {g_limited_ferret_symbol_key, "symbol"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.text, c.key.GetText());
        EXPECT_EQ(std::strlen(c.text), c.key.GetLength());
        EXPECT_EQ(88, c.key.GetCapacity());
        // A key built at run time compares equal, hash included.
        GameKey runtime;
        // Fills the key from plain text through Assign(), the path used for names not known when
        // compiling. Both paths must compute the same hash, or lookups that mix the two kinds of
        // key would fail.
        runtime.Assign(zj::core::CKeyString::kNarrow, c.text);
        EXPECT_TRUE(runtime.Equals(zj::core::CKeyString::kNarrow, c.key)) << c.text;
    }
    EXPECT_EQ("cheat_button", g_keyReadEarly);
    EXPECT_EQ(g_cheat_button_key.GetHash(), g_hashReadEarly);
}

TEST(ConstantsTest, TextsHoldTheirValues)
{
    const struct {
        const std::string& value;
        const char* text;
    } cases[] = {
        {g_store_name_xj, "xj"},
        {g_store_name_pqm, "pqm"},
        {g_store_names_other[0], "appstore"},
        {g_store_names_other[1], "googleplay"},
        {g_store_names_other[2], "nstore"},
        {g_store_names_other[3], "tstore"},
        {g_store_names_other[4], ""},
        {g_billing_gui_bonus_key, "gui_bonus_key"},
        {g_billing_gui_differed_key, "gui_differed_key"},
        {g_billing_gui_key, "gui_key"},
        {g_rules_do_not_show_key, "do_not_show_rules20"},
        {g_message_type_names[0], "none"},
        {g_message_type_names[1], "invite"},
        {g_message_type_names[2], "ask_life"},
        {g_message_type_names[3], "gift_life"},
        {g_message_type_names[4], "ask_key"},
        {g_message_type_names[5], "gift_key"},
        {g_message_type_names[6], "present"},
        {g_message_type_names[7], "brag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.value);
    EXPECT_EQ(u"levels", g_levels_folder);
}

TEST(ByteBufferTest, EmptyBuffers)
{
    // No bytes, a zero length, a negative length and a null source all give the same empty state:
    // size 0 and a null pointer, not a pointer to an empty block.
    const ByteBuffer buffers[] = {ByteBuffer(), ByteBuffer(std::string()), ByteBuffer("abc", 0), ByteBuffer("abc", -5),
        ByteBuffer(nullptr, 3)};
    for (const ByteBuffer& buffer : buffers) {
        EXPECT_EQ(0, buffer.Size());
        EXPECT_EQ(nullptr, buffer.Data());
    }
}

TEST(ByteBufferTest, CopiesShareTheBlockAndOutliveTheOriginal)
{
    // The explicit length keeps the zero byte in the middle: 3 + 1 + 4 = 8 bytes. Without it the
    // string would end at "pro".
    const std::string bytes("pro\0file", 8);
    auto original = std::make_unique<ByteBuffer>(bytes);
    const ByteBuffer copy(*original);
    EXPECT_EQ(original->Data(), copy.Data());
    ByteBuffer assigned;
    assigned = *original;
    original.reset();
    ASSERT_EQ(8, copy.Size());
    EXPECT_EQ(bytes, std::string(static_cast<const char*>(copy.Data()), 8));
    EXPECT_EQ(copy.Data(), assigned.Data());
    // Self-assignment keeps the block.
    const void* data = assigned.Data();
    // Going through a reference makes both sides the same object. An assignment that let go of its
    // block before taking the new one could free the bytes here.
    ByteBuffer& alias = assigned;
    assigned = alias;
    EXPECT_EQ(data, assigned.Data());
    EXPECT_EQ(8, assigned.Size());
    // Reassigning drops the old block and takes the new one.
    assigned = ByteBuffer("xy", 2);
    EXPECT_EQ("xy", std::string(static_cast<const char*>(assigned.Data()), 2));
    // The other copy still holds the old block, so reassigning one buffer doesn't disturb those
    // that shared with it.
    EXPECT_EQ(bytes, std::string(static_cast<const char*>(copy.Data()), 8));
}

TEST(ByteBufferTest, BytesAreCopiedAtConstruction)
{
    char source[] = {1, 2, 3};
    const ByteBuffer buffer(source, 3);
    // Changes the source after construction. The buffer still reads 1, so it doesn't depend on the
    // caller's memory.
    source[0] = 9;
    EXPECT_NE(static_cast<const void*>(source), buffer.Data());
    EXPECT_EQ(1, static_cast<const char*>(buffer.Data())[0]);
}

} // namespace
} // namespace game
