// The proxy address as the command line and the variables give it, and the proxy the
// environment's variables choose for an address.
#include "ProgramRun.h"
#include "ProxyChoice.h"
#include "ProxyEnvironment.h"

#include <QNetworkProxy>
#include <QTest>

// Needed for the enum to be stored in a table column and fetched back, since both go through
// QVariant.
Q_DECLARE_METATYPE(EnvironmentProxy::Kind)

class TestProxyChoice : public QObject
{
    Q_OBJECT

private slots:
    void parsesProxyAddress_data();
    void parsesProxyAddress();
    void credentialsGoToTheProxyOnly();
    void choosesFromEnvironment_data();
    void choosesFromEnvironment();
};

// Each row is either accepted, with the normalised address and an empty problem, or refused, with
// an empty address and a piece of the reason. No row fills both of the last two columns.
void TestProxyChoice::parsesProxyAddress_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::addColumn<QString>("problem"); // a piece of the reason, when refused

    QTest::newRow("http") << "http://127.0.0.1:3128"
                          << "http://127.0.0.1:3128" << QString();
    QTest::newRow("no scheme is http") << "127.0.0.1:3128"
                                       << "http://127.0.0.1:3128" << QString();
    // Both defaults apply at once: the missing scheme becomes http and the missing port becomes
    // 1080, not http's usual 80.
    QTest::newRow("no port is curl's 1080") << "proxy.example"
                                            << "http://proxy.example:1080" << QString();
    // Scheme and host are lowered, and a lone trailing slash is dropped instead of being refused
    // as a path; compare the "/proxy" row below.
    QTest::newRow("case and slash") << "HTTP://Proxy.Example:8080/"
                                    << "http://proxy.example:8080" << QString();
    QTest::newRow("socks5") << "socks5://10.0.0.1:1081"
                            << "socks5://10.0.0.1:1081" << QString();
    // The scheme stays socks5h in the parsed address and is not folded into socks5.
    QTest::newRow("socks5h") << "socks5h://h:1"
                             << "socks5h://h:1" << QString();
    QTest::newRow("IPv6") << "http://[::1]:3128"
                          << "http://[::1]:3128" << QString();
    // The parsed address keeps the credentials, since the proxy needs them later; leaving them out
    // is the work of shownProxy().
    QTest::newRow("user and password") << "http://user:secret@h:8080"
                                       << "http://user:secret@h:8080" << QString();
    // Blanks alone count as no address at all, not as a malformed one.
    QTest::newRow("blank") << "  " << QString() << "no proxy address";
    QTest::newRow("https proxy") << "https://h:3128" << QString()
                                 << "scheme \"https\" is not supported";
    // The reason may quote the scheme but nothing after it: this text holds "secret", which the
    // test forbids in every reason.
    QTest::newRow("ftp") << "ftp://user:secret@h" << QString() << "scheme \"ftp\"";
    QTest::newRow("no host") << "http://:3128" << QString() << "host";
    // 99999 lies above 65535, the highest port. The text also holds a password, so the reason
    // cannot simply quote the input.
    QTest::newRow("port too large")
        << "http://user:secret@h:99999" << QString() << "bad host or port";
    QTest::newRow("port not a number") << "http://h:port" << QString() << "bad host or port";
    // Zero is a well-formed number, so it gets a reason of its own instead of "bad host or port".
    QTest::newRow("port 0") << "http://h:0" << QString() << "port 0";
    QTest::newRow("path") << "http://h:3128/proxy" << QString() << "no path";
    // The query's text is "secret", so the reason has to say that there is a query without
    // repeating it.
    QTest::newRow("query") << "http://h:3128?secret" << QString() << "no query";
    // What stands before "://" is named only when it is a scheme: here it holds the password.
    QTest::newRow("password before ://")
        << "user:secret@h://x" << QString() << "not a proxy address";
}

void TestProxyChoice::parsesProxyAddress()
{
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(QString, problem);

    const ProxyAddress parsed = parseProxyAddress(text);
    // toString() keeps the user and password, so the credentials row compares them too. For a
    // refused text the address must come back empty.
    QCOMPARE(parsed.url.toString(), address);
    if (problem.isEmpty()) {
        QCOMPARE(parsed.problem, QString());
    } else {
        QVERIFY2(parsed.problem.contains(problem), qPrintable(parsed.problem));
        // Checked for every refused row, though it bites only in those whose text holds "secret".
        QVERIFY2(!parsed.problem.contains(QLatin1String("secret")), qPrintable(parsed.problem));
    }
}

void TestProxyChoice::credentialsGoToTheProxyOnly()
{
    // %3A is a colon and %40 an at sign. Decoded before the address is split, "us:er:p@ss@h" would
    // put the borders between user, password and host in the wrong places.
    const QUrl address = parseProxyAddress(QStringLiteral("http://us%3Aer:p%40ss@h:8080")).url;
    // The form meant for showing keeps scheme, host and port and drops the credentials.
    QCOMPARE(shownProxy(address), QStringLiteral("http://h:8080"));
    QCOMPARE(address.userName(QUrl::FullyDecoded), QStringLiteral("us:er"));
    QCOMPARE(address.password(QUrl::FullyDecoded), QStringLiteral("p@ss"));
    // The engine gives an http proxy its user and password when asked, and only once.
    const QNetworkProxy http = networkProxy(address);
    QCOMPARE(http.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(http.hostName(), QStringLiteral("h"));
    QCOMPARE(http.port(), quint16(8080));
    QCOMPARE(http.user(), QString());
    QCOMPARE(http.password(), QString());
    // A SOCKS proxy is never asked: it takes them along.
    const QNetworkProxy socks =
        networkProxy(parseProxyAddress(QStringLiteral("socks5h://us%3Aer:p%40ss@h")).url);
    // Qt has one SOCKS5 type, so socks5h maps to the same one as socks5.
    QCOMPARE(socks.type(), QNetworkProxy::Socks5Proxy);
    // This address names no port either, and gets 1080 like an http one.
    QCOMPARE(socks.port(), quint16(1080));
    // Handed over decoded: "us%3Aer" in the address arrives as "us:er".
    QCOMPARE(socks.user(), QStringLiteral("us:er"));
    QCOMPARE(socks.password(), QStringLiteral("p@ss"));
}

// The first rows fix which variable wins for which scheme, the later ones when no_proxy or a
// loopback target sends the load past the proxy. Unset means that no variable had a say; Direct
// means that a proxy was set but is bypassed.
void TestProxyChoice::choosesFromEnvironment_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("target");
    QTest::addColumn<EnvironmentProxy::Kind>("kind");
    QTest::addColumn<QString>("variable"); // the one that chose, for Address and Unusable
    QTest::addColumn<QString>("address");  // for Address

    using Kind = EnvironmentProxy::Kind;
    // The host is a subdomain on purpose, so that rows with no_proxy=example.com also test that a
    // name covers what lies below it.
    const QString http = QStringLiteral("http://www.example.com/s?wd=x");
    const QString https = QStringLiteral("https://www.example.com/s?wd=x");
    const QString proxy = QStringLiteral("http://p:3128");
    // The decoy: wherever it appears, it is the value of the variable that must lose.
    const QString other = QStringLiteral("http://q:3129");

    QTest::newRow("nothing set") << QStringList() << http << Kind::Unset << QString() << QString();
    // An exception list without a proxy is still Unset, not Direct.
    QTest::newRow("only no_proxy")
        << QStringList{"no_proxy=example.org"} << http << Kind::Unset << QString() << QString();
    QTest::newRow("http_proxy") << QStringList{"http_proxy=" + proxy} << http << Kind::Address
                                << "http_proxy" << proxy;
    QTest::newRow("HTTP_PROXY") << QStringList{"HTTP_PROXY=" + proxy} << http << Kind::Address
                                << "HTTP_PROXY" << proxy;
    // The upper-case variable is listed first, so the result cannot come from the order of the
    // list.
    QTest::newRow("lower case first") << QStringList{"HTTP_PROXY=" + other, "http_proxy=" + proxy}
                                      << http << Kind::Address << "http_proxy" << proxy;
    // The value is a single space. It counts as absent, and the search goes on to the upper-case
    // name instead of reporting an unusable address.
    QTest::newRow("blank lower case is not set")
        << QStringList{"http_proxy= ", "HTTP_PROXY=" + proxy} << http << Kind::Address
        << "HTTP_PROXY" << proxy;
    QTest::newRow("https_proxy for https")
        << QStringList{"https_proxy=" + proxy, "http_proxy=" + other} << https << Kind::Address
        << "https_proxy" << proxy;
    QTest::newRow("HTTPS_PROXY for https")
        << QStringList{"HTTPS_PROXY=" + proxy} << https << Kind::Address << "HTTPS_PROXY" << proxy;
    // The fallback runs one way: https may use http_proxy, as the next row shows, but http never
    // takes https_proxy.
    QTest::newRow("https_proxy not for http")
        << QStringList{"https_proxy=" + proxy} << http << Kind::Unset << QString() << QString();
    QTest::newRow("https falls back to http_proxy")
        << QStringList{"http_proxy=" + proxy} << https << Kind::Address << "http_proxy" << proxy;
    QTest::newRow("all_proxy for http")
        << QStringList{"all_proxy=" + proxy} << http << Kind::Address << "all_proxy" << proxy;
    QTest::newRow("ALL_PROXY for https")
        << QStringList{"ALL_PROXY=" + proxy} << https << Kind::Address << "ALL_PROXY" << proxy;
    // For https the general variable beats the http one; for plain http, three lines of table
    // further on, the order is reversed.
    QTest::newRow("all_proxy before http_proxy for https")
        << QStringList{"all_proxy=" + proxy, "http_proxy=" + other} << https << Kind::Address
        << "all_proxy" << proxy;
    QTest::newRow("http_proxy before all_proxy for http")
        << QStringList{"all_proxy=" + other, "http_proxy=" + proxy} << http << Kind::Address
        << "http_proxy" << proxy;
    QTest::newRow("no scheme, no port")
        << QStringList{"http_proxy=p"} << http << Kind::Address << "http_proxy"
        << "http://p:1080";
    QTest::newRow("socks5") << QStringList{"all_proxy=socks5h://p:1080"} << https << Kind::Address
                            << "all_proxy"
                            << "socks5h://p:1080";
    // The variable is still named so that the message can point at it, while the address stays
    // empty.
    QTest::newRow("unusable") << QStringList{"http_proxy=https://p:3128"} << http << Kind::Unusable
                              << "http_proxy" << QString();

    // Both schemes have a proxy here, so a Direct result in the rows below can only come from a
    // bypass.
    const QStringList through{"http_proxy=" + proxy, "https_proxy=" + proxy};
    // Adds one no_proxy row. An Address result is expected from http_proxy, so rows that end in
    // Kind::Address must use an http target.
    const auto bypass = [&](const char *name, const QString &noProxy, const QString &target,
                            Kind kind) {
        // The list is copied before the entry is appended, which leaves the shared one unchanged
        // for the next row.
        QTest::newRow(name) << (QStringList(through) << "no_proxy=" + noProxy) << target << kind
                            << (kind == Kind::Address ? QStringLiteral("http_proxy") : QString())
                            << (kind == Kind::Address ? proxy : QString());
    };
    // Loopback targets bypass the proxy with no no_proxy set at all.
    QTest::newRow("localhost") << through << "http://localhost:8080/" << Kind::Direct << QString()
                               << QString();
    // Any address that starts with 127 counts, not only 127.0.0.1.
    QTest::newRow("127.0.0.0/8") << through << "http://127.1.2.3/" << Kind::Direct << QString()
                                 << QString();
    QTest::newRow("::1") << through << "http://[::1]:8080/" << Kind::Direct << QString()
                         << QString();
    QTest::newRow("0.0.0.0 is not loopback")
        << through << "http://0.0.0.0:8080/" << Kind::Address << "http_proxy" << proxy;
    bypass("name", "example.com", "http://example.com/", Kind::Direct);
    bypass("name covers subdomains", "example.com", http, Kind::Direct);
    bypass("name covers every port", "example.com", https, Kind::Direct);
    // "notexample.com" ends in "example.com", but a match has to begin at a dot or at the start of
    // the host.
    bypass("name is not a suffix of letters", "example.com", "http://notexample.com/",
           Kind::Address);
    bypass("leading dot covers the name", ".example.com", "http://example.com/", Kind::Direct);
    bypass("leading *.", "*.example.com", http, Kind::Direct);
    bypass("case ignored", "EXAMPLE.COM", http, Kind::Direct);
    // A final dot is ignored on both sides, in the entry and in the target's host.
    bypass("trailing dot", "example.com.", "http://www.example.com./", Kind::Direct);
    bypass("star", "*", http, Kind::Direct);
    bypass("list with spaces", "foo.org, example.com", http, Kind::Direct);
    // The target names no port, so http's default of 80 is what the entry is compared with.
    bypass("port matches", "www.example.com:80", http, Kind::Direct);
    // 8080 is not 80, so the entry does not apply and the load goes through the proxy.
    bypass("port differs", "www.example.com:8080", http, Kind::Address);
    bypass("IP address", "10.1.2.3", "http://10.1.2.3/", Kind::Direct);
    bypass("other IP address", "10.1.2.3", "http://10.1.2.4/", Kind::Address);
    bypass("subnet", "10.0.0.0/8", "http://10.200.0.1/", Kind::Direct);
    bypass("outside the subnet", "10.0.0.0/8", "http://11.0.0.1/", Kind::Address);
    bypass("IPv6", "[2001:db8::1]", "http://[2001:db8::1]/", Kind::Direct);
    // An IPv6 entry may stand without brackets. The first 32 bits, 2001:db8, decide.
    bypass("IPv6 subnet", "2001:db8::/32", "http://[2001:db8::7]/", Kind::Direct);
    bypass("name is not an address", "example.com", "http://10.1.2.3/", Kind::Address);
    QTest::newRow("NO_PROXY") << (QStringList(through) << "NO_PROXY=example.com") << http
                              << Kind::Direct << QString() << QString();
    // The two lists are not merged: once no_proxy is set, NO_PROXY is not read, though its entry
    // would have matched this target.
    QTest::newRow("no_proxy before NO_PROXY") << (QStringList(through) << "no_proxy=example.org"
                                                                       << "NO_PROXY=example.com")
                                              << http << Kind::Address << "http_proxy" << proxy;
    QTest::newRow("bypassed before the address is read")
        << QStringList{"http_proxy=https://bad", "no_proxy=example.com"} << http << Kind::Direct
        << QString() << QString();
}

void TestProxyChoice::choosesFromEnvironment()
{
    QFETCH(QStringList, variables);
    QFETCH(QString, target);
    QFETCH(EnvironmentProxy::Kind, kind);
    QFETCH(QString, variable);
    QFETCH(QString, address);

    const EnvironmentProxy chosen = proxyFromEnvironment(environmentFrom(variables), QUrl(target));
    QCOMPARE(chosen.kind, kind);
    QCOMPARE(chosen.variable, variable);
    QCOMPARE(chosen.address.toString(), address);
    // A problem is given exactly when the kind is Unusable; the other kinds leave it empty.
    QCOMPARE(chosen.problem.isEmpty(), kind != EnvironmentProxy::Kind::Unusable);
}

QTEST_GUILESS_MAIN(TestProxyChoice)
#include "tst_proxychoice.moc"
