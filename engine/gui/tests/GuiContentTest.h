#pragma once

// Fixture of the GUI tests that need real assets: the text content fixture (images,
// bitmap fonts and strings in live mode, the renderer on the software device) with a
// frame of a widget tree drawn and read back.
#include "engine/graphics/tests/TextContentTest.h"
#include "engine/gui/BaseWidget.h"

namespace zj::gui::test {

using zj::graphics::test::CImage;
namespace testfont = zj::graphics::test::testfont;

class CGuiContentTest : public zj::graphics::test::CTextContentTest {
protected:
    // One frame cleared to opaque black with the root's children drawn, read back.
    CImage DrawTree(CBaseWidget& root)
    {
        return DrawFrame([&] { root.Render(m_renderer); });
    }
};

} // namespace zj::gui::test
