// The cost oracle: each construction of the table is rendered at n and 4n, and its work (the
// engine's count of elementary steps, not time) must grow no more than 6 times, and stay
// within the steps per input byte that the fuzzers hold every input to. Linear work grows
// about 4 times; a quadratic path grows 16 times.
#include "PageRenderer.h"
#include "ScalingCases.h"
#include "WorkBound.h"
#include "WorkCounter.h"

#include <QTest>

namespace {

std::uint64_t renderSteps(const QByteArray &page)
{
    const WorkCounter::Measure measure;
    const RenderedPage rendered = renderPage(page, "utf-8");
    static_cast<void>(rendered);
    return measure.steps();
}

} // namespace

class TestWorkScaling : public QObject
{
    Q_OBJECT

private slots:
    void growsInProportion_data();
    void growsInProportion();
};

void TestWorkScaling::growsInProportion_data()
{
    QTest::addColumn<QByteArray>("small");
    QTest::addColumn<QByteArray>("large");
    for (const ScalingCase &row : scalingCases())
        QTest::newRow(row.name) << row.page(row.n) << row.page(4 * row.n);
}

void TestWorkScaling::growsInProportion()
{
    QFETCH(QByteArray, small);
    QFETCH(QByteArray, large);
    const std::uint64_t smallSteps = renderSteps(small);
    const std::uint64_t largeSteps = renderSteps(large);
    const QByteArray figures = QByteArray::number(small.size()) +
                               " bytes: " + QByteArray::number(smallSteps) + " steps; " +
                               QByteArray::number(large.size()) +
                               " bytes: " + QByteArray::number(largeSteps) + " steps";
    QVERIFY2(largeSteps <= 6 * smallSteps, figures.constData());
    QVERIFY2(WorkBound::holds(smallSteps, std::uint64_t(small.size())), figures.constData());
    QVERIFY2(WorkBound::holds(largeSteps, std::uint64_t(large.size())), figures.constData());
}

QTEST_GUILESS_MAIN(TestWorkScaling)
#include "tst_workscaling.moc"
