// A certificate authority of the test's own and server certificates signed by it, made with the
// openssl command in a temporary folder: one for 127.0.0.1 and one for another name, and a
// self-signed one for 127.0.0.1 that no authority vouches for. The test adds the authority to the
// default TLS configuration, so the mail client verifies the server exactly as it verifies a real
// one.
#pragma once
#include "TestTime.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTemporaryDir>

struct TestCertificates
{
    QTemporaryDir dir;
    QSslCertificate ca;
    QSslCertificate server;      // for 127.0.0.1 and localhost
    QSslCertificate otherServer; // for other.example only
    QSslCertificate selfSigned;  // for 127.0.0.1, signed by its own key (selfSignedKey)
    QSslKey key;                 // the key of both server certificates
    QSslKey selfSignedKey;
    QString error;

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    bool make()
    {
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        if (!run(QStringList{"req", "-x509"} + ec +
                 QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "2", "-subj",
                             "/CN=Mail Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                             "keyUsage=critical,keyCertSign,cRLSign"}))
            return false;
        if (!run(QStringList{"req"} + ec +
                 QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj",
                             "/CN=mail.test"}))
            return false;
        if (!sign("server.pem", "subjectAltName=IP:127.0.0.1,DNS:localhost") ||
            !sign("other.pem", "subjectAltName=DNS:other.example"))
            return false;
        if (!run(QStringList{"req", "-x509"} + ec +
                 QStringList{"-keyout", path("self.key"), "-out", path("self.pem"), "-days", "2", "-subj",
                             "/CN=relay.plant.test", "-addext", "subjectAltName=IP:127.0.0.1"}))
            return false;
        selfSigned = load("self.pem");
        QFile sk(path("self.key"));
        if (sk.open(QIODevice::ReadOnly))
            selfSignedKey = QSslKey(sk.readAll(), QSsl::Ec);
        ca = load("ca.pem");
        server = load("server.pem");
        otherServer = load("other.pem");
        QFile k(path("server.key"));
        if (k.open(QIODevice::ReadOnly))
            key = QSslKey(k.readAll(), QSsl::Ec);
        if (ca.isNull() || server.isNull() || otherServer.isNull() || key.isNull() || selfSigned.isNull() ||
            selfSignedKey.isNull()) {
            error = QStringLiteral("the certificates could not be read");
            return false;
        }
        return true;
    }

    // The mail client (and every other TLS client of the process) trusts the test's authority.
    void trust() const
    {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.addCaCertificate(ca);
        QSslConfiguration::setDefaultConfiguration(c);
    }

private:
    bool sign(const char *out, const QString &altNames)
    {
        const QString ext = path(out) + QStringLiteral(".ext");
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write(altNames.toLatin1() + "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        f.close();
        return run(QStringList{"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey",
                               path("ca.key"), "-CAcreateserial", "-out", path(out), "-days", "2", "-extfile",
                               ext});
    }

    QSslCertificate load(const char *name) const
    {
        QFile f(path(name));
        if (!f.open(QIODevice::ReadOnly))
            return QSslCertificate();
        return QSslCertificate(f.readAll(), QSsl::Pem);
    }

    bool run(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral("openssl"), args);
        if (!p.waitForFinished(QarnTest::scaled(60000)) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0) {
            error = QStringLiteral("openssl ") + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAllStandardError());
            return false;
        }
        return true;
    }
};
