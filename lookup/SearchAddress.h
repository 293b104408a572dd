#pragma once

#include "BuiltInAddresses.h"

#include <QString>

// The search page address for a city: searchPageAddress + city + "空气质量指数". The city is
// kept as typed (spaces included); only the characters that would end or reshape the query
// value are percent-encoded. The browser encodes the rest when it loads the address.
QString BuildSearchAddress(const QString &city, const QString &searchPageAddress = SearchPageAddress);
