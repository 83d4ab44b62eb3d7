// The program's font family list as Qt resolves it: every text of every shipped language has a glyph for
// each of its characters (none drawn as a box), Chinese ones from the CJK family.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/FontTable.h"
#include "platform/Folders.h"
#include "ui/XmlFile.h"
#include "ui/qt/FontFamilies.h"

namespace {

TEST(QtFonts, FamilyListsSplitAtCommas) {
    EXPECT_EQ(ui::qt::FontFamilies("Inter, WenQuanYi Micro Hei"),
              QStringList({"Inter", "WenQuanYi Micro Hei"}));
    EXPECT_EQ(ui::qt::FontFamilies("Inter"), QStringList({"Inter"}));
    EXPECT_EQ(ui::qt::FontFamilies(" , Inter,,"), QStringList({"Inter"}));
    EXPECT_TRUE(ui::qt::FontFamilies("").isEmpty());
}

// The families that draw text, and how many characters had no glyph.
struct Shaped {
    QStringList families;
    int missing = 0;
};

Shaped Shape(const QString& text) {
    QFont font;
    font.setFamilies(ui::qt::FontFamilies(app::kFontFamily));
    font.setPixelSize(app::kDefaultFontSize);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped shaped;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (!shaped.families.contains(run.rawFont().familyName())) {
            shaped.families.append(run.rawFont().familyName());
        }
        for (quint32 glyph : run.glyphIndexes()) {
            shaped.missing += glyph == 0 ? 1 : 0;  // glyph 0 is the font's "missing" box
        }
    }
    return shaped;
}

TEST(QtFonts, EveryShippedTextHasAGlyphForEachCharacter) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int argc = 1;
    char name[] = "mousesorvek_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    const Shaped chinese = Shape(QString::fromUtf8("设备 Devices"));
    EXPECT_EQ(chinese.missing, 0);
    QStringList families = chinese.families;
    families.sort();
    EXPECT_EQ(families, QStringList({"Inter", "WenQuanYi Micro Hei"}))
        << "install fonts-inter and fonts-wqy-microhei (scripts/install-deps)";

    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        ui::XmlFile xml;
        ASSERT_TRUE(xml.Load(folders::DataFolder() + "skin/" + file)) << xml.Error();
        for (pugi::xml_node text : xml.Document().document_element().children("Text")) {
            const Shaped shaped = Shape(QString::fromUtf8(text.attribute("value").value()));
            EXPECT_EQ(shaped.missing, 0) << file << " " << text.attribute("id").value();
        }
    }
}

}  // namespace
