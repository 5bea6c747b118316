#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One part of a multipart/form-data body.
struct FormPart {
    std::string name;
    std::string fileName; // empty for a plain field
    bool hasFileName = false;
    std::string content;
};

// Splits a multipart/form-data body by the boundary named in its Content-Type header value.
// An empty result means the body is not such a form.
inline std::vector<FormPart> parseMultipart(const std::string& contentType, const std::string& body)
{
    std::vector<FormPart> parts;
    const std::string key = "boundary=";
    const auto at = contentType.find(key);
    if (at == std::string::npos)
        return parts;
    std::string boundary = contentType.substr(at + key.size());
    if (!boundary.empty() && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.find('"', 1) - 1);
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0)
            break; // closing delimiter
        pos += 2; // CRLF after the delimiter
        const size_t headersEnd = body.find("\r\n\r\n", pos);
        if (headersEnd == std::string::npos)
            break;
        const std::string headers = body.substr(pos, headersEnd - pos);
        const size_t next = body.find("\r\n" + delimiter, headersEnd + 4);
        if (next == std::string::npos)
            break;
        FormPart part;
        part.content = body.substr(headersEnd + 4, next - headersEnd - 4);
        auto quoted = [&headers](const std::string& attr, std::string& out) {
            const std::string k = attr + "=\"";
            // "name=" must not match inside "filename=".
            size_t p = 0;
            while ((p = headers.find(k, p)) != std::string::npos) {
                if (p == 0 || headers[p - 1] == ' ' || headers[p - 1] == ';') {
                    const size_t end = headers.find('"', p + k.size());
                    out = headers.substr(p + k.size(), end - p - k.size());
                    return true;
                }
                p += k.size();
            }
            return false;
        };
        quoted("name", part.name);
        part.hasFileName = quoted("filename", part.fileName);
        parts.push_back(std::move(part));
        pos = next + 2;
    }
    return parts;
}

} // namespace testsupport
