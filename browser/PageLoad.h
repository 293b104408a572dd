#pragma once

#include "LoadFailure.h"

#include <QString>
#include <QUrl>

// What a finished navigation leaves: the one value both front ends read a page from.
struct PageLoad
{
    QUrl url;      // the final address, after redirects
    QString title; // the document's title, white space collapsed
    QString text;  // the innerText of the page's body; empty after a failure
    LoadFailure failure;
};
