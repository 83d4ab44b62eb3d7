/*
 * Keeps an ordered list of named painter factories: RegisterPainter appends one unless its name is
 * already listed, and CreatePainter asks each factory in registration order until one returns a
 * painter.
 */
#include "ui/qt/ControlPainter.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ui::qt {

namespace {

struct Registered {
    std::string name;
    PainterFactory factory;
};

// Filled on the UI thread at start-up, read there as widgets are made.
std::vector<Registered>& Registry() {
    static std::vector<Registered> registry;
    return registry;
}

}  // namespace

void RegisterPainter(const std::string& name, PainterFactory factory) {
    auto& registry = Registry();
    if (std::none_of(registry.begin(), registry.end(), [&](const Registered& r) { return r.name == name; })) {
        registry.push_back({name, std::move(factory)});
    }
}

std::unique_ptr<ControlPainter> CreatePainter(Control& control) {
    for (const Registered& r : Registry()) {
        // A factory that returns an empty pointer passes the control on to the next one in the
        // list.
        if (auto painter = r.factory(control)) {
            return painter;
        }
    }
    return nullptr;
}

}  // namespace ui::qt
