#pragma once

#include <QString>

// The version the window shows after its title, and that brisvane-query --version prints.
inline const QString ProductVersion = QStringLiteral("1.02.20160109");
