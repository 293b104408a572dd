#pragma once

#include "BrowserSettings.h"
#include "FixtureServer.h"
#include "LoadFailure.h"

#include <QMetaType>
#include <QString>

// The hostile servers' cases, one table for the engine's suite and the window's. Each row
// routes a script (what a hostile or broken server sends) on a loopback server and gives:
//   searchPage  the search address up to "wd=", on that server; the city goes after it
//   settings    the browser's limits: the shipped ones, or shrunk where a case would otherwise
//               wait for a 30 s or 120 s limit
//   kind        how the navigation ends (None: the page loaded)
//   pages       how many "完成" the engine raises (more than one only for a refresh chain)
//   snippet     ExtractResult of the page's text, which the window puts after the city; empty
//               when the lookup must add nothing
struct HostileServers
{
    FixtureServer plain;
    FixtureServer trusted;   // a certificate of the test authority, which this process trusts
    FixtureServer untrusted; // a self-signed certificate that nobody trusts

    bool start();
    void dropConnections(); // aborts every connection still open
};

// The 30 MB page and the page 200,000 levels deep take seconds, under a sanitizer more; they
// are run once, by the window's suite, whose lookup covers the engine's part too.
enum class HeavyCases
{
    Leave,
    Include
};

void addHostileCases(HostileServers &servers, HeavyCases heavy);

// The city every case looks up.
inline const QString HostileCity = QStringLiteral("北京");

// "loaded" or the failure's kind and message, for the printed figures.
QString outcomeText(const LoadFailure &failure);

// Why the case of that name cannot run here, or an empty string where it can.
QString whyNotHere(const QByteArray &caseName);

// Far above any case's limits, so that only a hang reaches it.
constexpr int CaseTimeoutMs = 60000;
// The time the event loop runs on after a case has ended, for the work left to it (deleting
// what the load left behind) to show in the figures.
constexpr int SettleMs = 100;
// Stalls are printed, not held to a tight bound: CI machines are noisy. This bound, far above
// the 100 ms aimed at, only catches a real freeze.
// The fixture servers share the test's thread, so their own work counts in the stalls too.
constexpr qint64 FreezeMs = 2000;

Q_DECLARE_METATYPE(BrowserSettings)
Q_DECLARE_METATYPE(LoadFailure::Kind)
