/*
 * Builds a skin layout without a window and prints its control tree. RunDebugLayout checks the
 * options first. It then loads the resource index of the skin folder under the data folder,
 * resolves the target with LayoutPath and builds the tree with LayoutBuilder. With --placeholders,
 * PlaceholderCallback turns elements handed to it into Placeholders. The paint manager gets the
 * DPI and the resources before the build. After the build it is sized from the layout's initial
 * size, given the root and laid out once, and Print then walks the tree depth first.
 */
#include "tools/ctl/CtlDebugLayout.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

#include "platform/Folders.h"
#include "tools/ctl/Ctl.h"
#include "tools/ctl/CtlOptions.h"
#include "ui/Container.h"
#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace ctl {
namespace {

// Stands in for a control of the program's own, which this tool cannot build.
class Placeholder : public ui::Container {
  public:
    explicit Placeholder(std::string element) : element_(std::move(element)) {}
    // The class printed for a placeholder is the element name it was made for.
    std::string_view GetClass() const override { return element_; }
    // Attributes the base container reports as Unknown count as accepted, so a program control's
    // own attributes do not fail the build. Other results, such as a rejected value of a known
    // attribute, pass through unchanged.
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override {
        const ui::AttrResult result = Container::SetAttribute(name, value);
        return result == ui::AttrResult::Unknown ? ui::AttrResult::Ok : result;  // its own attributes
    }

  private:
    std::string element_;
};

class PlaceholderCallback : public ui::IBuilderCallback {
  public:
    // Every element handed to this callback becomes a Placeholder carrying that element name.
    std::unique_ptr<ui::Control> CreateControl(std::string_view elementName) override {
        return std::make_unique<Placeholder>(std::string(elementName));
    }
};

// One line per control in pre-order. The "{:{}}" field pads an empty string to depth*2 spaces. A
// visible control of class C named ok at depth 1, with rectangle 10,20,80,24 and no text id,
// prints "  C ok 10,20,80,24 1 -".
void Print(const ui::Control& control, int depth, std::ostream& out) {
    const ui::Rect r = control.GetPos();
    const std::string textId = control.GetTextId();
    out << fmt::format("{:{}}{} {} {},{},{},{} {} {}\n", "", depth * 2, control.GetClass(),
                       control.GetName().empty() ? "-" : control.GetName(), r.x, r.y, r.w, r.h,
                       control.IsVisible() ? 1 : 0, textId.empty() ? "-" : textId);
    // Only containers are descended into, and their children are visited in index order.
    if (auto* container = dynamic_cast<const ui::Container*>(&control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            Print(*container->GetItemAt(i), depth + 1, out);
        }
    }
}

// A relative FILE is the user's own path first (a shell completes it from the current folder), then a
// path in the skin folder; a NAME of res.xml comes last. Whatever is found nowhere goes to the builder
// as given, which names the file it could not open.
std::string LayoutPath(const std::string& target, const ui::ResourceManager& resources) {
    namespace fs = std::filesystem;
    // Backslashes become slashes before any check, so "dlg\main.xml" and "dlg/main.xml" resolve
    // alike.
    std::string file = target;
    std::replace(file.begin(), file.end(), '\\', '/');
    if (fs::path(file).is_absolute()) {
        return file;
    }
    std::error_code ec;
    // The current-folder path is tried before the skin-folder one. A failed check sets ec and
    // counts as "not a file", so an unreadable candidate is skipped rather than reported. A found
    // file is returned absolute and normalized.
    for (const fs::path& candidate : {fs::path(file), fs::path(resources.GetSkinFolder()) / file}) {
        if (fs::is_regular_file(candidate, ec)) {
            return fs::absolute(candidate, ec).lexically_normal().string();
        }
    }
    // The untouched target, backslashes included, goes to the builder.
    return target;
}

int Usage(std::ostream& err, std::string_view problem) {
    PrintError(err, fmt::format("{} (usage: debug layout {})", problem, kLayoutUsage));
    return kExitUsage;
}

}  // namespace

int RunDebugLayout(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    int dpi = 96;
    bool placeholders = false;
    std::string target;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--dpi") {
            // A missing value and a value over 960 both leave nullopt, and values under 48 are
            // rejected after parsing. The same message covers all three cases.
            auto value = i + 1 < args.size() ? ParseNumber(args[i + 1], 960) : std::nullopt;
            if (!value || *value < 48) {
                return Usage(err, "--dpi needs a number from 48 to 960");
            }
            dpi = static_cast<int>(*value);
            // Skips the value just consumed.
            ++i;
        } else if (args[i] == "--placeholders") {
            placeholders = true;
        } else if (target.empty() && !args[i].starts_with("--")) {
            target = args[i];
        } else {
            return Usage(err, fmt::format("unexpected argument '{}'", args[i]));
        }
    }
    if (target.empty()) {
        return Usage(err, "a layout file or resource name is needed");
    }
    ui::ResourceManager resources;
    resources.SetSkinFolder(folders::DataFolder() + "skin/");
    std::string error;
    // The index is loaded before the build, so a broken skin folder is reported as its own error.
    if (!resources.LoadIndex(&error)) {
        PrintError(err, error);
        return kExitUsage;
    }
    ui::PaintManager manager;
    manager.SetDpi(dpi);
    manager.SetResources(&resources);
    ui::LayoutBuilder builder(manager, resources);
    // Applying window attributes is what lets GetInitialSize below return the size of the layout's
    // <Window>.
    builder.SetApplyWindowAttributes(true);
    PlaceholderCallback callback;
    // Without --placeholders no callback is given. An element the toolkit does not know then makes
    // Build return nothing, and its error is printed.
    auto root = builder.Build(LayoutPath(target, resources), placeholders ? &callback : nullptr);
    if (!root) {
        PrintError(err, builder.GetError());
        return kExitUsage;
    }
    const ui::Size size = manager.GetInitialSize();
    // The initial size is scaled with the DPI set above. The client size is set before AttachRoot
    // and UpdateLayout, so the single layout pass works on that area.
    manager.SetClientSize({manager.Scale(size.cx), manager.Scale(size.cy)});
    manager.AttachRoot(std::move(root));
    manager.UpdateLayout();
    Print(*manager.GetRoot(), 0, out);
    return kExitOk;
}

}  // namespace ctl
