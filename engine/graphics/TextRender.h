#pragma once

// Lays out a UTF-16 string in a box with one font and walks the result line by line and
// character by character. Drawing (with line backgrounds, selection highlights,
// underline and strikethrough), measuring, character rectangles and hit tests all go
// through the same walk; what each does at every step is a walk module. Main thread only.
#include "engine/core/Color.h"
#include "engine/fonts/FontData.h"
#include "engine/graphics/RenderTypes.h"

#include <cstdint>
#include <vector>

namespace zj::fonts {
class CFont;
}

namespace zj::graphics {

class CRenderBatch;
class CRenderStateStack;
class CRenderer;
class CTexture;

// The layout box, in design units.
struct CTextBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

class CTextRender {
public:
    // Layout flags.
    static constexpr uint32_t kMeasuring = 0x1;
    static constexpr uint32_t kWrapNone = 0x2;
    static constexpr uint32_t kWrapOther = 0x4;
    static constexpr uint32_t kWordWrap = 0x8;
    static constexpr uint32_t kAlignLeft = 0x20;
    static constexpr uint32_t kAlignCentre = 0x40;
    static constexpr uint32_t kAlignRight = 0x80;
    static constexpr uint32_t kAlignJustify = 0x800;
    static constexpr uint32_t kAlignTop = 0x100;
    static constexpr uint32_t kAlignMiddle = 0x200;
    static constexpr uint32_t kAlignBottom = 0x400;
    static constexpr uint32_t kUnderline = 0x1000;
    static constexpr uint32_t kStrikethrough = 0x2000;
    // The box's y is the first line's baseline; set whenever kAlignMiddle is.
    static constexpr uint32_t kBaseline = 0x4000;

    // A font's scale on one axis as the layout takes it: no finite number above 0 counts as 1.
    static float UsableScale(float scale);

    // What one operation lays out; zeroed at its start.
    struct WalkState {
        zj::fonts::CFont* font;
        const char16_t* text;
        uint32_t length;
        const CTextBox* box;
        uint32_t flags;
        const CColor* textColor;
        const CColor* backgroundColor; // all zero: no line background
        const CColor* selectedTextColor;
        const CColor* selectionColor; // all zero: no highlight
        int32_t selectionStart; // inclusive; -1, -1: none
        int32_t selectionEnd;
        float lineHeight; // top padding + pixel height + bottom padding
    };

    // One character as the modules see it; x and y are its cell's corner relative to the
    // box's corner.
    struct CharInfo {
        uint16_t unit;
        int32_t index;
        int32_t x;
        int32_t y;
        const zj::fonts::FontGlyph* glyph;
        CTexture* texture;
    };

    // A step of the walk; every operation answers true to go on.
    class WalkModule {
    public:
        virtual bool Begin(WalkState& state);
        virtual bool OnLineStart(WalkState& state, int32_t line, int32_t y);
        virtual bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width);
        virtual bool OnChar(WalkState& state, const CharInfo& info);
        virtual bool End(WalkState& state);

    protected:
        WalkModule() = default;
        WalkModule(const WalkModule&) = default;
        WalkModule& operator=(const WalkModule&) = default;
        ~WalkModule() = default;
    };

    // Collects the glyph quads and submits them at the end, after the font has drawn its
    // pending glyphs.
    class WalkModuleNormalRender : public WalkModule {
    public:
        bool Begin(WalkState& state) override;
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;
        bool OnChar(WalkState& state, const CharInfo& info) override;
        bool End(WalkState& state) override;

        CRenderBatch* batch = nullptr;
        CRenderStateStack* stack = nullptr;
        CRenderer* renderer = nullptr;

    private:
        struct CGlyphQuad {
            CRenderVertex vertices[6];
            CTexture* texture;
        };

        std::vector<CGlyphQuad> m_quads;
        uint32_t m_normalColor = 0;
        uint32_t m_selectedColor = 0;
        int32_t m_line = 0;
    };

    // One filled rectangle per selected run of a line.
    class WalkModuleSelectionRender : public WalkModule {
    public:
        bool Begin(WalkState& state) override;
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;
        bool OnChar(WalkState& state, const CharInfo& info) override;
        bool End(WalkState& state) override;

        CRenderer* renderer = nullptr;

    private:
        void Close(const WalkState& state);

        bool m_open = false;
        CRectF m_rect{};
        int32_t m_line = 0;
    };

    // Stops at the wanted character with its cell in the output.
    class WalkModuleCharPosCalculator : public WalkModule {
    public:
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;
        bool OnChar(WalkState& state, const CharInfo& info) override;

        int32_t* rect = nullptr;
        int32_t wanted = 0;

    private:
        int32_t m_line = 0;
    };

    // The character under a point: in exact mode the one whose cell holds it, in nearest
    // mode the nearest one of the line whose band holds it.
    class WalkModuleHitTester : public WalkModule {
    public:
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;
        bool OnChar(WalkState& state, const CharInfo& info) override;

        int32_t closest = 0;
        bool exact = false;
        bool* leftHalf = nullptr;
        bool* upperHalf = nullptr;
        int32_t* index = nullptr;
        const int32_t* point = nullptr;

    private:
        int32_t m_line = 0;
    };

    // The widest line and the bottom of the last one.
    class WalkModuleTextSizeCalculator : public WalkModule {
    public:
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;

        int32_t* size = nullptr;
    };

    class WalkModuleUnderlineRender : public WalkModule {
    public:
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;

        CRenderer* renderer = nullptr;
    };

    class WalkModuleStrikethroughRender : public WalkModule {
    public:
        bool OnLine(WalkState& state, int32_t line, int32_t y, int32_t x, int32_t width) override;

        CRenderer* renderer = nullptr;
    };

    CTextRender() = default;
    CTextRender(const CTextRender&) = delete;
    CTextRender& operator=(const CTextRender&) = delete;

    // Draws the text. A length of 0 means up to the terminator.
    bool RenderText(CRenderer& renderer, CRenderStateStack& stack, zj::fonts::CFont* font, const char16_t* text,
        const CTextBox& box, uint32_t flags, uint32_t length, const CColor& textColor, const CColor& backgroundColor,
        const CColor& selectedTextColor, const CColor& selectionColor, int32_t selectionStart, int32_t selectionEnd);
    // The widest line and the bottom of the last line, never wrapped or aligned.
    bool MeasureText(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
        int32_t size[2]);
    // The cell of the character at index (x, y, advance, height).
    bool GetCharRect(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
        int32_t index, int32_t rect[4]);
    // The character under point; index -1 when none. True whenever the arguments are valid.
    bool HitTest(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length,
        const int32_t point[2], bool exact, int32_t& index, bool& leftHalf, bool& upperHalf);

    // The whitespace units of the layout: Unicode's White_Space apart from U+0085 and the
    // no-break spaces, so that layouts never depend on the process locale.
    static bool IsWhitespace(uint16_t unit);

private:
    // What MeasureLine finds of the line that starts at a unit.
    struct CLineMeasure {
        int result; // 1: a newline or a wrap ended it, 2: the text ended it
        int32_t width;
        uint32_t consumed; // units up to the next line's start
        uint32_t walked; // units the walk visits
        int32_t words;
    };

    // Fills the walk state; false, logged, for invalid arguments.
    bool Prepare(zj::fonts::CFont* font, const char16_t* text, const CTextBox& box, uint32_t flags, uint32_t length);
    CLineMeasure MeasureLine(uint32_t start, bool wrap) const;
    // The width of [start, end) without wrapping.
    int64_t RangeWidth(uint32_t start, uint32_t end) const;
    void Walk();
    // Calls the operation on every active module; false when one of them asks to stop.
    template <class F>
    bool Each(F call);
    void Activate(WalkModule* module) { m_active[m_activeCount++] = module; }

    WalkState m_state{};
    WalkModuleNormalRender m_normalRender;
    WalkModuleSelectionRender m_selectionRender;
    WalkModuleCharPosCalculator m_charPosCalculator;
    WalkModuleHitTester m_hitTester;
    WalkModuleTextSizeCalculator m_textSizeCalculator;
    WalkModuleUnderlineRender m_underlineRender;
    WalkModuleStrikethroughRender m_strikethroughRender;
    WalkModule* m_active[8] = {};
    uint32_t m_activeCount = 0;
    // Some active module looks at characters; measuring needs only the lines.
    bool m_visitCharacters = true;
};

} // namespace zj::graphics
