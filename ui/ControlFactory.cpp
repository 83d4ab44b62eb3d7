/*
 * Keeps a process-wide, mutex-guarded list of named control creators that callers add and remove
 * at run time, and a separate fixed table of the toolkit's own element names. Register,
 * Unregister, Create, IsRegistered and Names each lock the same registry; Create finds the creator
 * under the lock but calls it after releasing the lock. CreateBuiltinControl reads only the fixed
 * table, so a registered name that matches a built-in one does not change what it returns.
 */
#include "ui/ControlFactory.h"

#include <mutex>
#include <utility>

#include "ui/Button.h"
#include "ui/ColorPalette.h"
#include "ui/Container.h"
#include "ui/Edit.h"
#include "ui/Label.h"
#include "ui/List.h"
#include "ui/Slider.h"

namespace ui {
namespace {

// Name and creator pairs, searched linearly; the vector keeps the registration order that Names
// reports.
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<std::string, ControlFactory::Creator>> creators;
};

// A function-local static, so the registry is built on first use whatever order other statics
// start in.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <typename T>
std::unique_ptr<Control> Make() {
    return std::make_unique<T>();
}

struct Builtin {
    std::string_view name;
    std::unique_ptr<Control> (*create)();
};

// Each element name maps to exactly one class; a row added here makes that class creatable through
// CreateBuiltinControl.
constexpr Builtin kBuiltins[] = {
    {"Control", &Make<Control>},
    {"Container", &Make<Container>},
    {"VerticalLayout", &Make<VerticalLayout>},
    {"HorizontalLayout", &Make<HorizontalLayout>},
    {"TabLayout", &Make<TabLayout>},
    {"Label", &Make<Label>},
    {"Text", &Make<Text>},
    {"Button", &Make<Button>},
    {"Option", &Make<Option>},
    {"CheckBox", &Make<CheckBox>},
    {"Combo", &Make<Combo>},
    {"Edit", &Make<Edit>},
    {"RichEdit", &Make<RichEdit>},
    {"Progress", &Make<Progress>},
    {"Slider", &Make<Slider>},
    {"List", &Make<List>},
    {"ListLabelElement", &Make<ListLabelElement>},
    {"ListContainerElement", &Make<ListContainerElement>},
    {"ColorPalette", &Make<ColorPalette>},
    {"NativeHost", &Make<NativeHost>},
};

}  // namespace

bool ControlFactory::Register(std::string name, Creator creator) {
    // An empty name or an empty std::function is refused before the lock is taken.
    if (name.empty() || !creator) {
        return false;
    }
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // A taken name keeps its first creator; replacing it needs Unregister first.
    for (const auto& entry : registry.creators) {
        if (entry.first == name) {
            return false;
        }
    }
    registry.creators.emplace_back(std::move(name), std::move(creator));
    return true;
}

void ControlFactory::Unregister(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Removes every entry with that name; an unknown name leaves the list unchanged.
    std::erase_if(registry.creators, [name](const auto& entry) { return entry.first == name; });
}

std::unique_ptr<Control> ControlFactory::Create(std::string_view name) {
    Creator creator;
    {
        Registry& registry = TheRegistry();
        std::lock_guard lock(registry.mutex);
        for (const auto& entry : registry.creators) {
            if (entry.first == name) {
                creator = entry.second;
                break;
            }
        }
    }
    return creator ? creator() : nullptr;  // outside the lock: a creator may register in turn
}

bool ControlFactory::IsRegistered(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (const auto& entry : registry.creators) {
        if (entry.first == name) {
            return true;
        }
    }
    return false;
}

std::vector<std::string> ControlFactory::Names() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<std::string> names;
    for (const auto& entry : registry.creators) {
        names.push_back(entry.first);
    }
    return names;
}

std::unique_ptr<Control> CreateBuiltinControl(std::string_view name) {
    for (const Builtin& builtin : kBuiltins) {
        if (builtin.name == name) {
            return builtin.create();
        }
    }
    return nullptr;
}

}  // namespace ui
