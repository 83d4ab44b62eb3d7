#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/Control.h"

namespace pugi {
class xml_node;
}

namespace ui {

class PaintManager;
class ResourceManager;
class XmlFile;

// Asked for every layout element the toolkit does not know itself, before the control factory. It may
// return a new control or the root of a sub-tree it built from another layout file (with a builder of
// its own); null when it does not know the element either.
class IBuilderCallback {
  public:
    virtual std::unique_ptr<Control> CreateControl(std::string_view elementName) = 0;

  protected:
    ~IBuilderCallback() = default;
};

// Builds a control tree from a layout file of the skin (see docs/skin.md). Fonts, named styles and class
// defaults of the file go to the paint manager; with ApplyWindowAttributes the <Window> size and
// attributes do too. Any problem gives a null tree and an error "file:line: what".
class LayoutBuilder {
  public:
    LayoutBuilder(PaintManager& manager, const ResourceManager& resources);

    void SetApplyWindowAttributes(bool on) { applyWindow_ = on; }
    // nameOrFile: a res.xml name ("XML_MAIN") or a file relative to the skin folder.
    std::unique_ptr<Control> Build(std::string_view nameOrFile, IBuilderCallback* callback = nullptr);
    const std::string& GetError() const { return error_; }

  private:
    std::unique_ptr<Control> BuildFile(const std::string& path);
    bool ReadWindowElement(const XmlFile& file, const pugi::xml_node& window, bool isTop);
    bool ReadResourceElement(const XmlFile& file, const pugi::xml_node& node);
    bool Import(const XmlFile& file, const pugi::xml_node& node);
    std::unique_ptr<Control> BuildElement(const XmlFile& file, const pugi::xml_node& node, int depth);
    std::unique_ptr<Control> CreateFor(const XmlFile& file, const pugi::xml_node& node);
    bool Apply(const XmlFile& file, const pugi::xml_node& node, Control& control, std::string_view name,
               std::string_view value);
    bool Fail(std::string message);

    PaintManager& manager_;
    const ResourceManager& resources_;
    IBuilderCallback* callback_ = nullptr;
    bool applyWindow_ = false;
    std::string error_;
};

}  // namespace ui
