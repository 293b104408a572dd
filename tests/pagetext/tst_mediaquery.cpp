// Media query lists against the screen the page text is read on: 1280x800, 1dppx, light,
// a fine pointer that hovers. Each row is one list and whether it holds.
#include "MediaQuery.h"

#include <QtTest>

// Qt Test pairs the two slots by name: it calls applies_data() once to fill the table, then
// applies() once for each row. A slot renamed without its partner loses the pairing, and QFETCH
// then finds no data.
class TestMediaQuery : public QObject
{
    Q_OBJECT

private slots:
    void applies_data();
    void applies();
};

void TestMediaQuery::applies_data()
{
    // The column order and types must match what the loop below streams into each row, and the
    // column names must match the variables that applies() fetches. Qt Test aborts on a type
    // mismatch.
    QTest::addColumn<QByteArray>("queries");
    QTest::addColumn<bool>("holds");

    // Expected values follow from the 1280x800 screen. With 16px to the em, 60em is 960px and
    // holds as a minimum, while 80.0625em is 1281px and misses by one pixel. At 96px to the inch,
    // 13in is 1248px, and 144dpi is 1.5dppx. The aspect ratio is 1280/800 = 1.6, which equals
    // 16/10 and lies below 16/9. A change of screen means working out these rows again.
    const struct
    {
        // Shown when a row fails, and usable on the command line to run one row alone, so each
        // name should stay unique.
        const char *name;
        const char *queries;
        bool holds;
    } rows[] = {
        // Media types and their modifiers.
        {"empty list", "", true},
        {"white space only", "  \t", true},
        {"screen", "screen", true},
        {"all, upper case", "ALL", true},
        {"print", "print", false},
        {"retired type", "handheld", false},
        {"only screen", "only screen", true},
        {"not screen", "not screen", false},
        {"not print", "not print", true},
        {"list with one match", "print, screen", true},
        {"list without a match", "print,handheld", false},
        {"not all, then a match", "not all,(min-width:1px)", true},
        {"reserved word as type", "only", false},
        {"and as type", "and", false},
        {"two types", "screen print", false},
        {"bad query spoils only itself", "screen and foo, (width: 1280px)", true},
        {"empty query in a list", "print,,", false},
        {"comment", "/* print */ screen", true},

        // Width and height with min- and max-, in various units.
        {"min-width below", "screen and (min-width: 1056px)", true},
        {"min-width above", "screen and (min-width: 1400px)", false},
        {"max-width above", "screen and (max-width: 1280px)", true},
        {"max-width below", "(max-width: 991.98px)", false},
        {"width exact", "(width: 1280px)", true},
        {"width in em", "(min-width: 60em)", true},
        {"width in em, too wide", "(min-width: 80.0625em)", false},
        {"width band", "(max-width:59.9375em) and (min-width:48em)", false},
        {"unitless zero", "(min-width:0)", true},
        {"unitless non-zero", "(min-width:10)", false},
        {"width in rem", "(max-width: 80rem)", true},
        {"width in inches", "(min-width: 13in)", true},
        {"width in vw", "(width: 100vw)", true},
        {"unknown unit", "(min-width: 10foo)", false},
        {"percentage", "(min-width: 50%)", false},
        {"height", "(min-height: 800px) and (max-height: 800px)", true},
        {"height too small", "(max-height: 600px)", false},
        {"device width", "(device-width: 1280px)", true},
        {"no space after colon, none before and", "screen and (min-width:800px)", true},
        {"and stuck to the bracket", "screen and(min-width:800px)", false},
        {"bracket stuck to the type", "@screen(min-width:1px)", false},

        // Range syntax.
        {"range, name first", "(width >= 600px)", true},
        {"range, name first, false", "(width < 600px)", false},
        {"range, value first", "(1000px < width)", true},
        {"range, both sides", "(400px <= width <= 1280px)", true},
        {"range, both sides, outside", "(400px <= width < 1280px)", false},
        {"range, mixed directions", "(400px < width > 100px)", false},
        {"range with a prefix", "(min-width > 10px)", false},
        {"range on a keyword feature", "(orientation > landscape)", false},

        // Other features.
        {"landscape", "(orientation: landscape)", true},
        {"portrait", "(orientation: portrait)", false},
        {"orientation with a bad value", "not (orientation: sideways)", false},
        {"light scheme", "(prefers-color-scheme: light)", true},
        {"dark scheme", "(prefers-color-scheme: dark)", false},
        {"resolution 1dppx", "(resolution: 1dppx)", true},
        {"resolution 1x", "(resolution: 1x)", true},
        {"resolution 96dpi", "(resolution: 96dpi)", true},
        {"high resolution", "(min-resolution: 144dpi)", false},
        {"high resolution in dppx", "only screen and (min-resolution:1.3dppx)", false},
        {"max resolution", "(max-resolution: 2dppx)", true},
        {"pixel ratio 1", "(-webkit-device-pixel-ratio: 1)", true},
        {"min pixel ratio 1.5", "(-webkit-min-device-pixel-ratio:1.5)", false},
        {"min pixel ratio 0", "screen and (-webkit-min-device-pixel-ratio: 0)", true},
        {"max pixel ratio", "(-webkit-max-device-pixel-ratio: 1)", true},
        {"aspect ratio", "(aspect-ratio: 16/10)", true},
        {"min aspect ratio", "(min-aspect-ratio: 16/9)", false},
        {"max aspect ratio", "(max-aspect-ratio: 16 / 9)", true},
        {"hover", "(hover: hover)", true},
        {"no pointer", "(pointer: none)", false},
        {"reduced motion", "(prefers-reduced-motion: reduce)", false},
        {"color", "(color)", true},
        {"monochrome", "(monochrome)", false},
        {"not forced colours", "not (forced-colors: active)", true},
        {"more contrast", "(prefers-contrast: more)", false},
        {"sRGB gamut", "(color-gamut: srgb)", true},
        {"P3 gamut", "(color-gamut: p3)", false},
        {"display mode", "(display-mode: browser)", true},
        {"3D transforms", "(transform-3d), (-webkit-transform-3d)", true},
        {"grid", "(grid: 0)", true},
        {"boolean width", "(width)", true},
        {"boolean reduced motion", "(prefers-reduced-motion)", false},
        {"boolean with a prefix", "(min-width)", false},
        {"min- on a keyword feature", "(min-orientation: landscape)", false},
        {"integer feature with a fraction", "(min-color: 1.5)", false},

        // Conditions, and the unknown.
        {"not a feature", "not (max-width: 600px)", true},
        {"not a true feature", "not (min-width: 600px)", false},
        {"or", "(max-width: 600px) or (orientation: landscape)", true},
        {"or after a type", "screen and (max-width: 600px) or (orientation: landscape)", false},
        {"and with or mixed", "(color) and (hover) or (grid)", false},
        {"nested", "((max-width: 600px) or (min-width: 1000px)) and (hover)", true},
        {"not screen and a feature", "not screen and (max-width: 600px)", true},
        {"unknown feature", "(scan: progressive)", false},
        {"not an unknown feature", "not (frobnicate)", false},
        {"unknown or true", "(frobnicate) or (color)", true},
        {"unknown and true", "(frobnicate) and (color)", false},
        {"function", "screen and foo(bar)", false},
        {"bracket the end closes", "(min-width: 1px", true},
        {"stray closing bracket", "screen)", false},
    };
    // The QByteArray conversion is needed because Qt Test stores a streamed C string as a QString,
    // which would not match the column type. A feature that can't be understood is neither true
    // nor false: the rows expect both "(scan: progressive)" and "not (frobnicate)" to fail, yet
    // "(frobnicate) or (color)" holds through its known half.
    for (const auto &row : rows)
        QTest::newRow(row.name) << QByteArray(row.queries) << row.holds;

    // Brackets nest as deep as any real query does; deeper ones are read as unknown, without
    // running out of stack.
    const auto nested = [](int depth, const QByteArray &inside) {
        // Opening and closing brackets are equal in number, so nested(2, "x") gives "((x))" and no
        // row made here fails for want of balance.
        return QByteArray("(").repeated(depth) + inside + QByteArray(")").repeated(depth);
    };
    QTest::newRow("nested 20 deep") << nested(20, "min-width: 1px") << true;
    // The inner feature holds on this screen, as the 20-deep row shows, so only the depth can turn
    // the answer to false. The query is 200,014 bytes long, and a reader that recursed once per
    // bracket with no limit could exhaust the stack. The limit itself is not pinned down, only
    // that it lies between these two depths.
    QTest::newRow("nested 100,000 deep") << nested(100'000, "min-width: 1px") << false;
    // "(color)" holds by itself, but the stray "y" after it leaves the innermost bracket without a
    // valid reading. That failure has to carry out through all ten levels and not be lost on the
    // way.
    QTest::newRow("failing at every level") << nested(10, "(color) y") << false;
}

// The call passes only the list and no screen, so the rows rely on the screen values that
// mediaQueryListApplies() uses by itself. Any change to those values has to be made together with
// the table.
void TestMediaQuery::applies()
{
    QFETCH(QByteArray, queries);
    QFETCH(bool, holds);
    QCOMPARE(mediaQueryListApplies(queries), holds);
}

// The guiless main creates a QCoreApplication, so the test runs without a display. The moc include
// has to follow the class, because a Q_OBJECT class declared in a .cpp file needs its generated
// code compiled in the same file.
QTEST_GUILESS_MAIN(TestMediaQuery)
#include "tst_mediaquery.moc"
