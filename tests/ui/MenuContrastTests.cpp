// Text on the menu window reaches a contrast of 4.5:1 against what it is drawn on, in light
// and dark palettes: the grounds are read from the window as drawn, the text colours from the
// labels that draw them.
#include "ui/WindowFixture.h"

#include "ui/Contrast.h"
#include "ui/MenuWindow.h"
#include "ui/PendingRow.h"

#include <QApplication>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <memory>

namespace lumaro::testing {
namespace {

// Starts from a palette derived from the window colour, which fills the roles not named here, such
// as the light and dark shades. setColor() without a group then sets each role for active,
// inactive and disabled widgets alike.
QPalette palette(const char* window, const char* text, const char* base, const char* alternate,
    const QColor& placeholder, const char* highlight)
{
    const QColor ground { QLatin1String(window) };
    QPalette made { ground, ground };
    made.setColor(QPalette::Window, QColor(QLatin1String(window)));
    made.setColor(QPalette::WindowText, QColor(QLatin1String(text)));
    made.setColor(QPalette::Base, QColor(QLatin1String(base)));
    made.setColor(QPalette::AlternateBase, QColor(QLatin1String(alternate)));
    made.setColor(QPalette::Text, QColor(QLatin1String(text)));
    made.setColor(QPalette::Button, QColor(QLatin1String(window)));
    made.setColor(QPalette::ButtonText, QColor(QLatin1String(text)));
    made.setColor(QPalette::PlaceholderText, placeholder);
    made.setColor(QPalette::Highlight, QColor(QLatin1String(highlight)));
    return made;
}

// For placeholder colours that let the ground through: the colour seen then depends on what lies
// beneath, so it has no contrast of its own.
QColor withAlpha(const char* colour, float alpha)
{
    QColor made { QLatin1String(colour) };
    made.setAlphaF(alpha);
    return made;
}

// The application's palette for the life of a test, the earlier one back afterwards.
class PaletteInUse {
public:
    // Must be made before the widgets of a test, so that they are drawn with this palette from the
    // start and are gone before the earlier one returns.
    explicit PaletteInUse(const QPalette& palette)
        : earlier_(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    // Runs on a failed ASSERT as well, which leaves the test early, so the next test does not
    // inherit the palette. Copying is ruled out because a copy would restore it a second time.
    ~PaletteInUse() { QApplication::setPalette(earlier_); }
    PaletteInUse(const PaletteInUse&) = delete;
    PaletteInUse& operator=(const PaletteInUse&) = delete;

private:
    QPalette earlier_;
};

TEST(MenuContrastTest, SecondaryTextAndTheBannerReadInLightAndDarkPalettes)
{
    // Made for its standard palette alone; it is not set as the application's style.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    struct Case {
        const char* name;
        QPalette palette;
    };
    // Two of these placeholders are too weak to be used as they are. #d8d8d8 on white has a
    // contrast of about 1.4:1, and white at half strength on #353535 about 4.4:1, just under the
    // limit. The labels pass only if their colour does not follow the placeholder blindly.
    const Case cases[] = {
        { "Fusion, light", fusion->standardPalette() },
        { "dark, placeholder at half the text",
            palette("#353535", "#ffffff", "#2a2a2a", "#424242", withAlpha("#ffffff", 0.5f), "#2a82da") },
        { "light desktop theme",
            palette("#f6f5f4", "#2e3436", "#ffffff", "#f6f5f4", withAlpha("#2e3436", 0.5f), "#3584e4") },
        { "dark desktop theme",
            palette("#2a2e32", "#fcfcfc", "#1b1e20", "#232629", QColor("#8a8e92"), "#3daee9") },
        { "light, faint placeholder",
            palette("#ffffff", "#202020", "#ffffff", "#f4f4f4", QColor("#d8d8d8"), "#308cc6") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PaletteInUse inUse(c.palette);
        // One proposal, one recent record and one error, so that every label named in the list
        // below exists in the window.
        Coordinator coordinator;
        coordinator.model().seedPending(
            { makeProposal(coordinator, "Scan_20240312_0001.pdf", "Facture EDF") });
        saveRecord(coordinator, "Relevé bancaire.pdf", "done");
        coordinator.model().reportError("Renommage impossible : le fichier a disparu.");
        LiveRecords records(coordinator.context());
        ui::MenuWindow window(coordinator.model(), records);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        letLayoutsSettle();
        // Taken once the window is exposed and laid out: before that, the rows would not be at the
        // places their geometry gives.
        const QImage picture = window.grab().toImage();
        const auto groundOf = [&](const char* name) {
            // Inside the element's padding, clear of its rounded corners and of what it holds.
            const auto* element = window.findChild<QWidget*>(QString::fromLatin1(name));
            const QPoint at = element->mapTo(&window, QPoint(3, element->height() / 2));
            // The picture is in device pixels and the point in logical ones. At a ratio of 2 the
            // point (3, 20) is read at pixel (6, 40).
            return picture.pixelColor(at * picture.devicePixelRatio());
        };
        const QColor windowGround = picture.pixelColor(2, 2);
        const QColor card = groundOf("pendingRow");
        const QColor banner = groundOf("errorBanner");
        // If the banner were drawn in the window's colour, the check of its text would pass
        // without testing a ground of its own.
        EXPECT_NE(banner, windowGround) << "the banner stands out";

        struct Text {
            const char* name;
            QColor ground;
        };
        const Text texts[] = {
            { "originalName", card },
            { "proposedName", card },
            { "pendingTitle", windowGround },
            { "recentTitle", windowGround },
            { "recordDate", windowGround },
            { "recordName", windowGround },
            { "errorText", banner },
        };
        for (const auto& text : texts) {
            SCOPED_TRACE(text.name);
            auto* label = window.findChild<QWidget*>(QString::fromLatin1(text.name));
            ASSERT_NE(label, nullptr);
            // A colour with transparency is first laid over its ground, since that is what the eye
            // sees. White at half strength on #353535 comes out near #9a9a9a, and it is this grey
            // that is measured.
            const QColor ink = ui::Contrast::over(label->palette().color(QPalette::WindowText), text.ground);
            EXPECT_GE(ui::Contrast::ratio(ink, text.ground), ui::Contrast::textMinimum)
                << ink.name().toStdString() << " on " << text.ground.name().toStdString();
        }
    }
}

} // namespace
} // namespace lumaro::testing
