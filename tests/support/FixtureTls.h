#pragma once

#include <QSslConfiguration>

// TLS for the fixture server, from test-only keys checked in under tls/.
namespace FixtureTls {

// A server certificate for 127.0.0.1 and localhost, signed by the test authority.
QSslConfiguration trustedServer();
// A self-signed certificate that nobody trusts.
QSslConfiguration untrustedServer();
// Makes this process (the test, never the program) trust the test authority.
void trustTestAuthority();

} // namespace FixtureTls
