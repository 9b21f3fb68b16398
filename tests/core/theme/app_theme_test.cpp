/*
 * Checks the app theme from colour maths up to live switching: fixed and generated colour roles,
 * component settings, the hue, chroma and tone conversions behind them, and the choice between
 * light and dark. Qt Test runs a slot once for each row that its matching _data slot adds, and the
 * row's values reach the slot through QFETCH. The brightness tests work on process-wide state,
 * namely the VUDAR_BRIGHTNESS variable, the application palette and the shared SystemBrightness
 * object, so they put back what they change.
 */
#include "core/theme/app_theme.h"
#include "core/theme/hct.h"
#include "core/theme/system_brightness.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using vudar::AppTheme;
using vudar::Brightness;
using namespace vudar::theme;

namespace {

// Takes the largest single-channel gap and ignores alpha. For 0xff5a64ff and 0xff5b62ff the gaps
// are 1, 2 and 0, so the distance is 2.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Restores the variable whatever the test did with it.
struct EnvGuard {
    // Must stay the first member: members initialise in declaration order, and both saved and had
    // are read through name after the argument has been moved into it.
    QByteArray name;
    QByteArray saved;
    // Tells an unset variable from one set to an empty value, since qgetenv gives an empty array
    // for both. Without it the destructor could leave an empty variable where there was none.
    bool had;
    explicit EnvGuard(QByteArray n) : name(std::move(n)), saved(qgetenv(name)), had(qEnvironmentVariableIsSet(name)) {}
    ~EnvGuard() { had ? qputenv(name, saved) : qunsetenv(name); }
};

} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private slots:
    void fixedRoles_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QColor>("expected");
        // Values must follow the column order and types; Qt Test stores a streamed string literal
        // as a QString, which fits the role column.
        QTest::newRow("light primary is the seed") << false << "primary" << QColor(0x115E59);
        QTest::newRow("light secondary") << false << "secondary" << QColor(0x815E21);
        QTest::newRow("dark secondary") << true << "secondary" << QColor(0xD4A64E);
        QTest::newRow("light surface") << false << "surface" << QColor(Qt::white);
        QTest::newRow("dark surface") << true << "surface" << QColor(0x131D2B);
        QTest::newRow("light page") << false << "page" << QColor(0xF4F7FB);
        QTest::newRow("dark page") << true << "page" << QColor(0x0E1622);
    }

    void fixedRoles()
    {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        QFETCH(QColor, expected);
        const AppTheme t = dark ? AppTheme::dark() : AppTheme::light();
        // Any role other than the three named here reads the page background, which is how the
        // "page" rows work. A row for a new role needs its own branch.
        const QColor actual = role == "primary" ? t.colors.primary
                              : role == "secondary" ? t.colors.secondary
                              : role == "surface"   ? t.colors.surface
                                                    : t.pageBackground;
        // A QColor built from a plain RGB number is opaque, so comparing rgba() also requires the
        // role to have full alpha.
        QCOMPARE(actual.rgba(), expected.rgba());
        QCOMPARE(t.isDark(), dark);
    }

    void componentSettings_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // One set of expectations serves both themes because the colours are compared with the theme's
    // own roles, not with literals.
    void componentSettings()
    {
        QFETCH(bool, dark);
        const AppTheme t = dark ? AppTheme::dark() : AppTheme::light();
        QCOMPARE(t.appBar.background, t.colors.surface);
        QCOMPARE(t.appBar.foreground, t.colors.onSurface);
        QCOMPARE(t.appBar.elevation, 0.0);
        QVERIFY(!t.appBar.centerTitle);

        QCOMPARE(t.card.color, t.colors.surface);
        QCOMPARE(t.card.radius, 16.0);
        QCOMPARE(t.card.borderWidth, 1.0);
        QCOMPARE(t.card.border, t.colors.outlineVariant);
        QCOMPARE(t.card.elevation, 0.0);
        QCOMPARE(t.card.margin, 0.0);

        QCOMPARE(t.textField.fill, t.colors.surface);
        QCOMPARE(t.textField.radius, 12.0);
        QCOMPARE(t.textField.border, t.colors.outlineVariant);

        QCOMPARE(t.navigationBar.height, 68.0);
        QCOMPARE(t.navigationBar.background, t.colors.surface);
        // rgb() drops the alpha, so the tint is matched here and its opacity, 12 percent after
        // rounding, on the next line.
        QCOMPARE(t.navigationBar.indicator.rgb(), t.colors.primary.rgb());
        QCOMPARE(qRound(t.navigationBar.indicator.alphaF() * 100), 12);
        QCOMPARE(t.navigationBar.labelPixelSize, 12);
        QCOMPARE(t.navigationBar.labelWeight, 600);
    }

    void generatedRolesFollowTheSeed()
    {
        const auto seed = Cam16::fromArgb(AppTheme::kSeed);
        const AppTheme light = AppTheme::light();
        const AppTheme dark = AppTheme::dark();

        // The dark primary: the seed's hue, lightened to tone 80.
        const auto darkPrimary = Cam16::fromArgb(dark.colors.primary.rgb());
        // Plain subtraction does not wrap at 360 degrees, so this check suits a seed whose hue
        // lies well away from 0.
        QVERIFY(std::abs(darkPrimary.hue - seed.hue) < 3);
        QVERIFY(std::abs(lstarFromArgb(dark.colors.primary.rgb()) - 80) < 1);

        // Readable pairs: "on" colours sit far from their backgrounds in tone.
        const auto toneGap = [](const QColor &a, const QColor &b) {
            // The absolute value lets the same limits serve both themes, whichever colour of the
            // pair is lighter. The light surface is white, tone 100, so a gap above 60 forces its
            // onSurface below tone 40.
            return std::abs(lstarFromArgb(a.rgb()) - lstarFromArgb(b.rgb()));
        };
        for (const AppTheme *t : {&light, &dark}) {
            QVERIFY(toneGap(t->colors.primary, t->colors.onPrimary) > 45);
            QVERIFY(toneGap(t->colors.surface, t->colors.onSurface) > 60);
            QVERIFY(toneGap(t->colors.primaryContainer, t->colors.onPrimaryContainer) > 55);
            QVERIFY(toneGap(t->colors.error, t->colors.onError) > 45);
            QVERIFY(toneGap(t->colors.surface, t->colors.outline) > 25);
        }
        // Neutral roles carry only a trace of the seed's hue.
        QVERIFY(Cam16::fromArgb(light.colors.outlineVariant.rgb()).chroma < 10);
        // Pure red has hue 27.4 in the reference table below, so this bound keeps the error role
        // among the reds.
        QVERIFY(Cam16::fromArgb(light.colors.error.rgb()).hue < 40);
    }

    void cam16MatchesReferenceValues_data()
    {
        QTest::addColumn<uint>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("j");
        QTest::newRow("red") << 0xffff0000u << 27.408 << 113.357 << 46.445;
        QTest::newRow("green") << 0xff00ff00u << 142.139 << 108.410 << 79.331;
        QTest::newRow("blue") << 0xff0000ffu << 282.788 << 87.230 << 25.465;
        // The last value is written 100.0 because Qt Test matches each value's type against its
        // column, and an int would not fit a double column.
        QTest::newRow("white") << 0xffffffffu << 209.492 << 2.869 << 100.0;
    }

    void cam16MatchesReferenceValues()
    {
        QFETCH(uint, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, j);
        const auto cam = Cam16::fromArgb(argb);
        QVERIFY2(std::abs(cam.hue - hue) < 0.01, qPrintable(QString::number(cam.hue)));
        QVERIFY2(std::abs(cam.chroma - chroma) < 0.01, qPrintable(QString::number(cam.chroma)));
        QVERIFY2(std::abs(cam.j - j) < 0.01, qPrintable(QString::number(cam.j)));
        // Goes back from the computed, unrounded values, and the 8-bit colour must return exactly.
        // Note the argument order: j, chroma, hue.
        QCOMPARE(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), QRgb(argb));
    }

    void tonalPaletteOfBlue_data()
    {
        QTest::addColumn<int>("tone");
        QTest::addColumn<uint>("reference");
        // Tones 100 and 0 leave no room for chroma, so the blue palette ends in pure white and
        // pure black.
        const std::pair<int, uint> rows[] = {{100, 0xffffffff}, {95, 0xfff1efff}, {90, 0xffe0e0ff}, {80, 0xffbec2ff},
                                             {70, 0xff9da3ff},  {60, 0xff7c84ff}, {50, 0xff5a64ff}, {40, 0xff343dff},
                                             {30, 0xff0000ef},  {20, 0xff0001ac}, {10, 0xff00006e}, {0, 0xff000000}};
        for (auto [tone, ref] : rows)
            QTest::addRow("tone %d", tone) << tone << ref;
    }

    void tonalPaletteOfBlue()
    {
        QFETCH(int, tone);
        QFETCH(uint, reference);
        const auto blue = Cam16::fromArgb(0xff0000ff);
        const QRgb got = TonalPalette(blue.hue, blue.chroma).tone(tone);
        // The bisection solver lands within a step or two of the reference per channel.
        QVERIFY2(channelDistance(got, reference) <= 2, qPrintable(QString::number(got, 16)));
        // Checked apart from the channels because they weigh differently: one step of green moves
        // the tone far more than one step of blue.
        QVERIFY(std::abs(lstarFromArgb(got) - tone) < 0.5);
    }

    void brightnessOfPalette_data()
    {
        QTest::addColumn<QColor>("window");
        QTest::addColumn<Brightness>("expected");
        // The greys sit well away from the middle, so these rows do not pin down the exact point
        // where light turns to dark.
        QTest::newRow("light grey") << QColor(0xEFEFEF) << Brightness::Light;
        QTest::newRow("white") << QColor(Qt::white) << Brightness::Light;
        QTest::newRow("dark grey") << QColor(0x2D2D2D) << Brightness::Dark;
        QTest::newRow("black") << QColor(Qt::black) << Brightness::Dark;
    }

    void brightnessOfPalette()
    {
        QFETCH(QColor, window);
        QFETCH(Brightness, expected);
        QPalette p;
        // Without a colour group, setColor fills the active, inactive and disabled groups alike,
        // so the result does not depend on which one is read.
        p.setColor(QPalette::Window, window);
        QCOMPARE(vudar::brightnessOfPalette(p), expected);
    }

    void environmentOverridesThePalette()
    {
        EnvGuard guard("VUDAR_BRIGHTNESS");
        qputenv("VUDAR_BRIGHTNESS", "dark");
        QCOMPARE(vudar::systemBrightness(), Brightness::Dark);
        qputenv("VUDAR_BRIGHTNESS", "light");
        QCOMPARE(vudar::systemBrightness(), Brightness::Light);
        qputenv("VUDAR_BRIGHTNESS", "whatever");
        // An unrecognised value falls back to the palette. The expectation is computed because the
        // platform decides which palette the test starts with.
        QCOMPARE(vudar::systemBrightness(), vudar::brightnessOfPalette(QGuiApplication::palette()));
    }

    void followsTheApplicationPalette()
    {
        EnvGuard guard("VUDAR_BRIGHTNESS");
        // Cleared before the brightness is read, since "dark" or "light" in the variable takes
        // precedence over the palette in systemBrightness().
        qunsetenv("VUDAR_BRIGHTNESS");
        const QPalette original = QGuiApplication::palette();
        auto *system = vudar::SystemBrightness::instance();
        QCOMPARE(system->value(), vudar::brightnessOfPalette(original));
        QSignalSpy changed(system, &vudar::SystemBrightness::changed);

        QPalette dark = original;
        dark.setColor(QPalette::Window, QColor(0x202020));
        QGuiApplication::setPalette(dark);
        // Keeps processing events until the value matches or the wait times out, so the change
        // need not arrive within setPalette itself.
        QTRY_COMPARE(system->value(), Brightness::Dark);
        QPalette light = original;
        light.setColor(QPalette::Window, QColor(0xF0F0F0));
        QGuiApplication::setPalette(light);
        QTRY_COMPARE(system->value(), Brightness::Light);
        // The signal counts real changes only. Starting dark, the first palette changes nothing
        // and the second gives 1; starting light, both change the value and give 2. It is read
        // before the override calls below, which change the value too.
        QCOMPARE(changed.count(), vudar::brightnessOfPalette(original) == Brightness::Dark ? 1 : 2);

        // The palette is light at this point, so a dark answer can only come from the override;
        // clearing it with nullopt brings the palette's answer back.
        system->setOverride(Brightness::Dark);
        QCOMPARE(system->value(), Brightness::Dark);
        system->setOverride(std::nullopt);
        QCOMPARE(system->value(), Brightness::Light);
        QGuiApplication::setPalette(original);
    }

    void blendingBetweenThemes()
    {
        const AppTheme light = AppTheme::light();
        const AppTheme dark = AppTheme::dark();
        QCOMPARE(AppTheme::lerp(light, dark, 0).colors.surface, light.colors.surface);
        QCOMPARE(AppTheme::lerp(light, dark, 1), dark);
        const AppTheme mid = AppTheme::lerp(light, dark, 0.5);
        // The halfway blend already counts as dark.
        QVERIFY(mid.isDark());
        // The page's red runs from 244 to 14, so the middle is 129, about 0.506. The tolerance of
        // 0.01 allows roughly two 8-bit steps of rounding.
        QVERIFY(std::abs(mid.pageBackground.redF() - (light.pageBackground.redF() + dark.pageBackground.redF()) / 2) < 0.01);
    }
};

// Unlike the guiless variant, this creates a GUI application object, which the palette tests rely
// on.
QTEST_MAIN(AppThemeTest)
#include "app_theme_test.moc"
