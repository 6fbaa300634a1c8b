/*
 * Checks that settings survive the trip through the INI file and the password store, and that the
 * query text does so through sql.txt. initTestCase() first finds out whether the store works; the
 * tests that depend on it skip or fail without it. Before each test init() makes a new folder and
 * points rutas and ini at it, so no test sees another's files. Most tests write raw bytes or save
 * an Ajustes, load it again and compare the lists campos() makes. Messages handed to aviso gather
 * in avisos, which must stay empty where the password is expected to be stored.
 */
#include "accesosIni.h"
#include "ajustes.h"
#include "almacenContrasena.h"
#include "rutasPrograma.h"
#include "textoConsulta.h"
#include "textoFichero.h"

#include "ayudasPrueba.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <pwd.h>
#include <unistd.h>

namespace {

// The thirteen settings in the order of the table, booleans as "1"/"0".
QStringList campos(const Ajustes &a)
{
    // The tests refer to settings by their place in this list: number n is at index n - 1, so the
    // password, number 10, is at index 9. A change of order here must be carried into the data
    // tables and those indexes.
    const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    return {a.campoLob, a.rutaDestino, a.campoNombreDocumento, b(a.reemplazar), b(a.sinDuplicados),
            b(a.separar), a.posInicio, a.nCaracteres, a.usuario, a.contrasena, a.odbc, a.nombreBd,
            a.blobSize};
}

// The password is left unset, so tests using these values as they are do not depend on the store.
Ajustes ajustesA()
{
    Ajustes a;
    a.campoLob = QStringLiteral("DOC");
    a.rutaDestino = QStringLiteral("/datos/salida/");
    a.campoNombreDocumento = QStringLiteral("NOMBRE");
    a.reemplazar = false;
    a.sinDuplicados = true;
    a.separar = false;
    a.posInicio = QStringLiteral("5");
    a.nCaracteres = QStringLiteral("2");
    a.usuario = QStringLiteral("ana");
    a.odbc = QStringLiteral("dsn_a");
    a.nombreBd = QStringLiteral("bd_a");
    a.blobSize = QStringLiteral("100000");
    return a;
}

// Differs from ajustesA() in every field but the password, which both leave unset. After a save
// that stops halfway, each field then shows which of the two sets reached the file.
Ajustes ajustesB()
{
    Ajustes b;
    b.campoLob = QStringLiteral("FICHERO");
    b.rutaDestino = QStringLiteral("/otra/");
    b.campoNombreDocumento = QStringLiteral("TITULO");
    b.reemplazar = true;
    b.sinDuplicados = false;
    b.separar = true;
    b.posInicio = QStringLiteral("3");
    b.nCaracteres = QStringLiteral("4");
    b.usuario = QStringLiteral("luis");
    b.odbc = QStringLiteral("dsn_b");
    b.nombreBd = QStringLiteral("bd_b");
    b.blobSize = QStringLiteral("64");
    return b;
}

} // namespace

// Tests that need the protected password store skip without one, unless the run demands it.
#define EXIGIR_ALMACEN()                                                                        \
    do {                                                                                        \
        if (!almacenDisponible) {                                                               \
            if (qEnvironmentVariableIsSet("TOLVENIR_EXIGIR_PG"))                                \
                QFAIL("No protected password store: run through scripts/probar.sh");            \
            QSKIP("No protected password store in this session");                               \
        }                                                                                       \
    } while (false)

// The slots share these members; init() renews all of them before each test except raiz,
// almacenDisponible and aviso, which last for the whole run.
class PruebaAjustes : public QObject {
    Q_OBJECT

    QTemporaryDir raiz;
    // Held by pointer so that init() can replace it, which also deletes the previous test's
    // folder. Being declared after raiz, it is destroyed before the folder that contains it.
    std::unique_ptr<QTemporaryDir> carpeta;
    // Built from an empty path just to hold a value until init() assigns the real one.
    RutasPrograma rutas = RutasPrograma::desdeEjecutable(QString());
    QString ini;
    // Set once by initTestCase() and stays false if the trial entry could not be saved.
    bool almacenDisponible = false;
    QStringList avisos;
    std::function<void(const QString &)> aviso = [this](const QString &m) { avisos << m; };

private slots:
    void initTestCase()
    {
        // Only a private session (scripts/probar.sh sets its own HOME and D-Bus) may hold the
        // entries these tests leave; elsewhere the user's keyring stays out of reach.
        const passwd *cuenta = getpwuid(getuid());
        // HOME equal to the account's own folder marks an ordinary session. The bus address then
        // points to a socket that does not exist, and this has to happen before the first use of
        // the store below.
        if (cuenta && qgetenv("HOME") == QByteArray(cuenta->pw_dir))
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + raiz.filePath(QStringLiteral("sin-bus")).toUtf8());
        try {
            // Tries the store by really saving an entry. Its key is a file directly in raiz, so it
            // cannot match the INI file of any test.
            guardarContrasenaAlmacen(raiz.filePath(QStringLiteral("sonda.INI")), QStringLiteral("sonda"));
            almacenDisponible = true;
        } catch (const std::runtime_error &e) {
            qInfo("Protected password store not usable: %s", e.what());
        }
    }

    void init()
    {
        // The template lies inside raiz, so whatever a test leaves behind goes with it at the end.
        carpeta = std::make_unique<QTemporaryDir>(raiz.filePath(QStringLiteral("XXXXXX")));
        rutas = RutasPrograma::desdeEjecutable(carpeta->filePath(QStringLiteral("tolvenir")));
        ini = carpeta->filePath(QStringLiteral("tolvenir.INI"));
        // The tests write to ini directly while the code under test goes through rutas; if the two
        // differed, the tests would look at the wrong file.
        QCOMPARE(rutas.rutaFicheroIni(), ini);
        avisos.clear();
    }

    void sinFicheroDaLosValoresPorDefecto()
    {
        // With no file, the destination is the executable's folder with a slash at the end, and
        // duplicates are avoided (the first "1").
        const QStringList esperados{QString(), carpeta->path() + u'/', QString(), "0", "1", "0",
                                    "5", "2", QString(), QString(), QString(), QString(), "100000"};
        QCOMPARE(campos(cargarAjustes(rutas)), esperados);
        // Loading must not create the INI file.
        QVERIFY(QDir(carpeta->path()).isEmpty());
    }

    void cargar_data()
    {
        // Each row holds the file's content, the number of the setting as campos() orders them,
        // counted from 1, and its expected text. The other settings are missing from the file and
        // are not looked at.
        QTest::addColumn<QString>("contenido");
        QTest::addColumn<int>("numero");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("texto con blancos") << "[Extraer documentos]\nCampo LOB = DOC \n" << 1 << "DOC";
        // A key that is present but empty gives an empty folder; the default applies when the key
        // is missing.
        QTest::newRow("carpeta vacia no da la de defecto") << "[Extraer documentos]\nNombre campo LOB=\n" << 2 << "";
        QTest::newRow("campo nombre en BD") << "[BD]\nCampo nombre documento=NOMBRE\n" << 3 << "NOMBRE";
        QTest::newRow("campo nombre no en Base datos") << "[Base datos]\nCampo nombre documento=NOMBRE\n" << 3 << "";
        // A number other than 0 is true, as the row with -1 below also shows.
        QTest::newRow("reemplazar 2") << "[Extraer documentos]\nReemplazar ficheros=2\n" << 4 << "1";
        // A word is not taken as true; the result is false, which is also this setting's default.
        QTest::newRow("reemplazar yes") << "[Extraer documentos]\nReemplazar ficheros=yes\n" << 4 << "0";
        QTest::newRow("duplicados 1") << "[Asignación carpetas]\nDuplicados=1\n" << 5 << "1";
        QTest::newRow("duplicados 0") << "[Asignación carpetas]\nDuplicados=0\n" << 5 << "0";
        QTest::newRow("duplicados falta") << "[Asignación carpetas]\n" << 5 << "1";
        QTest::newRow("separar -1") << "[Extraer documentos]\nSeparar documentos=-1\n" << 6 << "1";
        QTest::newRow("posicion 0x1A") << "[Extraer documentos]\nPosición inicial=0x1A\n" << 7 << "26";
        QTest::newRow("posicion negativa") << "[Extraer documentos]\nPosición inicial=-3\n" << 7 << "-3";
        // Unlike a text, an integer left empty falls back to its default.
        QTest::newRow("caracteres vacio") << "[Extraer documentos]\nNº caracteres=\n" << 8 << "2";
        // Blanks after the number are accepted when loading, though guardadoParcial() shows that
        // saving refuses them.
        QTest::newRow("caracteres con espacio detras") << "[Extraer documentos]\nNº caracteres=3 \n" << 8 << "3";
        QTest::newRow("caracteres entre comillas") << "[Extraer documentos]\nNº caracteres=\" 3\"\n" << 8 << "3";
        QTest::newRow("usuario") << "[Base datos]\nUsuario=Muñoz\n" << 9 << "Muñoz";
        QTest::newRow("contrasena plana") << "[Base datos]\nContraseña=plana\n" << 10 << "plana";
        // Section and key are found whatever their letter case.
        QTest::newRow("odbc") << "[base datos]\nnombre odbc=dsn\n" << 11 << "dsn";
        QTest::newRow("base de datos") << "[Base datos]\nNombre Base Datos=bd\n" << 12 << "bd";
        QTest::newRow("blob abc") << "[Base datos]\nTamaño de caché BLOB=abc\n" << 13 << "100000";
        // The dollar sign marks hexadecimal, and the value is read as a signed 32-bit integer: all
        // 32 bits set give -1.
        QTest::newRow("blob hex de 32 bits") << "[Base datos]\nTamaño de caché BLOB=$FFFFFFFF\n" << 13 << "-1";
    }

    void cargar()
    {
        QFETCH(QString, contenido);
        QFETCH(int, numero);
        QFETCH(QString, esperado);

        // The rows are written with plain "\n" to stay readable; the file gets the line ends of
        // Windows.
        escribirBytes(ini, codificarTexto(contenido.replace(u'\n', QStringLiteral("\r\n"))));
        QCOMPARE(campos(cargarAjustes(rutas)).at(numero - 1), esperado);
    }

    void accesosBooleanosYEnteros()
    {
        escribirBooleanoIni(rutas, QStringLiteral("S"), QStringLiteral("Si"), true);
        escribirBooleanoIni(rutas, QStringLiteral("S"), QStringLiteral("No"), false);
        // The smallest int is written as a subtraction because 2147483648 alone does not fit in an
        // int.
        escribirEnteroIni(rutas, QStringLiteral("S"), QStringLiteral("Minimo"), -2147483647 - 1);
        // Keys of one section follow each other in the order they were written, and booleans are
        // stored as 1 and 0.
        QCOMPARE(leerBytes(ini), QByteArray("[S]\r\nSi=1\r\nNo=0\r\nMinimo=-2147483648\r\n"));
        // Here and in the next check the default is the opposite of the stored value, so a read
        // that fell back to it would fail.
        QCOMPARE(leerBooleanoIni(rutas, QStringLiteral("S"), QStringLiteral("Si"), false), true);
        QCOMPARE(leerBooleanoIni(rutas, QStringLiteral("S"), QStringLiteral("No"), true), false);
        QCOMPARE(leerBooleanoIni(rutas, QStringLiteral("S"), QStringLiteral("Falta"), true), true);
        QCOMPARE(leerEnteroIni(rutas, QStringLiteral("S"), QStringLiteral("Minimo"), 0), -2147483647 - 1);
        QCOMPARE(leerCadenaIni(rutas, QStringLiteral("S"), QStringLiteral("Falta"), QStringLiteral("def")),
                 QStringLiteral("def"));
    }

    void guardarEscribeComoWindows()
    {
        Ajustes a = ajustesA();
        a.rutaDestino = QStringLiteral("/datos/Año/");
        // Saving takes a leading blank and both hexadecimal forms but writes plain decimal: " 7"
        // becomes 7, "$1F" becomes 31 and "0x1A" becomes 26.
        a.posInicio = QStringLiteral(" 7");
        a.nCaracteres = QStringLiteral("$1F");
        a.blobSize = QStringLiteral("0x1A");
        a.contrasena = QStringLiteral("secreta");
        guardarAjustes(rutas, a, aviso);

        // All of this text fits in Windows-1252, so the accented letters take one byte each and
        // the file has no mark at the start. The password has no line here, whether or not the
        // store works.
        const QByteArray esperado("[Extraer documentos]\r\n"
                                  "Campo LOB=DOC\r\n"
                                  "Nombre campo LOB=/datos/A\xF1o/\r\n"
                                  "Reemplazar ficheros=0\r\n"
                                  "Separar documentos=0\r\n"
                                  "Posici\xF3n inicial=7\r\n"
                                  "N\xBA caracteres=31\r\n"
                                  "[BD]\r\n"
                                  "Campo nombre documento=NOMBRE\r\n"
                                  "[Asignaci\xF3n carpetas]\r\n"
                                  "Duplicados=1\r\n"
                                  "[Base datos]\r\n"
                                  "Usuario=ana\r\n"
                                  "Nombre ODBC=dsn_a\r\n"
                                  "Nombre Base Datos=bd_a\r\n"
                                  "Tama\xF1o de cach\xE9 BLOB=26\r\n");
        QCOMPARE(leerBytes(ini), esperado);

        QStringList leidos = campos(cargarAjustes(rutas));
        // Without a store the password is not kept anywhere, and it loads back empty. It is then
        // taken out of both lists, so that the remaining comparison holds in either session.
        QCOMPARE(leidos.at(9), almacenDisponible ? QStringLiteral("secreta") : QString());
        leidos.removeAt(9);
        // The file holds the decimal form, so the expected values must be changed to it before
        // comparing.
        a.posInicio = QStringLiteral("7");
        a.nCaracteres = QStringLiteral("31");
        a.blobSize = QStringLiteral("26");
        QStringList guardados = campos(a);
        guardados.removeAt(9);
        QCOMPARE(leidos, guardados);
    }

    void carpetaChinaIdaYVuelta()
    {
        // A folder name that Windows-1252 cannot express forces the other encoding of the file.
        const QString ejecutable = carpeta->filePath(QStringLiteral("文档/tolvenir"));
        QVERIFY(QDir().mkpath(QFileInfo(ejecutable).path()));
        rutas = RutasPrograma::desdeEjecutable(ejecutable);

        const Ajustes porDefecto = cargarAjustes(rutas);
        // The default destination comes from the executable's folder, so the Chinese name gets
        // into the file without being set by hand.
        QCOMPARE(porDefecto.rutaDestino, carpeta->filePath(QStringLiteral("文档/")));
        guardarAjustes(rutas, porDefecto, aviso);
        const QByteArray bytes = leerBytes(rutas.rutaFicheroIni());
        QVERIFY(bytes.startsWith(marcaUtf8));
        // The encoding applies to the whole file: section names with accents are in UTF-8 too, and
        // must still be found when loading.
        QVERIFY(bytes.contains(QStringLiteral("[Asignación carpetas]\r\nDuplicados=1\r\n").toUtf8()));
        QCOMPARE(campos(cargarAjustes(rutas)), campos(porDefecto));
    }

    // Each value keeps to its own files: two in one process do not see each other's.
    void dosProgramasEnUnProceso()
    {
        // A second folder beside carpeta, with its own INI file and sql.txt.
        const QTemporaryDir otra(raiz.filePath(QStringLiteral("XXXXXX")));
        const RutasPrograma otras = RutasPrograma::desdeEjecutable(otra.filePath(QStringLiteral("tolvenir")));
        guardarAjustes(rutas, ajustesA(), aviso);
        guardarAjustes(otras, ajustesB(), aviso);
        QCOMPARE(campos(cargarAjustes(rutas)).at(0), QStringLiteral("DOC"));
        QCOMPARE(campos(cargarAjustes(otras)).at(0), QStringLiteral("FICHERO"));
        ::guardarTextoConsulta(otras, QStringLiteral("select 2"));
        // Saving the other program's query must leave this one without a sql.txt. The leading ::
        // is needed because the test slots of the same name hide the functions under test inside
        // the class.
        QCOMPARE(::cargarTextoConsulta(rutas), std::nullopt);
        QCOMPARE(otras.rutaAsignacion(), otra.filePath(QStringLiteral("asignacion.txt")));
    }

    // tolvenir-tarea --carpeta: a fixed folder (relative ones from the current folder) holds the
    // three files, whatever the executable's folder.
    void carpetaFijada()
    {
        // The current folder belongs to the whole process, so it is put back before the checks,
        // any of which could end the test early.
        const QString anterior = QDir::currentPath();
        QVERIFY(QDir::setCurrent(raiz.path()));
        // The second argument is just the last part of carpeta's path, relative to raiz. The
        // checks run after the current folder has changed back, so the path must have been made
        // absolute on construction.
        const RutasPrograma fijadas = RutasPrograma::desdeEjecutable(
            QStringLiteral("/usr/bin/tolvenir"), QFileInfo(carpeta->path()).fileName());
        QVERIFY(QDir::setCurrent(anterior));
        QCOMPARE(fijadas.carpetaAjustes(), carpeta->path() + u'/');
        QCOMPARE(fijadas.rutaFicheroIni(), ini);
        QCOMPARE(fijadas.rutaTextoConsulta(), carpeta->filePath(QStringLiteral("sql.txt")));
        // Fixing the settings folder does not move the executable's own: the program's files are
        // still looked for beside it.
        QCOMPARE(fijadas.carpetaEjecutable(), QStringLiteral("/usr/bin/"));
        QVERIFY(fijadas.rutasFicherosPropios().contains(QStringLiteral("/usr/bin/tolvenir-tarea")));
    }

    void guardadoParcial_data()
    {
        // The number, as campos() counts, of the setting that receives a text which is not a valid
        // integer.
        QTest::addColumn<int>("malo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("posicion abc") << 7 << "abc";
        QTest::newRow("caracteres con espacio detras") << 8 << "7 ";
        QTest::newRow("blob vacio") << 13 << "";
    }

    // Settings are saved in the order of the table, and an invalid integer stops the save at that
    // point without undoing what was already written.
    void guardadoParcial()
    {
        QFETCH(int, malo);
        QFETCH(QString, texto);

        const Ajustes antes = ajustesA();
        guardarAjustes(rutas, antes, aviso);
        // Starts from the second set and spoils one field, so that all the others would be valid
        // to save.
        Ajustes despues = ajustesB();
        (malo == 7 ? despues.posInicio : malo == 8 ? despues.nCaracteres : despues.blobSize) = texto;

        // The message quotes the text exactly as given, trailing blank included.
        QCOMPARE(mensajeDe([&] { guardarAjustes(rutas, despues, aviso); }),
                 QStringLiteral("'%1' is not a valid integer value").arg(texto));
        const QStringList leidos = campos(cargarAjustes(rutas));
        // With malo at 7, numbers 1 to 6 must come from the new set and 7 to 13 from the old one.
        // With 13, just the last keeps its old value.
        for (int n = 1; n <= 13; ++n) {
            const QString esperado = campos(n < malo ? despues : antes).at(n - 1);
            QVERIFY2(leidos.at(n - 1) == esperado, qPrintable(QStringLiteral("No. %1").arg(n)));
        }
    }

    void escrituraRechazada()
    {
        // A folder at the file's path prevents writing even for root, which permission bits would
        // not.
        QVERIFY(QDir().mkdir(ini));
        // Loading does not report the unreadable file but gives the defaults; saving does raise an
        // error.
        QCOMPARE(campos(cargarAjustes(rutas)).at(6), QStringLiteral("5"));
        QCOMPARE(mensajeDe([&] { guardarAjustes(rutas, ajustesA(), aviso); }),
                 QStringLiteral("Unable to write to ") + ini);
    }

    void contrasenaPlanaPasaAlAlmacen()
    {
        EXIGIR_ALMACEN();
        // The literal is split after \xF1 because the "a" that follows is a hexadecimal digit and
        // would be read as part of the escape.
        escribirBytes(ini, "[Base datos]\r\nUsuario=ana\r\nContrase\xF1" "a=plana\r\nNombre ODBC=dsn\r\n");
        Ajustes a = cargarAjustes(rutas);
        QCOMPARE(a.contrasena, QStringLiteral("plana"));
        QCOMPARE(a.usuario, QStringLiteral("ana"));

        guardarAjustes(rutas, a, aviso);
        QCOMPARE(avisos, QStringList());
        // Once the password is in the store, neither its value nor its key may remain in the INI
        // file.
        QVERIFY(!leerBytes(ini).contains("plana"));
        QVERIFY(!leerBytes(ini).contains("Contrase"));
        // The entry is looked up by the path of the INI file.
        QCOMPARE(leerContrasenaAlmacen(ini), std::optional<QString>(QStringLiteral("plana")));
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("plana"));

        // A letter outside ASCII checks that the store returns the text unchanged.
        a.contrasena = QStringLiteral("nueva ñ");
        guardarAjustes(rutas, a, aviso);
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("nueva ñ"));
        a.contrasena.clear();
        guardarAjustes(rutas, a, aviso);
        QCOMPARE(cargarAjustes(rutas).contrasena, QString());
        // Saving an empty password removes the entry; it does not leave one with an empty text.
        QCOMPARE(leerContrasenaAlmacen(ini), std::nullopt);
        QCOMPARE(avisos, QStringList());
    }

    // The entry belongs to the settings file, not to the way its folder was reached.
    void contrasenaAtraviesaEnlaces()
    {
        EXIGIR_ALMACEN();
        const QString enlace = raiz.filePath(QStringLiteral("enlace-") + QFileInfo(carpeta->path()).fileName());
        // The link stands beside the folder it points to, so both paths lead to the same INI file.
        QVERIFY(QFile::link(carpeta->path(), enlace));
        rutas = RutasPrograma::desdeEjecutable(enlace + QStringLiteral("/tolvenir"));
        Ajustes a = ajustesA();
        a.contrasena = QStringLiteral("por el enlace");
        guardarAjustes(rutas, a, aviso);
        rutas = RutasPrograma::desdeEjecutable(carpeta->filePath(QStringLiteral("tolvenir")));
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("por el enlace"));
        // A different text this time: if the link and the folder had separate entries, the load
        // below would still find the first one.
        a.contrasena = QStringLiteral("por la carpeta");
        guardarAjustes(rutas, a, aviso);
        rutas = RutasPrograma::desdeEjecutable(enlace + QStringLiteral("/tolvenir"));
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("por la carpeta"));
        QCOMPARE(avisos, QStringList());
    }

    void almacenAntesQueValorPlano()
    {
        EXIGIR_ALMACEN();
        // Both sources hold a password, with different texts, so the result shows which one wins.
        guardarContrasenaAlmacen(ini, QStringLiteral("guardada"));
        escribirBytes(ini, "[Base datos]\r\nContrase\xF1" "a=plana\r\n");
        QCOMPARE(cargarAjustes(rutas).contrasena, QStringLiteral("guardada"));
        // Each settings file has an entry of its own.
        QCOMPARE(leerContrasenaAlmacen(ini + QStringLiteral(".otro")), std::nullopt);
    }

    // sql.txt

    void cargarTextoConsulta_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("CR LF") << QByteArray("select *\r\nfrom t") << "select *\nfrom t";
        QTest::newRow("LF") << QByteArray("select *\nfrom t\n") << "select *\nfrom t\n";
        QTest::newRow("CR") << QByteArray("select *\rfrom t") << "select *\nfrom t";
        // A "\r\n" pair is one break, but "\n\r" is two: that is why an empty line stands between
        // c and d.
        QTest::newRow("mezcla") << QByteArray("a\r\n\r\nb\rc\n\rd") << "a\n\nb\nc\n\nd";
        QTest::newRow("vacio") << QByteArray() << "";
        // With no mark at the start, the bytes are read as Windows-1252.
        QTest::newRow("1252") << QByteArray("where a = 'a\xF1o'") << "where a = 'año'";
        QTest::newRow("UTF-8 con marca") << marcaUtf8 + QStringLiteral("where a = '文档'").toUtf8()
                                         << "where a = '文档'";
        // As Notepad saves "Unicode" text, in either byte order.
        QTest::newRow("UTF-16 LE con marca")
            << QByteArray("\xFF\xFEs\0e\0l\0\r\0\n\0'\0\x87\x65'\0", 18) << "sel\n'文'";
        // The length is given because the data holds zero bytes, and a QByteArray built from the
        // pointer alone would end at the first. The mark takes 2 bytes and the 8 characters 2
        // each, 18 in all.
        QTest::newRow("UTF-16 BE con marca")
            << QByteArray("\xFE\xFF\0s\0e\0l\0\r\0\n\0'\x65\x87\0'", 18) << "sel\n'文'";
    }

    void cargarTextoConsulta()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        escribirBytes(carpeta->filePath(QStringLiteral("sql.txt")), bytes);
        // An empty file gives an empty text, not the absence of one that textoConsultaSinFichero()
        // expects.
        QCOMPARE(::cargarTextoConsulta(rutas), std::optional<QString>(texto));
    }

    void guardarTextoConsulta_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("lineas") << "select *\nfrom t" << QByteArray("select *\r\nfrom t");
        QTest::newRow("linea vacia al final") << "select *\n" << QByteArray("select *\r\n");
        // An empty text gives a file of zero bytes, with no mark.
        QTest::newRow("vacio") << "" << QByteArray();
        QTest::newRow("1252") << "'año'" << QByteArray("'a\xF1o'");
        // One character outside Windows-1252 switches the whole file to UTF-8 with its mark; line
        // ends are still converted.
        QTest::newRow("fuera de 1252") << "'文档'\n" << marcaUtf8 + QStringLiteral("'文档'\r\n").toUtf8();
    }

    void guardarTextoConsulta()
    {
        QFETCH(QString, texto);
        QFETCH(QByteArray, bytes);
        const QString ruta = carpeta->filePath(QStringLiteral("sql.txt"));
        // The earlier content is longer than the new, so a save that did not cut the file short
        // would leave its tail behind.
        escribirBytes(ruta, "texto anterior, mas largo que el nuevo");
        ::guardarTextoConsulta(rutas, texto);
        QCOMPARE(leerBytes(ruta), bytes);
        QCOMPARE(::cargarTextoConsulta(rutas), std::optional<QString>(texto));
    }

    void textoConsultaSinFichero()
    {
        // A missing file is not an error, and asking for it does not create it.
        QCOMPARE(::cargarTextoConsulta(rutas), std::nullopt);
        QVERIFY(QDir(carpeta->path()).isEmpty());
    }

    void textoConsultaCarpetaEnSuLugar()
    {
        const QString ruta = carpeta->filePath(QStringLiteral("sql.txt"));
        QVERIFY(QDir().mkdir(ruta));
        // Something that exists but cannot be opened does raise an error, unlike a missing file,
        // and the message names the path.
        QCOMPARE(mensajeDe([this] { ::cargarTextoConsulta(rutas); }), QStringLiteral("Cannot open file ") + ruta);
        QCOMPARE(mensajeDe([this] { ::guardarTextoConsulta(rutas, QStringLiteral("select 1")); }),
                 QStringLiteral("Cannot create file ") + ruta);
    }
};

QTEST_GUILESS_MAIN(PruebaAjustes)
#include "pruebaAjustes.moc"
