// The headers of a download's first answer: the input's first line is the URL asked, each
// later line a "Name: value" header. Whatever they hold, a redirect resolves to nothing or
// to an http or https URL, and the suggested file name is never empty and carries an
// extension.
#include "filedownloader/src/FileDownloader.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t end = input.find('\n');
    const std::string url = input.substr(0, end);
    netlib::HttpHeaders headers;
    while (end != std::string::npos) {
        const size_t start = end + 1;
        end = input.find('\n', start);
        const std::string line = input.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const size_t value = line.find_first_not_of(' ', colon + 1);
        headers[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
    }

    const filedownloader::SLengthAndRanges facts = filedownloader::ReadLengthAndRanges(headers);
    (void)facts;
    const auto location = headers.find("Location");
    if (location != headers.end()) {
        const std::string target = filedownloader::ResolveRedirect(url, location->second);
        if (!target.empty() && !StartsWith(target, "http://") && !StartsWith(target, "https://"))
            __builtin_trap();
    }
    const gemk::filesystem::Path name = filedownloader::GetServerFileName(url, headers);
    if (name.IsEmpty() || name.GetExtension().IsEmpty())
        __builtin_trap();
    return 0;
}
