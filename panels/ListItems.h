#pragma once

#include <optional>

#include "ui/List.h"

// A list row whose content is built from "XML\CustomControlXML\ComboEditElementItem.xml" when it joins a
// window. While it takes no mouse input, mouse and focus events go to its list.
class CComboEditContainerElementUI : public ui::ListContainerElement {
  public:
    static constexpr const char* kContentLayout = "XML\\CustomControlXML\\ComboEditElementItem.xml";

    std::string_view GetClass() const override { return "ComboEditContainerElement"; }

    bool IsHot() const { return hot_; }
    // The content's build error, empty when it was built.
    const std::string& GetContentError() const { return contentError_; }
    ui::Control* GetText1() const { return text1_; }
    ui::Control* GetText2() const { return text2_; }
    ui::Control* GetDelayEdit() const { return delayEdit_; }

    void DoInit() override;
    void DoEvent(ui::UiEvent& event) override;
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    bool hot_ = false;
    std::string contentError_;
    ui::Control* text1_ = nullptr;
    ui::Control* text2_ = nullptr;
    ui::Control* delayEdit_ = nullptr;
};

// A row of the shared-profile list: hover state, and a 1-pixel frame while hovered and not selected
// when the list's row settings give a line colour.
class CCloudShareListItemUI : public ui::ListContainerElement {
  public:
    std::string_view GetClass() const override { return "CloudShareListItemUI"; }

    bool IsHot() const { return hot_; }
    // The frame's colour ("itemlinecolor" of the owner list), or nothing when no frame is drawn.
    std::optional<uint32_t> GetHoverFrameColor();

    void DoEvent(ui::UiEvent& event) override;

  private:
    bool hot_ = false;
};
