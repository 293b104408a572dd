#pragma once

// Why a cookie of the service's domains in a browser's store was not imported. Each is counted
// and named in the import's summary; none stops the import.
enum class ImportSkip
{
    Session,       // it ends with the browser's session, and the profile keeps none of those
    Expired,       // its time has passed
    Malformed,     // the row makes no cookie (no name, a value no header can carry)
    Keyring,       // encrypted with the desktop's keyring (Chromium's "v11" on Linux)
    AppBound,      // Chrome's application-bound encryption ("v20"), for no other program to read
    Undecryptable, // does not open with the browser's key, or not in a form we know
    Refused,       // refused by the profile's rules or bounds
};

inline constexpr int ImportSkipCount = int(ImportSkip::Refused) + 1;
