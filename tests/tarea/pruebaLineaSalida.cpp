// The log lines of a run to a pipe: held in blocks, but never past a stop asked for or a
// record that took its time.

#include "lineaSalida.h"

#include <QTest>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class PruebaLineaSalida : public QObject {
    Q_OBJECT

    // A pipe as the run's standard output would be one: what the reader finds in it now.
    struct Tuberia {
        int extremos[2] = {-1, -1};
        std::FILE *escritura = nullptr;

        Tuberia()
        {
            if (::pipe(extremos) == 0) {
                ::fcntl(extremos[0], F_SETFL, O_NONBLOCK);
                escritura = ::fdopen(extremos[1], "w");
            }
        }
        ~Tuberia()
        {
            if (escritura)
                std::fclose(escritura);
            ::close(extremos[0]);
        }
        QByteArray leido() const
        {
            QByteArray bytes;
            char trozo[4096];
            ssize_t n;
            while ((n = ::read(extremos[0], trozo, sizeof trozo)) > 0)
                bytes.append(trozo, n);
            return bytes;
        }
    };

private slots:
    // A first Ctrl+C or TERM: the lines waiting go out with the next one, and every line
    // after it at once, so that a second signal soon after finds them out.
    void deUnaVezTrasLaPrimeraSenal()
    {
        Tuberia t;
        QVERIFY(t.escritura);
        bool senal = false;
        SalidaLineas lineas(t.escritura, [&senal] { return senal; });
        lineas.escribir(QString(), QStringLiteral("EXTRAÍDO - /d/a.pdf"));
        QCOMPARE(t.leido(), QByteArray());
        senal = true;
        lineas.escribir(QStringLiteral("SIMULADO - "), QStringLiteral("EXTRAÍDO - /d/b.pdf"));
        QCOMPARE(t.leido(), QByteArray("EXTRAÍDO - /d/a.pdf\nSIMULADO - EXTRAÍDO - /d/b.pdf\n"));
        lineas.escribir(QString(), QStringLiteral("EXTRAÍDO - /d/c.pdf"));
        QCOMPARE(t.leido(), QByteArray("EXTRAÍDO - /d/c.pdf\n"));
    }

    // A record that took a millisecond or more hands its lines over as it ends, long before
    // the oldest of them has waited its 10 ms.
    void trasUnRegistroLento()
    {
        using namespace std::chrono_literals;
        Tuberia t;
        QVERIFY(t.escritura);
        SalidaLineas lineas(t.escritura, [] { return false; });
        lineas.registroTerminado();
        lineas.escribir(QString(), QStringLiteral("EXTRAÍDO - /d/grande.pdf"));
        std::this_thread::sleep_for(2ms);
        lineas.registroTerminado();
        QCOMPARE(t.leido(), QByteArray("EXTRAÍDO - /d/grande.pdf\n"));
    }

    // What waits goes out when asked, and when the lines go away.
    void vaciarYAlFinal()
    {
        Tuberia t;
        QVERIFY(t.escritura);
        {
            SalidaLineas lineas(t.escritura, [] { return false; });
            lineas.escribir(QString(), QStringLiteral("uno"));
            lineas.vaciar();
            QCOMPARE(t.leido(), QByteArray("uno\n"));
            lineas.escribir(QString(), QStringLiteral("dos"));
        }
        QCOMPARE(t.leido(), QByteArray("dos\n"));
    }
};

QTEST_GUILESS_MAIN(PruebaLineaSalida)
#include "pruebaLineaSalida.moc"
