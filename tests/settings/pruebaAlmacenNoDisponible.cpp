// Without a Secret Service no password is written anywhere and the save goes on; a plain one
// that the settings file already holds stays there. A program of its
// own, because the D-Bus address must be wrong before the first call to the store.
#include "ajustes.h"
#include "almacenContrasena.h"
#include "rutasPrograma.h"

#include "ayudasPrueba.h"

#include <QTemporaryDir>
#include <QTest>

class PruebaAlmacenNoDisponible : public QObject {
    Q_OBJECT

    QTemporaryDir carpeta;
    RutasPrograma rutas = RutasPrograma::desdeEjecutable(QString());
    QString ini;
    QStringList avisos;
    std::function<void(const QString &)> aviso = [this](const QString &m) { avisos << m; };

private slots:
    void initTestCase()
    {
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                "unix:path=" + carpeta.filePath(QStringLiteral("no-hay-bus")).toUtf8());
        rutas = RutasPrograma::desdeEjecutable(carpeta.filePath(QStringLiteral("tolvenir")));
        ini = rutas.rutaFicheroIni();
    }

    void init()
    {
        avisos.clear();
        escribirBytes(ini, "[Base datos]\r\nUsuario=ana\r\nContrase\xF1" "a=plana\r\n");
    }

    void almacen()
    {
        QCOMPARE(leerContrasenaAlmacen(ini), std::nullopt);
        try {
            guardarContrasenaAlmacen(ini, QStringLiteral("x"));
            QFAIL("no error");
        } catch (const ErrorAlmacenNoDisponible &) {
        }
    }

    void cargarTomaElValorPlano()
    {
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("plana"));
    }

    // The password typed is kept nowhere; the plain value the file held stays, as the only copy.
    void guardarAvisaYSigue()
    {
        Ajustes a = cargarAjustes(rutas);
        a.contrasena = QStringLiteral("secreta");
        a.odbc = QStringLiteral("dsn");
        a.nombreBd = QStringLiteral("bd");
        a.blobSize = QStringLiteral("64");
        guardarAjustes(rutas, a, aviso);

        QCOMPARE(avisos, QStringList{QStringLiteral("No se pudo guardar la contraseña: el almacén "
                                                    "protegido de contraseñas no está disponible.")});
        const QByteArray bytes = leerBytes(ini);
        QVERIFY(!bytes.contains("secreta"));
        QVERIFY(bytes.startsWith("[Base datos]\r\nUsuario=ana\r\nContrase\xF1" "a=plana\r\n"
                                 "Nombre ODBC=dsn\r\nNombre Base Datos=bd\r\n"
                                 "Tama\xF1o de cach\xE9 BLOB=64\r\n["));
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("plana"));
    }

    void contrasenaPlanaSinCambiosNoAvisa()
    {
        guardarAjustes(rutas, cargarAjustes(rutas), aviso);
        QCOMPARE(avisos, QStringList());
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("plana"));
    }

    void contrasenaVaciaNoAvisa()
    {
        Ajustes a = cargarAjustes(rutas);
        a.contrasena.clear();
        guardarAjustes(rutas, a, aviso);
        QCOMPARE(avisos, QStringList());
        QVERIFY(!leerBytes(ini).contains("Contrase"));
    }
};

QTEST_GUILESS_MAIN(PruebaAlmacenNoDisponible)
#include "pruebaAlmacenNoDisponible.moc"
