// The nine-slice layout and the layout number readers. The input gives the four slices
// and the source size as floats (any bits, NaN and infinities included), the destination
// size (each side at most 2048), the centre mode and two texts, read as number lists and
// as number pairs. Every quad must be finite
// and lie inside the destination; every run must end.
#include "game/ui/LayoutText.h"
#include "game/ui/NineSlice.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Reads what is left of the input, or zeros past its end.
class CReader {
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <class T>
    T Next()
    {
        T value{};
        const size_t count = m_size - m_at < sizeof value ? m_size - m_at : sizeof value;
        std::memcpy(&value, m_data + m_at, count);
        m_at += count;
        return value;
    }
    std::string_view Rest() const { return {reinterpret_cast<const char*>(m_data + m_at), m_size - m_at}; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CReader reader(data, size);
    game::ui::SNineSlices slices{};
    slices.left = reader.Next<float>();
    slices.centreWidth = reader.Next<float>();
    slices.top = reader.Next<float>();
    slices.centreHeight = reader.Next<float>();
    const float sourceWidth = reader.Next<float>();
    const float sourceHeight = reader.Next<float>();
    // Destination sides in sixteenths of a pixel, up to 2048.
    const float width = static_cast<float>(reader.Next<uint16_t>() % 32769) / 16.0f;
    const float height = static_cast<float>(reader.Next<uint16_t>() % 32769) / 16.0f;
    const int mode = static_cast<int>(reader.Next<uint8_t>() % 4);
    const zj::graphics::CRectF destination{3, 5, width, height};
    const zj::res::CTexRect source{0.25f, 0.125f, 0.75f, 0.5f};

    // Sums of floats may pass a side by rounding: a thousandth of a pixel is allowed.
    const float slack = 1e-3f * (1 + width + height);
    for (const game::ui::SNineSliceQuad& quad :
        game::ui::BuildNineSlice(destination, source, sourceWidth, sourceHeight, slices, mode)) {
        const float values[8] = {quad.rect.x, quad.rect.y, quad.rect.width, quad.rect.height, quad.uv.left,
            quad.uv.top, quad.uv.right, quad.uv.bottom};
        for (float value : values)
            Check(std::isfinite(value));
        Check(quad.rect.width >= -slack && quad.rect.height >= -slack);
        Check(quad.rect.x >= destination.x - slack && quad.rect.y >= destination.y - slack);
        Check(quad.rect.x + quad.rect.width <= destination.x + width + slack);
        Check(quad.rect.y + quad.rect.height <= destination.y + height + slack);
    }

    const std::string_view rest = reader.Rest();
    const size_t cut = rest.find('\n');
    const std::string_view first = rest.substr(0, cut);
    const std::string_view second = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    game::ParseLeadingInt(first);
    game::ParseLeadingInt(second);
    Check(game::SplitNumberList(first, "{}", "{}").size() <= first.size() + 1);
    game::SplitNumberList(second, second.substr(0, 2), second.substr(0, 1));
    float x = 0;
    float y = 0;
    game::ReadNumberPair(first, x, y);
    Check(std::isfinite(x) && std::isfinite(y));
    return 0;
}
