/*
 * Loads, caches and paints skin images through a QPainter. Find reads each resolved path once into
 * an Entry that holds an SVG picture or a raster image. It keeps the entry even when loading
 * fails, with an empty size, so later lookups return null without rereading the file. Draw paints
 * an entry or a source part of it. DrawNine and DrawTiled cut or repeat a source over a target and
 * call Draw for each piece. DrawDescription picks masked, nine-part, tiled or plain drawing for a
 * parsed image description. InstallImageSizeQuery answers size queries by reading the files
 * directly, outside this cache.
 */
#include "panels/qt/SkinImages.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>

#include "ui/ResourceManager.h"

namespace panels::qt {

namespace {

bool IsSvg(const std::string& path) {
    // The match ignores case, so "a.SVG" is drawn as SVG. Every other extension is tried as a
    // raster image.
    return QString::fromStdString(path).endsWith(".svg", Qt::CaseInsensitive);
}

QRectF FromEdges(const ui::Edges& e) {
    // Edges are corner coordinates, not a size: left 2 and right 10 give a width of 8.
    return QRectF(QPointF(e.left, e.top), QPointF(e.right, e.bottom));
}

}  // namespace

SkinImages::SkinImages(QObject* parent) : QObject(parent) {}

SkinImages& SkinImages::Instance() {
    // Owned by the application, so tests that make a new one get a new store.
    static QPointer<SkinImages> instance;
    if (instance.isNull()) {
        instance = new SkinImages(QCoreApplication::instance());
    }
    return *instance;
}

SkinImages::Entry* SkinImages::Find(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) {
        auto entry = std::make_unique<Entry>();
        const QString file = QString::fromStdString(path);
        if (IsSvg(path)) {
            entry->svg = std::make_unique<ui::qt::SvgPicture>(file);
            if (entry->svg->IsValid()) {
                entry->size = entry->svg->DefaultSize();
            } else {
                // An SVG that does not parse is dropped, so the entry keeps an empty size and
                // counts as missing.
                entry->svg.reset();
            }
        } else if (entry->raster.load(file)) {
            entry->size = entry->raster.size();
        }
        // Failed loads are stored too, so a missing file is tried only once for each path.
        it = entries_.emplace(path, std::move(entry)).first;
    }
    Entry* entry = it->second.get();
    return entry->size.isEmpty() ? nullptr : entry;
}

std::optional<QSize> SkinImages::NaturalSize(const std::string& path) {
    const Entry* entry = Find(path);
    return entry != nullptr ? std::optional<QSize>(entry->size) : std::nullopt;
}

bool SkinImages::Draw(QPainter& painter, const QRectF& target, const std::string& path,
                      const std::optional<QRectF>& source) {
    Entry* entry = Find(path);
    // An empty target paints nothing but still returns true for a loadable image. The result
    // reports loading, not painting.
    if (entry == nullptr || target.isEmpty()) {
        return entry != nullptr;
    }
    const QRectF whole(QPointF(0, 0), QSizeF(entry->size));
    // The source is cut to the image's bounds. On a 100×50 image, source (90,0,20,10) becomes
    // (90,0,10,10).
    const QRectF part = source ? source->intersected(whole) : whole;
    if (part.isEmpty()) {
        return true;
    }
    if (entry->svg) {
        // The whole drawing scaled so that the part lands on target, clipped to target.
        const double sx = target.width() / part.width();
        const double sy = target.height() / part.height();
        const QRectF full(target.x() - part.x() * sx, target.y() - part.y() * sy, whole.width() * sx,
                          whole.height() * sy);
        painter.save();
        painter.setClipRect(target, Qt::IntersectClip);
        // The picture is asked for an image at full's size and the device's pixel ratio, so the
        // SVG is rasterised at device resolution.
        painter.drawImage(full.topLeft(), entry->svg->At(full.size(), painter.device()->devicePixelRatioF()));
        painter.restore();
    } else {
        // Raster images are scaled by Qt from the part straight onto the target.
        painter.drawImage(target, entry->raster, part);
    }
    return true;
}

const QImage& SkinImages::Masked(const std::string& path, const QImage& raster, uint32_t mask) {
    auto key = std::make_tuple(path, mask);
    auto it = masked_.find(key);
    if (it == masked_.end()) {
        // ARGB32 makes every scanline a row of 32-bit QRgb values that can be rewritten in place.
        QImage image = raster.convertToFormat(QImage::Format_ARGB32);
        // Only the colour bytes are compared; the mask's alpha byte is ignored. With mask
        // 0xFFFF00FF, a pixel 0x80FF00FF matches and becomes fully transparent.
        const QRgb transparent = mask & 0x00FFFFFFu;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if ((line[x] & 0x00FFFFFFu) == transparent) {
                    line[x] = 0;
                }
            }
        }
        // Masked copies are cached by path and mask, so each pair is converted only once.
        it = masked_.emplace(std::move(key), std::move(image)).first;
    }
    return it->second;
}

void SkinImages::DrawNine(QPainter& painter, const QRectF& target, const std::string& path,
                          const QRectF& source, const ui::Edges& corner, bool hole, int dpi) {
    // Corner widths stay in source pixels for the source cuts and are scaled by dpi only for the
    // target cuts.
    const ui::Edges c = ui::ScaleForDpi(corner, dpi);
    // Four cut positions per axis make three by three cells. For example, a 30-wide source with
    // 5-pixel corners cuts at 0, 5, 25, 30, and a 100-wide target with scaled corners of 10 cuts
    // at 0, 10, 90, 100. The middle column then stretches from 20 to 80.
    const double sx[4] = {source.left(), source.left() + corner.left, source.right() - corner.right,
                          source.right()};
    const double sy[4] = {source.top(), source.top() + corner.top, source.bottom() - corner.bottom,
                          source.bottom()};
    const double tx[4] = {target.left(), target.left() + c.left, target.right() - c.right, target.right()};
    const double ty[4] = {target.top(), target.top() + c.top, target.bottom() - c.bottom, target.bottom()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (hole && row == 1 && col == 1) {
                continue;
            }
            const QRectF to(QPointF(tx[col], ty[row]), QPointF(tx[col + 1], ty[row + 1]));
            const QRectF from(QPointF(sx[col], sy[row]), QPointF(sx[col + 1], sy[row + 1]));
            // Cells with no extent are skipped, such as a zero corner or a target narrower than
            // its corners.
            if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0) {
                Draw(painter, to, path, from);
            }
        }
    }
}

void SkinImages::DrawTiled(QPainter& painter, const QRectF& target, const std::string& path,
                           const QRectF& source, bool xtiled, bool ytiled, int dpi) {
    // The tile width is the source width scaled for dpi, at least 1 so the loop always advances.
    // An untiled axis uses one tile the size of the target.
    const double w =
        xtiled ? std::max(1, ui::ScaleForDpi(static_cast<int>(source.width()), dpi)) : target.width();
    const double h =
        ytiled ? std::max(1, ui::ScaleForDpi(static_cast<int>(source.height()), dpi)) : target.height();
    painter.save();
    // The clip trims the last partial tile. A 100-wide target with 30-wide tiles draws at 0, 30,
    // 60 and 90, and the last tile shows only 10.
    painter.setClipRect(target, Qt::IntersectClip);
    for (double y = target.top(); y < target.bottom(); y += h) {
        for (double x = target.left(); x < target.right(); x += w) {
            Draw(painter, QRectF(x, y, w, h), path, source);
        }
    }
    painter.restore();
}

bool SkinImages::DrawDescription(QPainter& painter, const QRect& control, const ui::ImageDescription& image,
                                 const ui::ResourceManager& resources, int dpi) {
    if (image.file.empty()) {
        return false;
    }
    const std::string path = resources.ResolvePath(image.file);
    // Loading goes through the cache by resolved path, so a missing file returns false before any
    // painting.
    Entry* entry = Find(path);
    if (entry == nullptr) {
        return false;
    }
    const ui::Rect area =
        ui::OverlayDestRect({control.x(), control.y(), control.width(), control.height()}, image.dest, dpi);
    const QRectF target(area.x, area.y, area.w, area.h);
    // With no source given, the whole image is drawn.
    const QRectF source =
        image.source ? FromEdges(*image.source) : QRectF(QPointF(0, 0), QSizeF(entry->size));
    painter.save();
    // This multiplies the painter's opacity: fade 255 keeps it, 0 hides the image, and values in
    // between scale it.
    painter.setOpacity(painter.opacity() * image.fade / 255.0);
    // A mask applies only to raster images and takes precedence, so a masked raster ignores corner
    // and tiling settings. Its source is passed without being cut to the image's bounds.
    if (image.mask != 0 && !entry->svg) {
        painter.drawImage(target, Masked(path, entry->raster, image.mask), source);
    } else if (image.corner != ui::Edges{}) {
        DrawNine(painter, target, path, source, image.corner, image.hole, dpi);
    } else if (image.xtiled || image.ytiled) {
        DrawTiled(painter, target, path, source, image.xtiled, image.ytiled, dpi);
    } else {
        Draw(painter, target, path, source);
    }
    painter.restore();
    // True once the file loads, whether or not anything visible was painted.
    return true;
}

void InstallImageSizeQuery(const ui::ResourceManager& resources) {
    // The lambda keeps a reference to resources, so they must stay alive while the query is
    // installed.
    panels::SetImageSizeQuery([&resources](std::string_view image) -> std::optional<ui::Size> {
        auto description = ui::ParseImageDescription(image);
        if (!description || description->file.empty()) {
            return std::nullopt;
        }
        const std::string path = resources.ResolvePath(description->file);
        QSize size;
        if (IsSvg(path)) {
            QSvgRenderer svg(QString::fromStdString(path));
            size = svg.isValid() ? svg.defaultSize() : QSize();
        } else {
            // QImageReader reads the size from the file without decoding the pixels; an unreadable
            // file gives an invalid size.
            size = QImageReader(QString::fromStdString(path)).size();
        }
        // Invalid or zero sizes count as no answer.
        if (!size.isValid() || size.isEmpty()) {
            return std::nullopt;
        }
        return ui::Size{size.width(), size.height()};
    });
}

}  // namespace panels::qt
