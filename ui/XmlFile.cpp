/*
 * Loads a skin XML file whole into memory and parses it with pugixml. It turns parse-error offsets
 * and node offsets into "path:line" positions by counting newlines in the text it keeps.
 */
#include "ui/XmlFile.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace ui {
namespace {

constexpr std::streamsize kMaxFileBytes = 8 * 1024 * 1024;  // a skin file is small; refuse a runaway one

}  // namespace

std::string NormalisePath(std::string_view path) {
    std::string out(path);
    // "img\\a.png" becomes "img/a.png"; forward slashes stay as they are.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

bool XmlFile::Load(const std::string& path) {
    // Set before opening, so Error and Where refer to this attempt.
    path_ = path;
    error_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error_ = path + ": cannot open the file";
        return false;
    }
    // Read in pieces: the text is kept as long as the document, so it must be no larger than the file.
    std::string text;
    char chunk[64 * 1024];
    // The last read fills only part of the chunk and fails, but gcount still holds those bytes, so
    // they are appended too. The size check runs after each append, so loading stops as soon as
    // the text passes the limit.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(in.gcount()));
        if (static_cast<std::streamsize>(text.size()) > kMaxFileBytes) {
            error_ = path + ": the file is too large";
            return false;
        }
    }
    text_ = std::move(text);
    const pugi::xml_parse_result result =
        doc_.load_buffer(text_.data(), text_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        std::ostringstream message;
        message << path << ':' << LineAtOffset(result.offset) << ": " << result.description();
        error_ = message.str();
        return false;
    }
    return true;
}

int XmlFile::LineAtOffset(ptrdiff_t offset) const {
    const size_t end = std::min(text_.size(), static_cast<size_t>(std::max<ptrdiff_t>(offset, 0)));
    return 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + static_cast<ptrdiff_t>(end), '\n'));
}

int XmlFile::LineOf(const pugi::xml_node& node) const {
    return LineAtOffset(node.offset_debug());
}

std::string XmlFile::Where(const pugi::xml_node& node) const {
    return path_ + ':' + std::to_string(LineOf(node));
}

}  // namespace ui
