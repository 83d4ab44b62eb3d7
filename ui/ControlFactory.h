#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Control.h"

namespace ui {

// The process-wide table of the program's own control classes: a layout element of a registered name is
// made by its creator when neither the built-in controls nor the builder callback know it.
class ControlFactory {
  public:
    using Creator = std::function<std::unique_ptr<Control>()>;

    // False (and the first registration stays) when the name is taken or empty.
    static bool Register(std::string name, Creator creator);
    static void Unregister(std::string_view name);
    static std::unique_ptr<Control> Create(std::string_view name);  // null when unknown
    static bool IsRegistered(std::string_view name);
    static std::vector<std::string> Names();  // in registration order
};

// The toolkit's own controls by element name ("VerticalLayout", "Button", ...); null when not one.
std::unique_ptr<Control> CreateBuiltinControl(std::string_view name);

}  // namespace ui
