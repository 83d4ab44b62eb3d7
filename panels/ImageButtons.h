#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ui/Button.h"
#include "ui/ImageDescription.h"

namespace panels {

// The pixel size of a skin image, from whoever can load images (the renderer); tests set their own.
using ImageSizeQuery = std::function<std::optional<ui::Size>(std::string_view image)>;
void SetImageSizeQuery(ImageSizeQuery query);
std::optional<ui::Size> QueryImageSize(std::string_view image);

}  // namespace panels

// A button with an extra image ("handimage") drawn over its state image; entering and leaving send
// "msenter" and "msleave".
class CHandImgButtonUI : public ui::Button {
  public:
    std::string_view GetClass() const override { return "HandImgButton"; }

    const std::string& GetHandImage() const { return handImage_; }
    void SetHandImage(std::string description);

    void DoEvent(ui::UiEvent& event) override;
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    std::string handImage_;
};

// A button showing a window of an image larger than itself; dragging within it pans the window, which
// never leaves the image.
class CHandImgSelectButtonUI : public ui::Button {
  public:
    std::string_view GetClass() const override { return "HandImgSelectButton"; }

    const std::string& GetImageName() const { return imageName_; }
    ui::Size GetImageSize() const { return imageSize_; }
    // The visible window of the image (source rectangle, left,top,right,bottom).
    const ui::Edges& GetWindow() const { return window_; }
    // What the renderer draws over the state image.
    const std::string& GetDescription() const { return description_; }
    const std::string& GetCursor() const { return cursor_; }
    bool IsDragging() const { return dragging_; }

    void SetHandImage(std::string name);
    // Moves the window as a drag from the last pointer position to point does.
    void PanTo(ui::Point point);

    void DoEvent(ui::UiEvent& event) override;
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    void Describe();
    std::string imageName_;
    ui::Size imageSize_{};
    ui::Edges window_{};
    std::string description_;
    std::string cursor_;
    bool captured_ = false;
    bool dragging_ = false;
    ui::Point last_{};
};

// A macro option button; it keeps its "redioimage" for the renderer.
class CRedioMacroButtonUI : public ui::Button {
  public:
    std::string_view GetClass() const override { return "RedioMacroButton"; }
    const std::string& GetRedioImage() const { return redioImage_; }
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override;

  private:
    std::string redioImage_;
};
