// Host names in their ASCII form: a name of other alphabets becomes its IDNA form (the same for
// every way of writing it that names the same host), an ASCII name stays as typed, and a name
// without such a form gives nothing.
#include "HostName.h"

#include <QTest>

class tst_HostName : public QObject
{
    Q_OBJECT
private slots:
    void ascii_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("ascii");
        QTest::newRow("two alphabets")
            << QString::fromUtf8("pümpé-主机.local") << "xn--pmp--dpa5i1504dw1tb.local";
        QTest::newRow("capitals name the same host")
            << QString::fromUtf8("PÜMPÉ-主机.Local") << "xn--pmp--dpa5i1504dw1tb.local";
        QTest::newRow("its own ASCII form") << "xn--pmp--dpa5i1504dw1tb.local"
                                            << "xn--pmp--dpa5i1504dw1tb.local";
        QTest::newRow("ASCII as typed") << "Pump-7.Plant.example"
                                        << "Pump-7.Plant.example";
        QTest::newRow("address") << "192.168.1.20"
                                 << "192.168.1.20";
        QTest::newRow("one label") << QString::fromUtf8("主机") << "xn--tiq422d";
        QTest::newRow("empty label") << QString::fromUtf8("pümpé..local") << "";
    }
    void ascii()
    {
        QFETCH(QString, host);
        QFETCH(QString, ascii);
        QCOMPARE(HostName::ascii(host), ascii);
    }
};

QTEST_GUILESS_MAIN(tst_HostName)
#include "tst_hostname.moc"
