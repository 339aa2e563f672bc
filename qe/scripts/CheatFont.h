#pragma once

namespace zj::fonts {
class CFont;
}

namespace qe::scripts {

// The font of the debug overlay's tooltips: the font "cheatfont" of the fonts factory,
// looked up once per run; null, with one warning at that lookup, when there is none.
zj::fonts::CFont* GetCheatFont();
// Forgets the lookup, so that the next call looks again. For tests, whose fonts factories
// come and go.
void ResetCheatFont();

} // namespace qe::scripts
