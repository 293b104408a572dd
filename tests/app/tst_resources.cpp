// The resources built into the program and the files installed with it.
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QtEndian>

namespace {

// The defaults are also what a rejected file returns, so check valid before trusting the other
// fields.
struct PngHeader
{
    bool valid = false;
    quint32 width = 0;
    quint32 height = 0;
    int bitDepth = 0;
    int colourType = 0; // 6 is RGBA
    int interlace = 0;
};

// The 33 bytes are the signature (8), the chunk's length and name (8), its data (13) and its
// checksum (4). With the size checked first, none of the fixed offsets below can run past the end.
PngHeader readPngHeader(const QByteArray &png)
{
    PngHeader header;
    // Signature, then the IHDR chunk: length, "IHDR", width, height, depth, colour type,
    // compression, filter, interlace.
    if (png.size() < 33 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return header;
    const auto *bytes = reinterpret_cast<const uchar *>(png.constData());
    header.valid = true;
    // PNG stores its integers with the high byte first, so they are converted rather than read in
    // the machine's own order. The width starts at 16, after the signature, length and name.
    header.width = qFromBigEndian<quint32>(bytes + 16);
    header.height = qFromBigEndian<quint32>(bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    header.interlace = bytes[28];
    return header;
}

// A file that can't be opened gives the same empty array as an empty one. readPngHeader then
// reports it as not valid, so a missing picture fails the test at that check.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both top and bottom are included, so bottom may be at most the image height minus one. The match
// is exact, alpha included: a blended edge pixel doesn't count.
bool rowContains(const QImage &image, int top, int bottom, QRgb colour)
{
    for (int y = top; y <= bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

// The order matters: iconIco expects entry i of the .ico file to have the size at index i here.
// Each size also has its own PNG resource.
const int IconSizes[] = {16, 24, 32, 48, 64, 72, 96, 128};

} // namespace

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void pictureFormat();
    void pictureColours_data();
    void pictureColours();
    void pictureTextColours_data();
    void pictureTextColours();
    void iconPngs();
    void iconIco();
    void styleSheetAndArrow();
    void desktopEntry();
};

void TestResources::pictureFormat()
{
    // The raw header is read because a decoded QImage no longer tells whether the file was
    // interlaced.
    const PngHeader header = readPngHeader(readAll(QStringLiteral(":/pictures/aqi-levels.png")));
    QVERIFY(header.valid);
    QCOMPARE(header.width, 358u);
    QCOMPARE(header.height, 229u);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, 6);
    QCOMPARE(header.interlace, 0);
}

// Points at the right edge, clear of any text.
void TestResources::pictureColours_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("header background") << QPoint(355, 2) << QColor(250, 250, 250);
    QTest::newRow("header background, last line above the rule")
        << QPoint(355, 30) << QColor(250, 250, 250);
    QTest::newRow("header rule") << QPoint(355, 31) << QColor(240, 240, 240);
    QTest::newRow("first row background") << QPoint(355, 32) << QColor(Qt::white);
    for (int row = 0; row < 6; ++row) {
        const int rule = 32 + 27 * row + 26;
        QTest::addRow("rule of row %d", row + 1) << QPoint(355, rule) << QColor(243, 243, 243);
        QTest::addRow("background above rule %d", row + 1)
            << QPoint(355, rule - 1) << QColor(Qt::white);
    }
    QTest::newRow("footnote background") << QPoint(355, 220) << QColor(Qt::white);
}

void TestResources::pictureColours()
{
    QFETCH(QPoint, point);
    QFETCH(QColor, colour);

    const QImage image(QStringLiteral(":/pictures/aqi-levels.png"));
    QVERIFY(image.hasAlphaChannel());
    QCOMPARE(image.pixelColor(point), colour);
}

// Glyph stems are whole pixels of the text colour.
void TestResources::pictureTextColours_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QColor>("colour");

    QTest::newRow("header text") << 0 << 30 << QColor(102, 102, 102);
    for (int row = 0; row < 6; ++row) {
        // The band stops one line short of the row's rule: for row 1 it is 32 to 57, with the rule
        // at 58.
        const int top = 32 + 27 * row;
        QTest::addRow("text of row %d", row + 1) << top << top + 25 << QColor(51, 51, 51);
    }
    // 228 is the last line of a picture 229 lines high.
    QTest::newRow("footnote text") << 194 << 228 << QColor(102, 102, 102);
}

void TestResources::pictureTextColours()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(QColor, colour);

    const QImage image(QStringLiteral(":/pictures/aqi-levels.png"));
    // rgba() of these colours has full alpha, so at least one fully opaque pixel of the exact
    // colour must lie in the band.
    QVERIFY(rowContains(image, top, bottom, colour.rgba()));
}

void TestResources::iconPngs()
{
    for (const int size : IconSizes) {
        const QString path = QStringLiteral(":/icons/brisvane-%1.png").arg(size);
        const PngHeader header = readPngHeader(readAll(path));
        QVERIFY2(header.valid, qPrintable(path));
        QCOMPARE(header.width, quint32(size));
        QCOMPARE(header.height, quint32(size));
        QCOMPARE(header.colourType, 6);
        // Transparent corners, an opaque middle of the lens.
        const QImage image(path);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // Scales the point (52, 52) of the 128 pixel icon down in whole numbers: at size 16 it is
        // 832 / 128 = 6, at size 24 it is 1248 / 128 = 9.
        QCOMPARE(qAlpha(image.pixel(size * 52 / 128, size * 52 / 128)), 255);
    }
}

void TestResources::iconIco()
{
    // Read from the resource directory on disk, unlike the PNGs above, which come from the
    // built-in resources.
    const QByteArray ico = readAll(QStringLiteral(BRISVANE_RESOURCE_DIR "/icons/brisvane.ico"));
    QVERIFY(ico.size() > 6);
    const auto *bytes = reinterpret_cast<const uchar *>(ico.constData());
    // An .ico file opens with 6 bytes: a reserved field, the type, where 1 means icon, and the
    // number of images. Its integers have the low byte first, the reverse of PNG.
    QCOMPARE(qFromLittleEndian<quint16>(bytes + 2), quint16(1));
    const int count = qFromLittleEndian<quint16>(bytes + 4);
    QCOMPARE(count, int(std::size(IconSizes)));
    // The directory has 16 bytes per image, so eight images need 6 + 128 = 134 bytes. This check
    // must come before the loop, which reads the entries through a raw pointer.
    QVERIFY(ico.size() >= 6 + 16 * count);
    for (int i = 0; i < count; ++i) {
        const uchar *entry = bytes + 6 + 16 * i;
        // The width has a single byte in the entry, which is enough for every size in the list.
        QCOMPARE(int(entry[0]), IconSizes[i]);
        QCOMPARE(qFromLittleEndian<quint16>(entry + 6), quint16(32));
        const quint32 length = qFromLittleEndian<quint32>(entry + 8);
        const quint32 offset = qFromLittleEndian<quint32>(entry + 12);
        QVERIFY(offset + length <= quint32(ico.size()));
        // The offset counts from the start of the file. Each image must be a whole PNG, and its
        // own header has to agree with the width in the directory.
        const PngHeader header = readPngHeader(ico.mid(offset, length));
        QVERIFY(header.valid);
        QCOMPARE(header.width, quint32(IconSizes[i]));
    }
}

void TestResources::styleSheetAndArrow()
{
    const QByteArray styleSheet = readAll(QStringLiteral(":/styles/Windows10Blue.qss"));
    QVERIFY(styleSheet.contains("QTabBar::tab"));
    // A PNG, at twice the size for high-density screens: no image plugin has to be deployed.
    QVERIFY(styleSheet.contains("url(:/styles/down-arrow.png)"));
    QCOMPARE(QImage(QStringLiteral(":/styles/down-arrow.png")).size(), QSize(9, 5));
    QCOMPARE(QImage(QStringLiteral(":/styles/down-arrow@2x.png")).size(), QSize(18, 10));
}

void TestResources::desktopEntry()
{
    // A desktop entry has the group and key=value layout of an INI file, so QSettings can read it.
    // A missing key comes back as an empty string and fails its comparison.
    QSettings entry(QStringLiteral(BRISVANE_RESOURCE_DIR "/brisvane.desktop"),
                    QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    QCOMPARE(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    QCOMPARE(entry.value(QStringLiteral("Name")).toString(), QStringLiteral("空气质量指数查询"));
    QCOMPARE(entry.value(QStringLiteral("Exec")).toString(), QStringLiteral("brisvane"));
    // The installed hicolor icons are named brisvane.png / brisvane.svg.
    QCOMPARE(entry.value(QStringLiteral("Icon")).toString(), QStringLiteral("brisvane"));
    // Desktops use this key to match an open window to its launcher, so it has to equal the class
    // the window reports.
    QCOMPARE(entry.value(QStringLiteral("StartupWMClass")).toString(), QStringLiteral("Ostrelin"));
}

QTEST_MAIN(TestResources)
#include "tst_resources.moc"
