#pragma once

#include <pugixml.hpp>

#include <string>

namespace ui {

// One skin XML file with what is needed to name a place in it: "path:line: message".
class XmlFile {
  public:
    // False with Error() set when the file is missing, too large or not well-formed.
    bool Load(const std::string& path);

    const pugi::xml_document& Document() const { return doc_; }
    const std::string& Path() const { return path_; }
    int LineOf(const pugi::xml_node& node) const;
    std::string Where(const pugi::xml_node& node) const;  // "path:line"
    const std::string& Error() const { return error_; }

  private:
    int LineAtOffset(ptrdiff_t offset) const;
    pugi::xml_document doc_;
    std::string path_;
    std::string text_;
    std::string error_;
};

// Backslashes are the same names with '/'.
std::string NormalisePath(std::string_view path);

}  // namespace ui
