#pragma once

#include "FixtureServer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>

// A small model of the search service's risk control, as scraper projects describe it, for a
// FixtureServer to play:
//  - the home page "/" sets the visitor cookies BAIDUID, BIDUPSID and PSTM for a year;
//  - a search "/s" without BAIDUID is redirected to the captcha address;
//  - a visitor's searches in a burst (more than burstSearches within burstWindowMs) earn the
//    "百度安全验证" page until coolDownMs have passed;
//  - a client whose User-Agent names a browser older than minimumChromeVersion (or none) gets
//    the tiny page whose only content is a script that reloads the address, with a <noscript>
//    refresh to the home page;
//  - any other search gets a result page with the snippet "空气质量指数：<city> 良".
// Anything under the captcha address's path answers with the captcha host's login page.
class RiskControlModel
{
public:
    struct Rules
    {
        QByteArray captchaAddress = "http://wappass.baidu.com/static/captcha/tuxing.html";
        QByteArray cookieDomain = ".baidu.com"; // empty: cookies for the host alone
        int burstSearches = 2;
        int burstWindowMs = 1500;
        int coolDownMs = 60000;
        int minimumChromeVersion = 120;
    };

    explicit RiskControlModel(const Rules &rules);
    void install(FixtureServer &server); // answers whatever the server has no route for

    FixtureResponse answer(const FixtureRequest &request);
    int searches() const { return m_searches; } // searches that reached the service

private:
    FixtureResponse homePage();
    bool knownClient(const FixtureRequest &request) const;
    bool inBurst(const QByteArray &visitor);

    Rules m_rules;
    QElapsedTimer m_clock;
    QHash<QByteArray, QList<qint64>> m_searchTimes; // per visitor, in ms on m_clock
    QHash<QByteArray, qint64> m_verifyUntil;
    int m_visitors = 0;
    int m_searches = 0;
};
