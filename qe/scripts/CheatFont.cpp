/*
 * Keeps the result of one font lookup, failure included, so drawing code can ask for every mark
 * without repeating the search or the warning.
 */
#include "qe/scripts/CheatFont.h"

#include "engine/diag/MessageBox.h"
#include "engine/fonts/FontsFactory.h"
#include "engine/res/KeyStringValue.h"

namespace qe::scripts {

namespace {

struct CCheatFontLookup {
    bool done = false;
    zj::fonts::CFont* font = nullptr;
};

CCheatFontLookup& Lookup()
{
    static CCheatFontLookup lookup;
    return lookup;
}

} // namespace

zj::fonts::CFont* GetCheatFont()
{
    CCheatFontLookup& lookup = Lookup();
    if (lookup.done)
        return lookup.font;
    // Set before the lookup and the message box, so a call arriving while the box is open returns
    // null instead of opening another.
    lookup.done = true;
    zj::res::CFontsFactory* fonts = zj::res::GetFontsFactory();
    lookup.font = fonts != nullptr ? fonts->GetFont(zj::res::MakeKey("cheatfont")) : nullptr;
    if (lookup.font == nullptr)
        zj::core::ShowMessageBox(1, "Warning", "Font 'cheatfont' is not found. Cheat's tooltips are disabled.");
    return lookup.font;
}

void ResetCheatFont()
{
    // Drops the kept pointer too, which would otherwise outlast a destroyed factory.
    Lookup() = CCheatFontLookup();
}

} // namespace qe::scripts
