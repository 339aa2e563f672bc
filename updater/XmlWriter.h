#pragma once

#include "updater/XmlDocument.h"

#include <string>

namespace updater {

// The bytes of a saved file: the standard declaration, the header comments before,
// the document element indented by tabs, the comments after, every line ended by
// CR LF. Texts are written as stored. False, with nothing in out, when an element or
// attribute name read from a file is no XML name: such a document would not read back.
bool WriteXmlText(const XmlHeader& header, const XmlElement* root, std::string* out);

} // namespace updater
