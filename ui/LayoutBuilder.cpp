/*
 * Builds a control tree from XML layout files. Build resolves the name and calls BuildFile.
 * BuildFile builds a root that is not <Window> directly as a control. For a <Window> root it
 * checks the attributes, passes Font, Default and Style children to the paint manager, follows
 * Imports and builds exactly one control child. BuildElement expands <Include> by recursing into
 * BuildFile, creates controls through CreateFor, applies class defaults and then the element's own
 * attributes, and adds built children to containers. Every failure goes through Fail, which keeps
 * the first message; depth counters shared by all builders on the thread stop include and import
 * cycles.
 */
#include "ui/LayoutBuilder.h"

#include <pugixml.hpp>

#include <exception>

#include "ui/Container.h"
#include "ui/ControlFactory.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"
#include "ui/XmlFile.h"

namespace ui {
namespace {

// Include and Import both count toward this file depth through DepthGuard. Element depth is
// separate and starts again at 0 for each file's root control.
constexpr int kMaxIncludeDepth = 16;  // a layout including itself stops here
constexpr int kMaxElementDepth = 200;

// Layout files being built on this thread, across builders: a builder callback builds sub-trees with
// builders of its own, so a cycle through it is caught here too.
thread_local int tFileDepth = 0;
// The last error of any builder on this thread, so a sub-tree's error survives a callback that can only
// say "nothing".
thread_local std::string tLastError;

// The counter drops again on every way out of BuildFile or Import, including an exception thrown
// past it.
struct DepthGuard {
    DepthGuard() { ++tFileDepth; }
    ~DepthGuard() { --tFileDepth; }
};

bool IsResourceElement(std::string_view name) {
    return name == "Font" || name == "Default" || name == "Style";
}

// Quotes inside the text are not escaped; the result only goes into error messages.
std::string Quote(std::string_view text) {
    return "'" + std::string(text) + "'";
}

}  // namespace

LayoutBuilder::LayoutBuilder(PaintManager& manager, const ResourceManager& resources)
    : manager_(manager), resources_(resources) {}

// Only the first failure is kept, so callers unwinding from the same failure cannot overwrite it;
// tLastError changes only when this builder records that first error. Returning false lets callers
// write return Fail(...).
bool LayoutBuilder::Fail(std::string message) {
    if (error_.empty()) {
        error_ = std::move(message);
        tLastError = error_;
    }
    return false;
}

std::unique_ptr<Control> LayoutBuilder::Build(std::string_view nameOrFile, IBuilderCallback* callback) {
    // Clearing the error lets one builder run several builds; the callback is replaced for this
    // build.
    error_.clear();
    callback_ = callback;
    try {
        auto root = BuildFile(resources_.ResolvePath(nameOrFile));
        // This sets error_ directly, so a null tree always comes with a message; tLastError is not
        // updated on this path.
        if (!root && error_.empty()) {
            error_ = resources_.ResolvePath(nameOrFile) + ": no control in the layout";
        }
        // A tree is returned only when no error was recorded.
        return error_.empty() ? std::move(root) : nullptr;
    } catch (const std::exception& e) {
        // An exception from loading or building becomes an ordinary error, with the resolved path
        // in front of the exception's text.
        Fail(resources_.ResolvePath(nameOrFile) + ": " + e.what());
        return nullptr;
    }
}

std::unique_ptr<Control> LayoutBuilder::BuildFile(const std::string& path) {
    DepthGuard guard;
    // Only the file opened directly by Build sees depth 1. A file reached through Include sees 2
    // or more, so its <Window> attributes are checked but never applied.
    const bool isTop = tFileDepth == 1;
    // With A including B and B including A, the seventeenth nested file fails here; Imports along
    // the way count too.
    if (tFileDepth > kMaxIncludeDepth) {
        Fail(path + ": layouts include each other too deeply (a cycle?)");
        return nullptr;
    }
    XmlFile file;
    if (!file.Load(path)) {
        Fail(file.Error());
        return nullptr;
    }
    const pugi::xml_node root = file.Document().document_element();
    // A file whose root is not <Window> is a bare control tree, so no fonts, styles or window
    // attributes are read from it.
    if (std::string_view(root.name()) != "Window") {
        return BuildElement(file, root, 0);
    }
    if (!ReadWindowElement(file, root, isTop)) {
        return nullptr;
    }
    std::unique_ptr<Control> tree;
    // Children are handled in document order, so a Style, Default or Import must come before the
    // control that uses it, because styles and defaults are looked up while that control is built.
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        if (IsResourceElement(child.name())) {
            if (!ReadResourceElement(file, child)) {
                return nullptr;
            }
            continue;
        }
        if (std::string_view(child.name()) == "Import") {
            if (!Import(file, child)) {
                return nullptr;
            }
            continue;
        }
        // Any element that is not a resource element or an Import counts as the root control, and
        // only one is allowed.
        if (tree) {
            Fail(file.Where(child) + ": a window has one root control; <" + child.name() + "> is a second");
            return nullptr;
        }
        tree = BuildElement(file, child, 0);
        if (!tree) {
            return nullptr;
        }
    }
    if (!tree) {
        // The null tree is still returned, now with this message recorded.
        Fail(file.Where(root) + ": the window has no control");
    }
    return tree;
}

bool LayoutBuilder::ReadWindowElement(const XmlFile& file, const pugi::xml_node& window, bool isTop) {
    // Attributes are checked and applied one at a time. A bad attribute late in the list fails the
    // build after earlier ones may already have reached the paint manager.
    for (pugi::xml_attribute a : window.attributes()) {
        const std::string_view name = a.name();
        const std::string_view value = a.value();
        bool ok = true;
        if (name == "size" || name == "mininfo" || name == "maxinfo" || name == "roundcorner") {
            ok = attr::SizeOf(value).has_value();
        } else if (name == "caption" || name == "sizebox") {
            ok = attr::EdgesOf(value).has_value();
        } else if (name == "title") {
        } else {
            return Fail(file.Where(window) + ": unknown attribute " + Quote(name) + " on <Window>");
        }
        if (!ok) {
            return Fail(file.Where(window) + ": bad value " + Quote(value) + " for " + Quote(name) +
                        " on <Window>");
        }
        // A sub-layout's <Window> brings its fonts and styles, never a new window size.
        if (isTop && applyWindow_) {
            // Only size reaches the manager parsed; every other attribute, title included, is
            // passed on as its raw text.
            if (name == "size") {
                manager_.SetInitialSize(*attr::SizeOf(value));
            } else {
                manager_.SetWindowAttribute(std::string(name), std::string(value));
            }
        }
    }
    return true;
}

bool LayoutBuilder::ReadResourceElement(const XmlFile& file, const pugi::xml_node& node) {
    const std::string_view element = node.name();
    const std::string where = file.Where(node);
    if (element == "Font") {
        FontInfo font;
        std::optional<int> id;
        bool isDefault = false;
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view name = a.name();
            const std::string_view value = a.value();
            if (name == "id") {
                id = attr::Int(value);
                // The id must parse as an integer of zero or more.
                if (!id || *id < 0) {
                    return Fail(where + ": bad value " + Quote(value) + " for 'id' on <Font>");
                }
            } else if (name == "name") {
                font.family = value;
            } else if (name == "size") {
                auto size = attr::Int(value);
                if (!size || *size <= 0) {
                    return Fail(where + ": bad value " + Quote(value) + " for 'size' on <Font>");
                }
                font.size = *size;
            } else if (name == "bold" || name == "underline" || name == "italic" || name == "shared" ||
                       name == "default") {
                auto flag = attr::Bool(value);
                if (!flag) {
                    return Fail(where + ": bad value " + Quote(value) + " for " + Quote(name) + " on <Font>");
                }
                (name == "bold"        ? font.bold
                 : name == "underline" ? font.underline
                 : name == "italic"    ? font.italic
                 : name == "shared"    ? font.shared
                                       : isDefault) = *flag;
            } else {
                return Fail(where + ": unknown attribute " + Quote(name) + " on <Font>");
            }
        }
        // The requirement is checked after all attributes. An empty name="" fails the same way as
        // a missing one.
        if (!id || font.family.empty()) {
            return Fail(where + ": <Font> needs id and name");
        }
        // A default font is registered twice: as the default, from a copy made before the move,
        // and under its id.
        if (isDefault) {
            manager_.SetDefaultFont(font);
        }
        manager_.AddFont(*id, std::move(font));
        return true;
    }
    // <Default name="Button" value="..."/> and <Style name="..." value="..."/>
    const std::string name = node.attribute("name").value();
    // The value is kept as an attribute handle, so the emptiness check below tests whether the
    // attribute exists, as pugixml defines empty() for attributes. An explicit value="" passes
    // that check and is left to ParseList.
    const pugi::xml_attribute value = node.attribute("value");
    for (pugi::xml_attribute a : node.attributes()) {
        if (std::string_view(a.name()) != "name" && std::string_view(a.name()) != "value") {
            return Fail(where + ": unknown attribute " + Quote(a.name()) + " on <" + std::string(element) +
                        ">");
        }
    }
    if (name.empty() || value.empty()) {
        return Fail(where + ": <" + std::string(element) + "> needs name and value");
    }
    auto list = attr::ParseList(value.value());
    if (!list) {
        return Fail(where + ": the value of <" + std::string(element) + " name=" + Quote(name) +
                    "> is not a list of name=\"value\"");
    }
    // Default lists are keyed by an element name: <Default name="Button"> is looked up in
    // BuildElement for every <Button> element.
    if (element == "Default") {
        manager_.AddDefaultAttributes(name, std::move(*list));
    } else {
        manager_.AddStyle(name, std::move(*list));
    }
    return true;
}

// <Import source="FILE"/>: the fonts, defaults and styles of another file's <Window>, which holds
// nothing else, so every window can share one table.
bool LayoutBuilder::Import(const XmlFile& file, const pugi::xml_node& node) {
    const std::string where = file.Where(node);
    std::string source;
    for (pugi::xml_attribute a : node.attributes()) {
        if (std::string_view(a.name()) != "source") {
            return Fail(where + ": unknown attribute " + Quote(a.name()) + " on <Import>");
        }
        source = a.value();
    }
    // first_child() sees any child node, not only elements, so text inside <Import> fails as well.
    if (source.empty() || node.first_child()) {
        return Fail(where + ": <Import> needs source and has no children");
    }
    // Imports share the include depth counter, so an import cycle stops at kMaxIncludeDepth like
    // an include cycle.
    DepthGuard guard;
    if (tFileDepth > kMaxIncludeDepth) {
        return Fail(where + ": layouts import each other too deeply (a cycle?)");
    }
    XmlFile imported;
    if (!imported.Load(resources_.ResolvePath(source))) {
        return Fail(imported.Error());
    }
    const pugi::xml_node window = imported.Document().document_element();
    // An imported root must be <Window> with no attributes at all, so an imported file can never
    // set the window's size or other window attributes.
    if (std::string_view(window.name()) != "Window" || window.first_attribute()) {
        return Fail(imported.Where(window) + ": an imported file is a <Window> without attributes");
    }
    for (pugi::xml_node child : window.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        const std::string_view name = child.name();
        // Nested imports recurse with the imported file, so error positions name the file actually
        // being read.
        const bool ok = IsResourceElement(name) ? ReadResourceElement(imported, child)
                        : name == "Import"      ? Import(imported, child)
                                                : Fail(imported.Where(child) + ": <" + std::string(name) +
                                                       "> in an imported file (fonts, defaults and styles only)");
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::unique_ptr<Control> LayoutBuilder::CreateFor(const XmlFile& file, const pugi::xml_node& node) {
    const std::string_view element = node.name();
    // Built-in elements are created first, so neither the callback nor the factory can replace
    // them.
    if (auto control = CreateBuiltinControl(element)) {
        return control;
    }
    if (callback_ != nullptr) {
        // The message is cleared before the call, so any message found afterwards comes from a
        // builder that failed while the callback ran.
        tLastError.clear();
        if (auto control = callback_->CreateControl(element)) {
            return control;
        }
        if (!tLastError.empty()) {
            Fail(tLastError);  // the callback's own builder failed on a sub-tree: keep its error
            return nullptr;
        }
    }
    // The factory is asked last, so a callback can take over an element name the factory also
    // knows.
    if (auto control = ControlFactory::Create(element)) {
        return control;
    }
    Fail(file.Where(node) + ": unknown element <" + std::string(element) + ">");
    return nullptr;
}

bool LayoutBuilder::Apply(const XmlFile& file, const pugi::xml_node& node, Control& control,
                          std::string_view name, std::string_view value) {
    const std::string element = node.name();
    // A style expands into its stored attributes, each applied in order through this same
    // function, so a style can hold any attribute the control accepts.
    if (name == "style") {
        const AttributeList* style = manager_.GetStyle(value);
        if (style == nullptr) {
            return Fail(file.Where(node) + ": unknown style " + Quote(value) + " on <" + element + ">");
        }
        for (const auto& [n, v] : *style) {
            // A style that names another style is rejected rather than followed, which also rules
            // out loops between styles.
            if (n == "style") {
                return Fail(file.Where(node) + ": style " + Quote(value) + " names another style");
            }
            if (!Apply(file, node, control, n, v)) {
                return false;
            }
        }
        return true;
    }
    // Only Ok lets building go on; Unknown and BadValue each produce their own message.
    switch (control.SetAttribute(name, value)) {
        case AttrResult::Ok:
            return true;
        case AttrResult::Unknown:
            return Fail(file.Where(node) + ": unknown attribute " + Quote(name) + " on <" + element + ">");
        case AttrResult::BadValue:
            break;
    }
    return Fail(file.Where(node) + ": bad value " + Quote(value) + " for " + Quote(name) + " on <" + element +
                ">");
}

std::unique_ptr<Control> LayoutBuilder::BuildElement(const XmlFile& file, const pugi::xml_node& node,
                                                     int depth) {
    // Depth counts from 0 at each file's root control, so an included file gets a fresh allowance
    // of nesting.
    if (depth > kMaxElementDepth) {
        Fail(file.Where(node) + ": elements nest too deeply");
        return nullptr;
    }
    const std::string_view element = node.name();
    if (element == "Include") {
        std::string source;
        for (pugi::xml_attribute a : node.attributes()) {
            if (std::string_view(a.name()) != "source") {
                Fail(file.Where(node) + ": unknown attribute " + Quote(a.name()) + " on <Include>");
                return nullptr;
            }
            source = a.value();
        }
        if (source.empty()) {
            Fail(file.Where(node) + ": <Include> needs source");
            return nullptr;
        }
        if (node.first_child()) {
            Fail(file.Where(node) + ": <Include> has no children");
            return nullptr;
        }
        // The included file's tree takes the place of the <Include> element; its <Window>
        // resources are read, but its window attributes are not applied.
        auto tree = BuildFile(resources_.ResolvePath(source));
        if (!tree && error_.empty()) {
            Fail(file.Where(node) + ": nothing built from " + Quote(source));
        }
        return tree;
    }
    // Resource elements are only allowed directly under <Window>, where BuildFile handles them
    // before BuildElement is called.
    if (IsResourceElement(element)) {
        Fail(file.Where(node) + ": <" + std::string(element) + "> belongs directly under <Window>");
        return nullptr;
    }
    std::unique_ptr<Control> control = CreateFor(file, node);
    if (!control) {
        return nullptr;
    }
    // Class defaults are applied first. The element's own attributes come next and can set the
    // same names again.
    if (const AttributeList* defaults = manager_.GetDefaultAttributes(element)) {
        for (const auto& [name, value] : *defaults) {
            if (!Apply(file, node, *control, name, value)) {
                return nullptr;
            }
        }
    }
    for (pugi::xml_attribute a : node.attributes()) {
        if (!Apply(file, node, *control, a.name(), a.value())) {
            return nullptr;
        }
    }
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) {
            continue;
        }
        // The check runs per element child, so a non-container that holds only text or comments
        // passes, and the first element child is the error.
        auto* container = dynamic_cast<Container*>(control.get());
        if (container == nullptr) {
            Fail(file.Where(child) + ": <" + std::string(element) + "> cannot hold <" + child.name() + ">");
            return nullptr;
        }
        auto built = BuildElement(file, child, depth + 1);
        if (!built) {
            return nullptr;
        }
        // A child is added only after its whole subtree has built; any failure below drops the
        // partly built control.
        container->Add(std::move(built));
    }
    return control;
}

}  // namespace ui
