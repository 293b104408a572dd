#include "HugePageHeap.h"

#include <QFile>
#include <QTest>

#include <cstdint>
#include <cstdlib>
#include <thread>

class TestHugePageHeap : public QObject
{
    Q_OBJECT

private slots:
    void largeBlocksOfAnyThreadMayUseHugePages();
};

// Under AddressSanitizer the heap is the sanitizer's, which takes no advice.
#if defined(__SANITIZE_ADDRESS__)
#define HEAP_IS_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_IS_SANITIZERS 1
#endif
#endif
#if defined(__linux__) && defined(__GLIBC__) && !defined(HEAP_IS_SANITIZERS)
#define HEAP_TAKES_ADVICE 1
#endif

#ifdef HEAP_TAKES_ADVICE
namespace {

// Whether the kernel may back the mapping holding `address` with huge pages, from smaps.
bool hugePagesAllowedAt(const void *address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return false;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (QByteArray line; !(line = smaps.readLine()).isEmpty();) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        bool isStart = false, isEnd = false;
        const qulonglong start = line.left(dash).toULongLong(&isStart, 16);
        const qulonglong end = line.mid(dash + 1, space - dash - 1).toULongLong(&isEnd, 16);
        if (dash > 0 && space > dash && isStart && isEnd)
            inside = start <= at && at < end;
        else if (inside && line.startsWith("THPeligible:"))
            return line.trimmed().endsWith('1');
    }
    return false;
}

} // namespace
#endif

void TestHugePageHeap::largeBlocksOfAnyThreadMayUseHugePages()
{
#ifndef HEAP_TAKES_ADVICE
    QSKIP("the heap is glibc's only in a plain Linux build");
#else
    QFile setting(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!setting.open(QIODevice::ReadOnly) || setting.readAll().contains("[never]"))
        QSKIP("this kernel gives no huge pages");
    BackHeapWithHugePages();
    // A page's size; its first bytes may lie before the heap's old end, in small pages.
    constexpr std::size_t pageBytes = 4 * 1024 * 1024;
    char *onMainThread = static_cast<char *>(std::malloc(pageBytes));
    char *onOtherThread = nullptr;
    std::thread([&onOtherThread] {
        onOtherThread = static_cast<char *>(std::malloc(pageBytes));
    }).join();
    const bool mainAllowed = hugePagesAllowedAt(onMainThread + pageBytes / 2);
    const bool otherAllowed = hugePagesAllowedAt(onOtherThread + pageBytes / 2);
    std::free(onMainThread);
    std::free(onOtherThread);
    QVERIFY(mainAllowed);
    QVERIFY(otherAllowed);
#endif
}

QTEST_APPLESS_MAIN(TestHugePageHeap)
#include "tst_hugepageheap.moc"
