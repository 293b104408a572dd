#pragma once

#include <QString>

// Why cookies could not be taken from a browser at all. Nothing is merged into the profile then.
struct ImportFailure
{
    enum class Kind
    {
        UnknownBrowser,  // a name we do not read cookies from (on this system)
        ProfileMissing,  // no such profile, or no cookie store in it
        Locked,          // the store cannot be read while the browser holds it
        Corrupt,         // the store is no database, or a damaged one
        UnknownVersion,  // a layout of the store we do not know
        KeyUnavailable,  // the browser's key for its values could not be had
        ProfileNotSaved, // our profile could not take the cookies
    };

    Kind kind = Kind::Corrupt;
    QString message; // one readable line, no cookie value in it
};
