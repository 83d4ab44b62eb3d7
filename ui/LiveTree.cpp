/*
 * Turns a live control tree into text lines for the tree request, one line per control.
 * DescribeControls starts a depth-first walk in Describe, which offsets each control's layout
 * rectangle by the given origin and formats it through FormatTreeEntry. Word keeps each fixed
 * field a single space-free token, and the free text goes last, so a reader can split the first
 * fields on spaces and take the rest of the line as the text.
 */
#include "ui/LiveTree.h"

#include <fmt/format.h>

#include <algorithm>

#include "ui/Container.h"
#include "ui/Control.h"
#include "ui/List.h"

namespace ui {
namespace {

// A word of the line: a name or class with a blank in it would shift every field after it.
std::string Word(std::string_view text) {
    // An empty field becomes "-" so the field count stays fixed: a name "" prints "-", and "my
    // btn" prints "my_btn".
    std::string word = text.empty() ? std::string("-") : std::string(text);
    // The cast makes bytes of 0x80 and above compare as large values, so UTF-8 letters are kept
    // and only spaces and control characters become '_'.
    std::replace_if(
        word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }, '_');
    return word;
}

void Describe(const Control& control, int depth, Point origin, std::vector<std::string>& lines) {
    Rect r = control.GetPos();
    r.x += origin.x;
    r.y += origin.y;
    const std::string text = control.GetText();
    lines.push_back(FormatTreeEntry({depth, control.GetClass(), control.GetName(), r,
                                     control.IsVisibleInTree(), control.IsEnabledInTree(), text}));
    const auto* container = dynamic_cast<const Container*>(&control);
    // A combo is a container, but the walk stops at it so its rows get no lines.
    if (container == nullptr || dynamic_cast<const Combo*>(&control) != nullptr) {
        return;
    }
    // Each child gets the same origin, not its parent's position added to it, and one more level
    // of depth.
    for (int i = 0; i < container->GetCount(); ++i) {
        Describe(*container->GetItemAt(i), depth + 1, origin, lines);
    }
}

}  // namespace

std::string FormatTreeWindow(std::string_view cls, const Rect& screen) {
    return fmt::format("window {} {},{},{},{}", Word(cls), screen.x, screen.y, screen.w, screen.h);
}

std::string FormatTreeEntry(const TreeEntry& entry) {
    std::string text(entry.text);
    // Only line breaks and tabs are replaced; ordinary spaces stay, since the text takes the whole
    // rest of the line.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    const Rect& r = entry.rect;
    std::string line =
        fmt::format("{} {} {} {},{},{},{} {} {}", entry.depth, Word(entry.cls), Word(entry.name), r.x, r.y,
                    r.w, r.h, entry.visible ? 1 : 0, entry.enabled ? 1 : 0);
    // With no text the line ends after ENABLED, with no trailing space.
    if (!text.empty()) {
        line += ' ' + text;
    }
    return line;
}

void DescribeControls(const Control& root, Point origin, std::vector<std::string>& lines) {
    Describe(root, 0, origin, lines);
}

}  // namespace ui
