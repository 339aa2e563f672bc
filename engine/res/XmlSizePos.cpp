/*
 * Reads sizes and positions from element attributes through ReadXmlInteger; an attribute that is
 * not present leaves its field unchanged.
 */
#include "engine/res/XmlSizePos.h"

#include "engine/res/XmlNumbers.h"

namespace zj::res {

bool CXmlSize::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    // The 32-bit result is cut to 16 bits, so "65537" gives a width of 1.
    if (name == "width")
        width = static_cast<uint16_t>(ReadXmlInteger(value));
    else if (name == "height")
        height = static_cast<uint16_t>(ReadXmlInteger(value));
    return true;
}

bool CXmlPos::OnAttribute(XmlElementStack, int, std::string_view name, std::string_view value, bool)
{
    if (name == "x")
        x = static_cast<int16_t>(ReadXmlInteger(value));
    else if (name == "y")
        y = static_cast<int16_t>(ReadXmlInteger(value));
    return true;
}

} // namespace zj::res
