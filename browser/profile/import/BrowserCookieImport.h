#pragma once

#include "BrowserCookies.h"
#include "ImportFailure.h"

#include <QDateTime>
#include <QString>

#include <variant>

class ProfileCookieJar;

// Which browser to take cookies from, as "BROWSER[:PROFILE]" names it: PROFILE is a profile's
// name (Chromium's folder name, "Default" when left out; Firefox's name in profiles.ini, its
// default profile when left out) or the path of a profile folder.
struct BrowserChoice
{
    QString browser; // one of supportedBrowsers()
    QString profile;
};

// The choice "BROWSER[:PROFILE]" names, or why it names none.
std::variant<BrowserChoice, QString> parseBrowserChoice(const QString &text);
// The browser names this system reads cookies from.
QStringList supportedBrowsers();

// The cookies the chosen browser keeps for the service at `serviceHost` and its parent domains,
// read from a copy of its store. Nothing of other sites is read.
std::variant<BrowserCookies, ImportFailure>
readBrowserCookies(const BrowserChoice &choice, const QString &serviceHost, const QDateTime &now);

// Sets each cookie in the jar, under the jar's rules and bounds, as if it had just come from
// https (a Secure one) or http on the service's host, or on its own host for a host-only one.
// Those the jar refuses are counted as skipped. How many it took.
int mergeBrowserCookies(ProfileCookieJar &jar, BrowserCookies &cookies, const QString &serviceHost);

// One line for the user: how many were imported for the service from which browser and
// profile, how many were skipped and why. No cookie's name or value.
QString importSummary(const BrowserCookies &cookies, int imported, const QString &serviceHost);
