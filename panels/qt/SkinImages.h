#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "panels/ImageButtons.h"
#include "ui/qt/SvgPicture.h"

class QPainter;

namespace ui {
class ResourceManager;
}

namespace panels::qt {

// The skin images the program's own controls draw: SVG rendered crisp at the size asked for, a window of
// an image (a source rectangle in the image's own pixels), and image descriptions. Files are read once;
// one that does not load is remembered as missing. Lives as long as the application object.
class SkinImages : public QObject {
  public:
    static SkinImages& Instance();

    // An SVG's own size or a raster's pixels; nothing when the file does not load.
    std::optional<QSize> NaturalSize(const std::string& path);
    // The whole image, or the source part of it, stretched over target. False when it does not load.
    bool Draw(QPainter& painter, const QRectF& target, const std::string& path,
              const std::optional<QRectF>& source = std::nullopt);
    // An image description over the control's rectangle (control pixels, dest in 96-dpi units): dest,
    // source, corner (nine parts, hole leaves the middle out), xtiled/ytiled, fade, and mask on raster
    // images. Paths are resolved through resources.
    bool DrawDescription(QPainter& painter, const QRect& control, const ui::ImageDescription& image,
                         const ui::ResourceManager& resources, int dpi);

  private:
    struct Entry {
        std::unique_ptr<ui::qt::SvgPicture> svg;
        QImage raster;
        QSize size;
    };
    explicit SkinImages(QObject* parent);
    Entry* Find(const std::string& path);
    const QImage& Masked(const std::string& path, const QImage& raster, uint32_t mask);
    void DrawNine(QPainter& painter, const QRectF& target, const std::string& path, const QRectF& source,
                  const ui::Edges& corner, bool hole, int dpi);
    void DrawTiled(QPainter& painter, const QRectF& target, const std::string& path, const QRectF& source,
                   bool xtiled, bool ytiled, int dpi);

    std::map<std::string, std::unique_ptr<Entry>> entries_;
    std::map<std::tuple<std::string, uint32_t>, QImage> masked_;
};

// Answers the controls' image size questions (an image larger than its button pans) from the skin
// folder; the program installs it before it builds its first window, and resources outlive it.
void InstallImageSizeQuery(const ui::ResourceManager& resources);

}  // namespace panels::qt
