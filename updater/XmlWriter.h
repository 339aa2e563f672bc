#pragma once

#include "updater/XmlDocument.h"

#include <string>

namespace updater {

// The bytes of a saved file: the standard declaration, the header comments before,
// the document element indented by tabs, the comments after, every line ended by
// CR LF. Texts are written as stored.
std::string WriteXmlText(const XmlHeader& header, const XmlElement* root);

} // namespace updater
