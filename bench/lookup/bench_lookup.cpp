// Result extraction and wildcard matching on large page texts.
// Run: build/bench/lookup/bench_lookup [-iterations N]
#include "ExtractResult.h"
#include "Unit_Kovrel_StringSearch.h"

#include <QTest>

namespace {

// Page text of about `chars` characters with the snippet in the middle, like a long result page.
QString pageText(qsizetype chars)
{
    const QString filler = QStringLiteral("北京市今日天气晴，北风三级，气温零下二度到八度。相关搜索 空气质量 ");
    QString text;
    // No filler is ever cut, so the text can pass the requested length by less than one filler.
    // The spare 200 covers that and spares the appends a reallocation.
    text.reserve(chars + 200);
    while (text.size() < chars / 2)
        text += filler;
    text += QStringLiteral("空气质量指数：85 良 PM2.5：62 更新于 10:00 数据来源：中国环境监测总站_PM2.5监测网 ");
    while (text.size() < chars)
        text += filler;
    return text;
}

} // namespace

class BenchLookup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls a slot ending in _data first and then runs its partner once for each row added
    // there. The names must stay paired.
    void extractResult_data();
    void extractResult();
    void matchWildcard_data();
    void matchWildcard();
};

void BenchLookup::extractResult_data()
{
    QTest::addColumn<qsizetype>("chars");
    QTest::newRow("256 K chars") << qsizetype(256 * 1024);
    QTest::newRow("1 M chars") << qsizetype(1024 * 1024);
    QTest::newRow("4 M chars") << qsizetype(4 * 1024 * 1024);
}

void BenchLookup::extractResult()
{
    QFETCH(qsizetype, chars);
    // The text is built outside QBENCHMARK, so only the extraction is timed.
    const QString text = pageText(chars);
    QString snippet;
    QBENCHMARK {
        snippet = ExtractResult(text);
    }
    QVERIFY(!snippet.isEmpty());
}

void BenchLookup::matchWildcard_data()
{
    QTest::addColumn<qsizetype>("chars");
    QTest::addColumn<QString>("pattern");
    const QString production = QStringLiteral("*空气质量指数*");
    QString adversarial;
    // The finished pattern is 41 characters: twenty times "*a", then one "b".
    for (int i = 0; i < 20; ++i)
        adversarial += QStringLiteral("*a");
    adversarial += QStringLiteral("b"); // never matches, so every star is tried everywhere
    QTest::newRow("50 K chars, production pattern") << qsizetype(50000) << production;
    QTest::newRow("50 K chars, 20 stars, no match") << qsizetype(50000) << adversarial;
    QTest::newRow("200 K chars, production pattern") << qsizetype(200000) << production;
    QTest::newRow("1 M chars, production pattern") << qsizetype(1024 * 1024) << production;
    QTest::newRow("200 K chars, 20 stars, no match") << qsizetype(200000) << adversarial;
}

void BenchLookup::matchWildcard()
{
    QFETCH(qsizetype, chars);
    QFETCH(QString, pattern);
    QString text(chars, u'a');
    // Six characters replace six, so the length stays as asked. At 50000 the phrase fills
    // positions 25000 to 25005, and all the rest is "a".
    text.replace(chars / 2, 6, QStringLiteral("空气质量指数"));
    bool matched = false;
    QBENCHMARK {
        matched = MatchWildcard(text, pattern);
    }
    // The outcome is not checked because it differs by row: the text holds the production phrase
    // but no "b".
    Q_UNUSED(matched);
}

QTEST_GUILESS_MAIN(BenchLookup)
#include "bench_lookup.moc"
