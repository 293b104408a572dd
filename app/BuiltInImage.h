#pragma once

#include <QImage>
#include <QString>

// A PNG from the program's own resources. The format is known, so Qt's image plugins are
// neither asked nor loaded: probing them costs several milliseconds of start-up.
QImage BuiltInPng(const QString &resourcePath);
