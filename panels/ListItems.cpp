/*
 * Event handling for two kinds of list row. CComboEditContainerElementUI builds its children from
 * a layout file once it joins a window and keeps three named controls for callers. When it takes
 * no mouse input it passes mouse and focus events to its parent; otherwise it handles selection,
 * activation and hover itself. CCloudShareListItemUI tracks hover and reports the frame colour its
 * owner list's item style gives.
 */
#include "panels/ListItems.h"

#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/ResourceManager.h"

namespace {

// The events a row with mouse input off hands to its parent in DoEvent; key, timer and any other
// events are still handled by the row itself.
bool IsMouseOrFocus(ui::EventType type) {
    switch (type) {
        case ui::EventType::MouseMove:
        case ui::EventType::MouseEnter:
        case ui::EventType::MouseLeave:
        case ui::EventType::ButtonDown:
        case ui::EventType::ButtonUp:
        case ui::EventType::DoubleClick:
        case ui::EventType::ContextMenu:
        case ui::EventType::SetFocus:
        case ui::EventType::KillFocus:
            return true;
        default:
            return false;
    }
}

}  // namespace

void CComboEditContainerElementUI::DoInit() {
    ui::PaintManager* manager = GetManager();
    // Without a manager or its resources nothing is built: the row keeps its current children and
    // the three cached controls keep their values.
    if (manager == nullptr || manager->GetResources() == nullptr) {
        return;
    }
    ui::LayoutBuilder builder(*manager, *manager->GetResources());
    auto content = builder.Build(kContentLayout);
    // On a failed build the error is kept for GetContentError, and the old children stay because
    // RemoveAll has not run yet.
    if (!content) {
        contentError_ = builder.GetError();
        return;
    }
    // Old children are removed only once the new content exists, so a build failure never leaves
    // the row empty.
    RemoveAll();
    Add(std::move(content));
    // Looked up in the whole window, as the rows' content shares its names.
    text1_ = manager->FindControl("text1");
    text2_ = manager->FindControl("text2");
    delayEdit_ = manager->FindControl("delay_edit");
}

ui::AttrResult CComboEditContainerElementUI::SetAttribute(std::string_view name, std::string_view value) {
    // These three image attributes are accepted and dropped, so they never reach
    // ListContainerElement; any other name, such as "height", goes to the base class.
    if (name == "normalimage" || name == "hotimage" || name == "selectedimage") {
        return ui::AttrResult::Ok;
    }
    return ListContainerElement::SetAttribute(name, value);
}

void CComboEditContainerElementUI::DoEvent(ui::UiEvent& event) {
    // These events skip hover, selection and clicks entirely while mouse input is off; without a
    // parent they are simply dropped.
    if (!IsMouseEnabled() && IsMouseOrFocus(event.type)) {
        if (ui::Container* owner = GetParent()) {
            owner->DoEvent(event);
        }
        return;
    }
    // A row disabled or hidden anywhere in its tree still swallows the cases below, except keys
    // other than Return, which fall through to Control::DoEvent.
    const bool enabled = IsEnabledInTree() && IsVisibleInTree();
    switch (event.type) {
        case ui::EventType::DoubleClick:
            if (enabled) {
                Activate();
                Invalidate();
            }
            return;
        case ui::EventType::KeyDown:
            if (enabled && event.key == ui::kKeyReturn) {
                Activate();
                Invalidate();
                SendNotify("return");
                return;
            }
            break;
        case ui::EventType::ButtonDown:
            if (enabled) {
                if ((event.modifiers & ui::kModControl) != 0) {
                    // The toolkit's lists hold one selected row: Ctrl toggles this one.
                    Select(!IsSelected());
                } else {
                    Select(true);
                }
            }
            return;
        // Mouse moves stop here, so neither base class sees them.
        case ui::EventType::MouseMove:
            return;
        case ui::EventType::ButtonUp:
            if (enabled) {
                // The click is reported on release, while selection already happened on the press.
                SendNotify("itemclick");
            }
            return;
        case ui::EventType::MouseEnter:
        case ui::EventType::MouseLeave:
            if (enabled) {
                // Enter sets hot_ and Leave clears it, but only while enabled, so a row disabled
                // while hovered keeps hot_ set.
                hot_ = event.type == ui::EventType::MouseEnter;
                Invalidate();
            }
            return;
        default:
            break;
    }
    Control::DoEvent(event);  // timer, context menu, focus notifications
}

std::optional<uint32_t> CCloudShareListItemUI::GetHoverFrameColor() {
    // Not hovered, or selected: no frame.
    if (!hot_ || IsSelected()) {
        return std::nullopt;
    }
    // The line colour comes from the owner's item style, so an owner that is not a ui::List gives
    // no frame.
    auto* list = dynamic_cast<ui::List*>(GetOwner());
    if (list == nullptr) {
        return std::nullopt;
    }
    auto color = ui::attr::Color(list->GetItemStyle().Get("itemlinecolor"));
    // A missing or unreadable colour, or one whose highest byte is zero (0x00FF0000), gives no
    // frame; 0xFFFF0000 gives one.
    if (!color || (*color >> 24) == 0) {
        return std::nullopt;
    }
    return color;
}

void CCloudShareListItemUI::DoEvent(ui::UiEvent& event) {
    switch (event.type) {
        case ui::EventType::MouseEnter:
            // Unlike the combo-edit row, leaving clears hot_ even when disabled, so the hover
            // frame cannot stick.
            if (IsEnabledInTree()) {
                hot_ = true;
                Invalidate();
            }
            return;
        case ui::EventType::MouseLeave:
            hot_ = false;
            Invalidate();
            return;
        case ui::EventType::ContextMenu:
            Control::DoEvent(event);  // "menu" with the event's parameters when enabled
            return;
        default:
            // Clicks, keys and every other event go to the base list element.
            ListContainerElement::DoEvent(event);
    }
}
