#pragma once

#include "BuiltInAddresses.h"

#include <QString>

// updatePageAddress, then the product code, then the version, with nothing between them.
QString BuildUpdateAddress(const QString &code, const QString &version,
                           const QString &updatePageAddress = UpdatePageAddress);
