/*
 * Joins the three parts of the update address unchanged.
 */
#include "UpdateAddress.h"

QString BuildUpdateAddress(const QString &code, const QString &version,
                           const QString &updatePageAddress)
{
    return updatePageAddress + code + version;
}
