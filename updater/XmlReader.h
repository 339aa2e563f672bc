#pragma once

#include "updater/XmlDocument.h"

#include <memory>
#include <string>

namespace updater {

struct XmlReadResult {
    int status = kXmlParsed;
    bool usedDefault = false; // a default declaration or element had to be used
};

// Parses text (8-bit, already converted from UTF-16) into header and document
// element. The text ends at its first zero byte.
XmlReadResult ReadXmlText(const std::string& text, XmlHeader* header, std::unique_ptr<XmlElement>* root);

} // namespace updater
