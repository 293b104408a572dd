/*
 * Builds server-side TLS configurations from PEM files in the Qt resources and can add the test
 * authority to the process-wide default. Both servers share one builder and differ only in their
 * certificate and key.
 */
#include "FixtureTls.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/fixture-tls/") + name);
    // A missing resource gives empty bytes and so a null certificate or key, with no error here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QSslConfiguration serverConfiguration(const QString &certificate, const QString &key)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(resource(certificate), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(resource(key), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    return configuration;
}

} // namespace

namespace FixtureTls {

QSslConfiguration trustedServer()
{
    return serverConfiguration(QStringLiteral("server.pem"), QStringLiteral("server.key"));
}

QSslConfiguration untrustedServer()
{
    return serverConfiguration(QStringLiteral("untrusted.pem"), QStringLiteral("untrusted.key"));
}

void trustTestAuthority()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(resource(QStringLiteral("ca.pem")), QSsl::Pem));
    // defaultConfiguration() returns a copy, so the addition takes effect only once it is set
    // back.
    QSslConfiguration::setDefaultConfiguration(configuration);
}

} // namespace FixtureTls
