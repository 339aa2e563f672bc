/*
 * Routes the callbacks of the XML parser to a chain of handler objects. The context keeps two
 * stacks: handlers holds the open elements that an object took, and flags tells whether an open
 * element pushed a handler. StartElement grows them, PassAttribute delivers to the innermost
 * handler, and EndElement shrinks them and notifies the closing handler and then its parent. A
 * false from a callback ends the pass.
 */
#include "engine/res/XmlSelfLoadedData.h"

#include <cstring>

namespace zj::res {

namespace {

using zj::core::CXmlElementRecord;

bool NameEquals(const CXmlElementRecord& element, const zj::core::CKeyString& name)
{
    return element.nameLength == name.GetLength() &&
           std::memcmp(element.name, name.GetText(), element.nameLength) == 0;
}

bool StartElement(void* user, CXmlElementRecord* stack, int depth)
{
    auto& context = *static_cast<XmlLoadContext*>(user);
    // Nothing is handled yet: elements are passed over until one carries the root name.
    if (context.handlers.empty()) {
        const bool isRoot = NameEquals(stack[depth], context.root.name);
        if (isRoot)
            context.handlers.push_back(context.root);
        context.flags.push_back(isRoot);
        return true;
    }
    if (context.flags.empty())
        return false;
    // Inside an element that no object took, the whole subtree is skipped without asking a
    // handler.
    if (!context.flags.back()) {
        context.flags.push_back(false);
        return true;
    }
    XmlHandlerEntry child;
    if (!context.handlers.back().handler->OnChildElement(stack, depth, child))
        return false;
    const bool handled = child.handler != nullptr;
    if (handled)
        context.handlers.push_back(child);
    context.flags.push_back(handled);
    return true;
}

bool PassAttribute(void* user, CXmlElementRecord* stack, int depth, const char* name, size_t nameLength,
                 const char* value, size_t valueLength, bool utf8)
{
    auto& context = *static_cast<XmlLoadContext*>(user);
    if (context.handlers.empty())
        return true;
    if (context.flags.empty())
        return false;
    // The attribute belongs to a skipped element, not to the handler on top of the stack.
    if (!context.flags.back())
        return true;
    return context.handlers.back().handler->OnAttribute(stack, depth, std::string_view(name, nameLength),
                                                         std::string_view(value, valueLength), utf8);
}

bool EndElement(void* user, CXmlElementRecord* stack, int depth)
{
    auto& context = *static_cast<XmlLoadContext*>(user);
    if (context.handlers.empty())
        return true;
    // An entry whose name never closes (a handler named it differently from its element)
    // can leave more closings than flags: the pass cannot go on consistently then.
    if (context.flags.empty())
        return false;
    // A copy, because pop_back destroys the entry before the parent is told about it.
    const XmlHandlerEntry top = context.handlers.back();
    // Both tests are needed: a skipped "res" inside a handled "res" closes with the same name, but
    // its false flag keeps the outer handler open.
    if (!NameEquals(stack[depth], top.name) || !context.flags.back()) {
        context.flags.pop_back();
        return true;
    }
    const bool ended = top.handler->OnElementEnd();
    context.handlers.pop_back();
    // With a parent left, the parent's answer decides and the closing handler's own is dropped.
    const bool result = context.handlers.empty() ? ended : context.handlers.back().handler->OnChildElementEnd(top);
    context.flags.pop_back();
    return result;
}

} // namespace

void XmlHandlerEntry::Set(CXmlSelfLoadedData* to, std::string_view elementName)
{
    handler = to;
    name.AssignN(kNarrow, elementName.data(), elementName.size());
}

bool CXmlSelfLoadedData::OnChildElement(XmlElementStack, int, XmlHandlerEntry&)
{
    return true;
}

bool CXmlSelfLoadedData::OnAttribute(XmlElementStack, int, std::string_view, std::string_view, bool)
{
    return true;
}

bool CXmlSelfLoadedData::OnElementEnd()
{
    return true;
}

bool CXmlSelfLoadedData::OnChildElementEnd(const XmlHandlerEntry&)
{
    return true;
}

zj::core::Result CXmlSelfLoadedData::Load(CXmlSelfLoadedData& root, const zj::core::CKeyString& rootName,
                                          const zj::fs::CDataBlock& data)
{
    if (data.data == nullptr || data.size == 0)
        return zj::core::kErrorInvalidData;
    XmlLoadContext context;
    context.root.handler = &root;
    CopyKey(context.root.name, rootName);
    // The true flag stands for an element around the document, so that StartElement offers the
    // document element to root.
    if (rootName.GetLength() == 0) {
        context.handlers.push_back(context.root);
        context.flags.push_back(true);
    }
    const int parsed = zj::core::ParseXml(reinterpret_cast<const char*>(data.data), data.size, &context,
                                          StartElement, PassAttribute, nullptr, EndElement, nullptr);
    return parsed == 0 ? zj::core::kErrorInvalidData : zj::core::kResultOk;
}

} // namespace zj::res
