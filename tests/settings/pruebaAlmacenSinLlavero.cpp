// A Secret Service that has no default keyring yet (gnome-keyring started without a login
// keyring, as outside a desktop login): storing a password must not ask the user to create
// one. The store is refused as unavailable, so the save goes on with its usual warning.
// Run by ctest inside a private D-Bus session with such a gnome-keyring-daemon.
#include "ajustes.h"
#include "almacenContrasena.h"
#include "rutasPrograma.h"

#include "ayudasPrueba.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

class PruebaAlmacenSinLlavero : public QObject {
    Q_OBJECT

    QTemporaryDir carpeta;
    RutasPrograma rutas = RutasPrograma::desdeEjecutable(QString());

private slots:
    void initTestCase()
    {
        if (!motivoAlmacenNoDisponible().isEmpty())
            QSKIP("no Secret Service in this session");
        rutas = RutasPrograma::desdeEjecutable(carpeta.filePath(QStringLiteral("tolvenir")));
    }

    void guardarNoPideCrearUnLlavero()
    {
        const QStringList antes = QDir(qEnvironmentVariable("HOME") + "/.local/share/keyrings")
                                      .entryList(QDir::Files);
        QElapsedTimer reloj;
        reloj.start();
        try {
            guardarContrasenaAlmacen(rutas.rutaFicheroIni(), QStringLiteral("secreta"));
            QFAIL("stored without a default keyring");
        } catch (const ErrorAlmacenNoDisponible &) {
        }
        QStringList avisos;
        Ajustes a = cargarAjustes(rutas);
        a.contrasena = QStringLiteral("secreta");
        guardarAjustes(rutas, a, [&avisos](const QString &m) { avisos << m; });
        QCOMPARE(avisos, QStringList{QStringLiteral("No se pudo guardar la contraseña: el almacén "
                                                    "protegido de contraseñas no está disponible.")});
        QVERIFY(!leerBytes(rutas.rutaFicheroIni()).contains("secreta"));
        // An emptied box still removes the entry, which needs no keyring.
        a.contrasena.clear();
        avisos.clear();
        guardarAjustes(rutas, a, [&avisos](const QString &m) { avisos << m; });
        QCOMPARE(avisos, QStringList());
        QCOMPARE(QDir(qEnvironmentVariable("HOME") + "/.local/share/keyrings").entryList(QDir::Files), antes);
    }
};

QTEST_GUILESS_MAIN(PruebaAlmacenSinLlavero)
#include "pruebaAlmacenSinLlavero.moc"
