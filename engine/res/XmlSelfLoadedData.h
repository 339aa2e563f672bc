#pragma once

#include "engine/core/ResultCodes.h"
#include "engine/core/XmlParser.h"
#include "engine/fs/DataBlock.h"
#include "engine/res/KeyStringValue.h"

#include <deque>
#include <string_view>

namespace zj::res {

class CXmlSelfLoadedData;

// The open elements of the tokenizer, indexed by depth.
using XmlElementStack = const zj::core::CXmlElementRecord*;

// One open handled element: its handler (not owned; null for none) and the name of the
// element it is responsible for, which is compared with every closing element.
struct XmlHandlerEntry {
    CXmlSelfLoadedData* handler = nullptr;
    CAssetKey name;

    // Hands the element to handler under name.
    void Set(CXmlSelfLoadedData* to, std::string_view elementName);
};

// The state of one pass: the root entry, the open handled elements, and one flag per
// open element since the first handled one telling whether it pushed a handler entry.
struct XmlLoadContext {
    XmlHandlerEntry root;
    std::deque<XmlHandlerEntry> handlers;
    std::deque<bool> flags;
};

// The name of the element at depth.
inline std::string_view ElementName(XmlElementStack stack, int depth)
{
    return std::string_view(stack[depth].name, stack[depth].nameLength);
}

// An object filled from XML in one forward pass: the loader routes each element start,
// attribute and element end to the handler of the element concerned; handlers hand
// their child elements to other objects (usually members). Every operation answers
// false to stop the whole pass at once.
class CXmlSelfLoadedData {
public:
    virtual ~CXmlSelfLoadedData() = default;

    // A child element of the handled element starts; set out to hand it to a handler.
    virtual bool OnChildElement(XmlElementStack stack, int depth, XmlHandlerEntry& out);
    // One attribute of the handled element; name and value point into the document.
    virtual bool OnAttribute(XmlElementStack stack, int depth, std::string_view name, std::string_view value,
                             bool utf8);
    // The handled element has closed.
    virtual bool OnElementEnd();
    // A child element this object supplied a handler for has closed.
    virtual bool OnChildElementEnd(const XmlHandlerEntry& ended);

    // Runs one pass over data with root handling the elements named rootName (at any
    // depth, each time one starts while nothing is handled). An empty rootName makes root
    // see the document element as its child. 0 when the pass ran to its end or a handler
    // stopped it; kErrorInvalidData for no data or malformed text.
    static zj::core::Result Load(CXmlSelfLoadedData& root, const zj::core::CKeyString& rootName,
                                 const zj::fs::CDataBlock& data);

protected:
    CXmlSelfLoadedData() = default;
    CXmlSelfLoadedData(const CXmlSelfLoadedData&) = default;
    CXmlSelfLoadedData& operator=(const CXmlSelfLoadedData&) = default;
};

} // namespace zj::res
