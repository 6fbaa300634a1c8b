// The single extraction and the batch run over a real result set: SQLite through its ODBC
// driver always, PostgreSQL through its ODBC driver when the test environment provides one.
// The file services are the real ones with the root folder moved into a temporary folder,
// so that paths such as "/destino" or the root itself never reach the real file system.

#include "baseDatos.h"
#include "consulta.h"
#include "errorExtraccion.h"
#include "extraccionActual.h"
#include "extraccionTodos.h"
#include "registrosConsulta.h"
#include "modeloAsignacion.h"
#include "serviciosFicheros.h"
#include "comun/aperturaMotor.h"
#include "comun/entornoOdbcPruebas.h"
#include "comun/ficherosPrueba.h"
#include "comun/serviciosEnRaiz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

namespace {

using Registro = RegistroDocumento;

// The result is 3 * 65536 + 17 = 196625 bytes, so it does not end on a 64 KiB boundary. Adding i /
// 256 shifts each block of 256: byte 0 is 0, but byte 256 is 1. Without it the pattern would
// repeat every 256 bytes, and a document with one such block lost or doubled in the middle would
// differ only in length.
QByteArray bytesGrandes()
{
    QByteArray b;
    for (int i = 0; i < 3 * 65536 + 17; ++i)
        b.append(char((i * 31 + i / 256) & 0xff));
    return b;
}

// Gives 512 bytes, 0 to 255 twice, so NUL, line ends and bytes above 127 all occur and 0xff is
// followed by 0x00. Inside the class the test slot of the same name hides this function;
// registros() stands outside it and so gets this one.
QByteArray todosLosBytes()
{
    QByteArray b;
    for (int vuelta = 0; vuelta < 2; ++vuelta)
        for (int i = 0; i < 256; ++i)
            b.append(char(i));
    return b;
}

// One list serves both to fill the table and to check what was extracted. Each entry gives group,
// order within the group, file name and document. std::nullopt is a null document, while
// QByteArray("") is a document of zero bytes, and the tests expect different results for the two.
// The tests spell out names, order and number of records per group, so a change to a group must be
// carried into its tests.
const QList<Registro> &registros()
{
    // Built at the first call and kept, so that later calls return the same list. The one-byte
    // document needs its explicit length: without it, QByteArray would take "\0" as an empty
    // string.
    static const QList<Registro> r{
        {"bytes", 1, "vacio.bin", QByteArray("")},
        {"bytes", 2, "uno.bin", QByteArray("\0", 1)},
        {"bytes", 3, "grande.bin", bytesGrandes()},
        {"bytes", 4, "todos.bin", todosLosBytes()},
        {"asignadas", 1, "AB1.pdf", QByteArray("ab1")},
        {"asignadas", 2, "AB2.pdf", QByteArray("ab2")},
        {"asignadas", 3, "CD1.pdf", QByteArray("cd1")},
        {"asignadas", 4, "EF1.pdf", QByteArray("ef1")},
        {"asignadas", 5, "GH1.pdf", QByteArray("gh1")},
        {"repetidos", 1, "x.pdf", QByteArray("uno")},
        {"repetidos", 2, "c:\\otra\\x.pdf", QByteArray("dos")},
        {"repetidos", 3, "xnulo.pdf", std::nullopt},
        {"sin_nombre", 1, "", std::nullopt},
        {"sin_nombre", 2, "a/b/", QByteArray("doc")},
        {"sin_nombre", 3, "nunca.pdf", QByteArray("doc")},
        {"simple", 1, "a.pdf", QByteArray("doc a")},
        {"simple", 2, "b.pdf", QByteArray("doc b")},
        {"simple", 3, "c.pdf", QByteArray("doc c")},
        {"punto_punto", 1, "a.pdf", QByteArray("doc a")},
        {"punto_punto", 2, "..x.pdf", QByteArray("doc x")},
        {"punto_punto", 3, "b.pdf", QByteArray("doc b")},
        {"porcion_vacia", 1, "XY12.pdf", QByteArray("xy")},
        {"nombres", 1, "C:c.pdf", QByteArray("c")},
        {"nombres", 2, "a\\b/d.pdf", QByteArray("d")},
        {"astral", 1, "😀AB12.pdf", QByteArray("e")},
        {"control_lf", 1, "a.pdf", QByteArray("doc a")},
        {"control_lf", 2, "x.pdf\nEXTRAÍDO - forjado.pdf", QByteArray("doc x")},
        {"control_lf", 3, "b.pdf", QByteArray("doc b")},
        {"control_cr", 1, "a.pdf", QByteArray("doc a")},
        {"control_cr", 2, "x\ry.pdf", QByteArray("doc x")},
        {"control_tab", 1, "a.pdf", QByteArray("doc a")},
        {"control_tab", 2, "x\ty.pdf", QByteArray("doc x")},
        {"control_1f", 1, "a.pdf", QByteArray("doc a")},
        {"control_1f", 2, "x\x1fy.pdf", QByteArray("doc x")},
    };
    return r;
}

// Drivers and data sources in files of our own; set before the first ODBC call.
void configurarOdbc()
{
    // The Database path written here and the one that initTestCase() fills must both be lote.db in
    // this folder; otherwise the connection would open a base without the table.
    const QString c = carpetaOdbc()->path();
    QString fuentes = QStringLiteral("[tolvenir_lote_sqlite]\nDriver=SQLite3\nDatabase=%1/lote.db\n\n").arg(c);
    // A server section is added only when the environment offers that server. The section names
    // are the data source names that initTestCase() connects with, so the two must change
    // together.
    if (hayServidor(Base::postgres))
        fuentes += "[tolvenir_lote_pg]\n" + seccionServidor(Base::postgres) + "\n";
    if (hayServidor(Base::mariadb))
        fuentes += "[tolvenir_lote_my]\n" + seccionServidor(Base::mariadb) + "\n";
    escribirFicherosOdbc(driversOdbc(), fuentes.toUtf8());
}

// What one batch run left behind: its log, its error and what was seen of the query's controls,
// gathered so that a test can check a failed run in the same way as a finished one.
struct Ejecutado {
    QStringList lineas;
    QString error;
    // Stays at -1 when the run ends in an exception, which tells it from a run over no records,
    // where it is 0.
    qint64 procesados = -1;
    int entreRegistros = 0;
    // Starts true and is combined with each logged line, so it also stays true when nothing was
    // logged; it means something only next to a check of the lines.
    bool desactivadosAlAnotar = true;
    bool desactivadosAlFinal = true;
};

} // namespace

// One object serves one engine. Qt Test calls initTestCase() once, init() before each test
// function and each of its data rows, and cleanupTestCase() at the end. The table and the
// connection are therefore shared by all tests and only read by them, while the folder tree is new
// for each.
class PruebaExtraccion : public QObject {
    Q_OBJECT

public:
    explicit PruebaExtraccion(Motor motor) : motor_(motor) {}

private:
    // The connection is declared last of the fields, so it would be destroyed first, before the
    // temporary folder and the parameters.
    Motor motor_;
    QString tabla_;
    ParametrosConexion parametros_;
    QTemporaryDir temporal_;
    QString raiz_;
    std::unique_ptr<BaseDatos> bd_;

    // ORDER BY orden is what makes the expected log lines comparable, as SQL promises no order
    // without it. The column orden itself is not among the default columns; a test that needs a
    // field that is not a LOB must ask for it. Needs the connection made by initTestCase().
    void abrir(Consulta &consulta, const QString &grupo, const QString &columnas = "nombre, doc")
    {
        consulta.abrir(*bd_, "SELECT " + columnas + " FROM " + tabla_ + " WHERE grupo = "
                                 + literalSql(grupo) + " ORDER BY orden");
    }

    // Basic options that the tests then change. Separation and replacement are left at their
    // defaults, which the tests take to be off.
    OpcionesExtraccion opciones(const QString &ruta = "/destino")
    {
        OpcionesExtraccion o;
        // The query selects the columns as nombre and doc, so each run with these options also
        // needs field lookup to ignore letter case.
        o.nombreCampoDocumento = "DOC";  // letter case as the user may type it
        o.nombreCampoNombre = "Nombre";
        o.ruta = ruta;
        return o;
    }

    // Opens the group, runs extraerTodos() with the real assignment table and file services, and
    // records each callback. Lines in asignacion have the form code=folder, such as
    // "AB=/asignadas/ab". alEscribir and trasRegistro let a test change the folders in the middle
    // of a run. An exception from the run becomes text in the result; one from opening the query
    // is not caught here and reaches the test.
    Ejecutado ejecutar(const QString &grupo, const OpcionesExtraccion &o,
                       const QStringList &asignacion = {}, const QString &columnas = "nombre, doc",
                       const std::function<void(const QString &)> &alEscribir = {},
                       const std::function<void(int)> &trasRegistro = {})
    {
        Consulta consulta;
        abrir(consulta, grupo, columnas);
        ModeloAsignacion tabla;
        tabla.establecerLineas(asignacion);
        ServiciosEnRaiz ficheros(raiz_);
        // Receives the path as the extraction knows it, without the root in front, so a hook that
        // touches the disk must pass it through r().
        ficheros.alEscribir = alEscribir;
        Ejecutado e;
        try {
            e.procesados = extraerTodos(
                consulta, o,
                [&](const QString &codigo) { return tabla.obtenerCarpetaDestinoAsignada(codigo); },
                ficheros,
                [&](const QString &linea) {
                    e.lineas.append(linea);
                    // Once a single line is logged with the controls enabled this stays false,
                    // whatever the later lines see.
                    e.desactivadosAlAnotar &= consulta.controlesDesactivados();
                },
                [&] {
                    // Counted before the hook is called, so the hook gets 1 after the first
                    // record.
                    ++e.entreRegistros;
                    if (trasRegistro)
                        trasRegistro(e.entreRegistros);
                });
        } catch (const std::exception &error) {
            e.error = QString::fromUtf8(error.what());
        }
        // Read outside the try block, so it covers both endings: the controls must be enabled
        // again after an exception too.
        e.desactivadosAlFinal = consulta.controlesDesactivados();
        return e;
    }

    // Plain joining: the path must begin with a slash, or be empty for the root itself. A doubled
    // slash, as in "/destino//a.pdf", is kept and names the same file.
    QString r(const QString &ruta) const { return raiz_ + ruta; }

private slots:
    // The order matters: the table is created and filled first, through ejecutarEnBase(), and only
    // then does the connection used by the tests open.
    void initTestCase()
    {
        QVERIFY(temporal_.isValid());
        COMPROBAR_MOTOR(motor_);
        QString error;
        // SQLite has a base file for these tests alone; on a server the table may stand among
        // others, hence the longer name.
        tabla_ = motor_.base == Base::sqlite ? "docs" : "lote_extraccion_docs";
        QVERIFY2(ejecutarEnBase(motor_.base, carpetaOdbc()->path() + "/lote.db",
                                sqlDeRegistros(motor_.base, tabla_, registros()), error),
                 qPrintable(error));
        if (motor_.base == Base::sqlite) {
            // The third value is the data source name and must match a section written by
            // configurarOdbc().
            parametros_ = {"u", "", "tolvenir_lote_sqlite", "lote", "1000000"};
        } else {
            parametros_ = {usuarioServidor(motor_.base), contrasenaServidor(motor_.base),
                           motor_.base == Base::postgres ? "tolvenir_lote_pg" : "tolvenir_lote_my",
                           "lote", "1000000"};
        }
        bd_ = std::make_unique<BaseDatos>(aperturaDe(motor_));
        bd_->conectar(parametros_, {});
    }

    // Closes the connection at the end of the engine's tests instead of leaving it to the
    // destruction of the object.
    void cleanupTestCase() { bd_.reset(); }

    void init()
    {
        // The root is named after the function and its data row, such as
        // "carpetaDestino_ending_in_separator", so files of one row never meet those of another. A
        // function without data has no tag, and its folder name just ends in the underscore.
        raiz_ = temporal_.filePath(QString::fromLatin1(QTest::currentTestFunction()) + "_"
                                   + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        // The destination folder has to be there beforehand, because the extraction makes the
        // slice's subfolder but not the destination itself.
        QVERIFY(QDir().mkpath(raiz_ + "/destino"));
    }

    // The checks made before a batch run: a closed query has no data, a field that is not a LOB
    // gives its own notice, and a field that does not exist is an exception and not a notice.
    void comprobaciones()
    {
        Consulta cerrada;
        QCOMPARE(comprobarExtraccionTodos(cerrada, opciones()), AvisoExtraccion::sinDatos);
        Consulta consulta;
        // The number column orden is selected as well, to have a real field that is not a LOB.
        abrir(consulta, "simple", "nombre, doc, orden");
        QCOMPARE(comprobarExtraccionTodos(consulta, opciones()), AvisoExtraccion::ninguno);
        OpcionesExtraccion o = opciones();
        o.nombreCampoDocumento = "orden";
        QCOMPARE(comprobarExtraccionTodos(consulta, o), AvisoExtraccion::noEsLob);
        o.nombreCampoDocumento = "falta";
        QVERIFY_THROWS_EXCEPTION(std::exception, comprobarExtraccionTodos(consulta, o));
        QCOMPARE(textoAvisoTodos(AvisoExtraccion::noEsLob, "orden"),
                 "El campo [orden] no es de tipo LOB, RAW, LONGBLOB.");
    }

    // Documents must arrive byte for byte, including one of zero bytes, which counts as a document
    // and gives an empty file.
    void todosLosBytes()
    {
        const Ejecutado e = ejecutar("bytes", opciones());
        QCOMPARE(e.error, QString());
        QStringList esperadas;
        // Each record logs two lines. With no assigned folder the second is a copy error whose
        // folder part is empty, so it ends in "EN " with the space.
        for (const char *n : {"vacio.bin", "uno.bin", "grande.bin", "todos.bin"}) {
            esperadas << QStringLiteral("EXTRAÍDO - /destino/%1").arg(n)
                      << QStringLiteral("ERROR AL COPIAR - /destino/%1 EN ").arg(n);
        }
        QCOMPARE(e.lineas, esperadas);
        QCOMPARE(e.procesados, 4);
        QCOMPARE(e.entreRegistros, 4);
        // The controls are off while the run logs and on again once it is over.
        QVERIFY(e.desactivadosAlAnotar);
        QVERIFY(!e.desactivadosAlFinal);
        // The dereference needs each record of this group to have a document; a null one added to
        // "bytes" would break it.
        for (const Registro &reg : registros()) {
            if (reg.grupo == "bytes")
                QCOMPARE(leer(r("/destino/") + reg.nombre), *reg.documento);
        }
        // Separation off: no folder is made, nothing but the documents is left.
        QCOMPARE(entradas(r("/destino")),
                 (QStringList{"grande.bin", "todos.bin", "uno.bin", "vacio.bin"}));
        QCOMPARE(entradas(raiz_), QStringList{"destino"});
    }

    // One record for each way a copy can go: AB1 into a folder that exists, AB2 onto a file
    // already there, CD1 into a folder made on the spot because its parent exists, EF1 into one
    // whose parent is missing, and GH1 with no assignment.
    void carpetasAsignadas()
    {
        QVERIFY(QDir().mkpath(r("/asignadas/ab")));
        escribir(r("/asignadas/ab/AB2.pdf"), "old copy");
        OpcionesExtraccion o = opciones();
        o.separar = true;
        // Numbers are accepted with a leading blank and with $ as the hexadecimal sign, so these
        // mean 1 and 2, and "AB1.pdf" gives the slice "AB".
        o.posInicio = " 1";
        o.nCaracteres = "$2";
        const Ejecutado e = ejecutar("asignadas", o,
                                     {"AB=/asignadas/ab", "CD=/asignadas/cd", "EF=/noexiste/ef"});
        QCOMPARE(e.error, QString());
        // Two error texts are told apart: "ERROR AL COPIAR EL FICHERO" when the copy itself was
        // refused, and "ERROR AL COPIAR ... EN" when there was no folder to copy into.
        const QStringList esperadas{
            "EXTRAÍDO - /destino/AB/AB1.pdf",
            "EL FICHERO - /destino/AB/AB1.pdf HA SIDO COPIADO CORRRECTAMENTE A /asignadas/ab/AB1.pdf",
            "EXTRAÍDO - /destino/AB/AB2.pdf",
            "ERROR AL COPIAR EL FICHERO - /destino/AB/AB2.pdf A /asignadas/ab/AB2.pdf",
            "EXTRAÍDO - /destino/CD/CD1.pdf",
            "EL FICHERO - /destino/CD/CD1.pdf HA SIDO COPIADO CORRRECTAMENTE A /asignadas/cd/CD1.pdf",
            "EXTRAÍDO - /destino/EF/EF1.pdf",
            "ERROR AL COPIAR - /destino/EF/EF1.pdf EN /noexiste/ef/",
            "EXTRAÍDO - /destino/GH/GH1.pdf",
            "ERROR AL COPIAR - /destino/GH/GH1.pdf EN ",
        };
        QCOMPARE(e.lineas, esperadas);
        QCOMPARE(leer(r("/asignadas/ab/AB1.pdf")), QByteArray("ab1"));
        // A copy never replaces the file it finds.
        QCOMPARE(leer(r("/asignadas/ab/AB2.pdf")), QByteArray("old copy"));
        QCOMPARE(leer(r("/asignadas/cd/CD1.pdf")), QByteArray("cd1"));
        QCOMPARE(leer(r("/destino/GH/GH1.pdf")), QByteArray("gh1"));
        QCOMPARE(entradas(r("/destino")), (QStringList{"AB", "CD", "EF", "GH"}));
        QCOMPARE(entradas(raiz_), (QStringList{"asignadas", "destino"}));  // no missing parent made
        QCOMPARE(entradas(r("/asignadas/ab")), (QStringList{"AB1.pdf", "AB2.pdf"}));

        // A second run into the same folders: nothing replaced, every copy refused.
        const Ejecutado otra = ejecutar("asignadas", o, {"AB=/asignadas/ab", "CD=/asignadas/cd"});
        // The first run left the extracted files in place and replacement is off, so the first
        // record now fails to write and to copy, yet the run does not stop.
        QCOMPARE(otra.lineas.mid(0, 2),
                 (QStringList{"NO REEMPLAZADO - /destino/AB/AB1.pdf",
                              "ERROR AL COPIAR EL FICHERO - /destino/AB/AB1.pdf A /asignadas/ab/AB1.pdf"}));
    }

    // Folders that go away between two records are looked for again, as at the first record:
    // made again where their parent is there, reported as missing where it is not.
    void carpetasQueDesaparecen_data()
    {
        // One or more folders separated by a blank, removed once the first record is done.
        QTest::addColumn<QString>("quitada");
        QTest::addColumn<QStringList>("lineas");  // of the records after the first
        // Both parents, /destino and /asignadas, are still there, so the slice folder and the
        // assigned one are made again.
        QTest::newRow("slice and assigned folders")
            << "/destino/AB /asignadas/ab"
            << QStringList{"EXTRAÍDO - /destino/AB/AB2.pdf",
                           "EL FICHERO - /destino/AB/AB2.pdf HA SIDO COPIADO CORRRECTAMENTE A /asignadas/ab/AB2.pdf",
                           "EXTRAÍDO - /destino/CD/CD1.pdf",
                           "EL FICHERO - /destino/CD/CD1.pdf HA SIDO COPIADO CORRRECTAMENTE A /asignadas/cd/CD1.pdf"};
        // Extraction is untouched and only the copies fail, since /asignadas/ab cannot be made
        // without /asignadas.
        QTest::newRow("the assigned folders' parent")
            << "/asignadas"
            << QStringList{"EXTRAÍDO - /destino/AB/AB2.pdf", "ERROR AL COPIAR - /destino/AB/AB2.pdf EN /asignadas/ab/",
                           "EXTRAÍDO - /destino/CD/CD1.pdf", "ERROR AL COPIAR - /destino/CD/CD1.pdf EN /asignadas/cd/"};
        // Losing the destination is an error of the write, so it ends the run at the second record
        // instead of being logged and passed over.
        QTest::newRow("the destination folder")
            << "/destino"
            << QStringList{"ERROR AL EXTRAER - /destino/AB/AB2.pdf - Cannot create file /destino/AB/AB2.pdf: "
                           "its folder is not there"};
    }
    void carpetasQueDesaparecen()
    {
        QFETCH(QString, quitada);
        QFETCH(QStringList, lineas);
        // Only the parent is made here; /asignadas/ab is created by the run at its first record.
        QVERIFY(QDir().mkpath(r("/asignadas")));
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = "1";
        o.nCaracteres = "2";
        const Ejecutado e = ejecutar("asignadas", o, {"AB=/asignadas/ab", "CD=/asignadas/cd"}, "nombre, doc",
                                     {}, [&](int registro) {
                                         // The check inside the hook leaves only the hook when it
                                         // fails: the failure is recorded, but the run goes on.
                                         if (registro == 1)
                                             for (const QString &carpeta : quitada.split(' '))
                                                 QVERIFY(QDir(r(carpeta)).removeRecursively());
                                     });
        const QStringList primeras{
            "EXTRAÍDO - /destino/AB/AB1.pdf",
            "EL FICHERO - /destino/AB/AB1.pdf HA SIDO COPIADO CORRRECTAMENTE A /asignadas/ab/AB1.pdf"};
        QCOMPARE(e.lineas.mid(0, 2), primeras);
        // Only as many lines as the row gives are compared; the records EF1 and GH1 may follow.
        QCOMPARE(e.lineas.mid(2, lineas.size()), lineas);
        if (quitada == "/destino") {
            QCOMPARE(e.error, "Cannot create file /destino/AB/AB2.pdf: its folder is not there");
            return;
        }
        QCOMPARE(e.error, QString());
        QCOMPARE(leer(r("/destino/AB/AB2.pdf")), QByteArray("ab2"));
        // With /asignadas gone there is no copy to read.
        if (quitada != "/asignadas")
            QCOMPARE(leer(r("/asignadas/ab/AB2.pdf")), QByteArray("ab2"));
    }

    void repetidosYNulos_data()
    {
        QTest::addColumn<bool>("reemplazar");
        QTest::addColumn<QByteArray>("contenido");
        // The second record carries "dos" for the same file as the first, so the content tells
        // which of the two writes counted.
        QTest::newRow("replacing") << true << QByteArray("dos");
        QTest::newRow("not replacing") << false << QByteArray("uno");
    }
    // The group has x.pdf, then c:\otra\x.pdf, then a null document. The slice is taken from the
    // name without its folders: the second record gives "x" and not "c", and so lands on the first
    // one's file.
    void repetidosYNulos()
    {
        QFETCH(bool, reemplazar);
        QFETCH(QByteArray, contenido);
        QVERIFY(QDir().mkpath(r("/asig")));
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.reemplazar = reemplazar;
        o.posInicio = "0";  // counts as 1
        o.nCaracteres = "1";
        const Ejecutado e = ejecutar("repetidos", o, {"x=/asig"});
        QCOMPARE(e.error, QString());
        // Replacement applies to the extracted file only. The second copy is refused in both rows,
        // so /asig/x.pdf keeps "uno" even where /destino/x/x.pdf now holds "dos". The null
        // document writes no file, but its copy is still tried and fails for lack of a source.
        const QStringList esperadas{
            "EXTRAÍDO - /destino/x/x.pdf",
            "EL FICHERO - /destino/x/x.pdf HA SIDO COPIADO CORRRECTAMENTE A /asig/x.pdf",
            (reemplazar ? "REEMPLAZADO - " : "NO REEMPLAZADO - ") + QStringLiteral("/destino/x/x.pdf"),
            "ERROR AL COPIAR EL FICHERO - /destino/x/x.pdf A /asig/x.pdf",
            "REGISTRO SIN DOCUMENTO - xnulo.pdf",
            "ERROR AL COPIAR EL FICHERO - /destino/x/xnulo.pdf A /asig/xnulo.pdf",
        };
        QCOMPARE(e.lineas, esperadas);
        QCOMPARE(leer(r("/destino/x/x.pdf")), contenido);
        QCOMPARE(leer(r("/asig/x.pdf")), QByteArray("uno"));
        QCOMPARE(entradas(r("/destino/x")), QStringList{"x.pdf"});
        QCOMPARE(entradas(r("/asig")), QStringList{"x.pdf"});
    }

    // The other side of the null document: the copy takes whatever stands at the record's path, so
    // a file left by an earlier run is copied although this record wrote nothing. That file is not
    // emptied or removed, even with replacement on.
    void sinDocumentoCopiaElFicheroAnterior()
    {
        QVERIFY(QDir().mkpath(r("/destino/x")));
        QVERIFY(QDir().mkpath(r("/asig")));
        escribir(r("/destino/x/xnulo.pdf"), "earlier run");
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.reemplazar = true;
        o.posInicio = "1";
        o.nCaracteres = "1";
        const Ejecutado e = ejecutar("repetidos", o, {"x=/asig"});
        // The first four lines belong to the two records named x.pdf.
        QCOMPARE(e.lineas.mid(4),
                 (QStringList{"REGISTRO SIN DOCUMENTO - xnulo.pdf",
                              "EL FICHERO - /destino/x/xnulo.pdf HA SIDO COPIADO CORRRECTAMENTE A "
                              "/asig/xnulo.pdf"}));
        QCOMPARE(leer(r("/destino/x/xnulo.pdf")), QByteArray("earlier run"));
        QCOMPARE(leer(r("/asig/xnulo.pdf")), QByteArray("earlier run"));
    }

    // An empty name is harmless while there is nothing to write: the first record, with a null
    // document, is just logged. The second, "a/b/", loses its folders and becomes empty too, but
    // it has a document, so its path is /destino/ itself and the write fails.
    void nombreVacioOTerminadoEnSeparador()
    {
        const Ejecutado e = ejecutar("sin_nombre", opciones());
        QCOMPARE(e.lineas,
                 (QStringList{"REGISTRO SIN DOCUMENTO - ", "ERROR AL COPIAR - /destino/ EN ",
                              "ERROR AL EXTRAER - /destino/ - Cannot create file /destino/: a folder stands there"}));
        QCOMPARE(e.error, QStringLiteral("Cannot create file /destino/: a folder stands there"));
        // The callback ran after the first record but not after the failed one, and "nunca.pdf"
        // was not reached.
        QCOMPARE(e.entreRegistros, 1);
        QVERIFY(!e.desactivadosAlFinal);
        QCOMPARE(entradas(r("/destino")), QStringList());
    }

    // A slash is put between folder and name whatever the folder ends in: "/destino/" gives
    // "/destino//a.pdf" in the log, and an empty folder gives "/a.pdf". carpetaReal says where the
    // test finds the file on disk.
    void carpetaDestino_data()
    {
        QTest::addColumn<QString>("ruta");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("carpetaReal");
        QTest::newRow("ending in separator") << "/destino/" << "/destino//" << "/destino";
        QTest::newRow("empty: the root") << "" << "/" << "";
    }
    void carpetaDestino()
    {
        QFETCH(QString, ruta);
        QFETCH(QString, base);
        QFETCH(QString, carpetaReal);
        const Ejecutado e = ejecutar("simple", opciones(ruta));
        QCOMPARE(e.error, QString());
        QStringList esperadas;
        for (const char *n : {"a.pdf", "b.pdf", "c.pdf"})
            esperadas << "EXTRAÍDO - " + base + n << "ERROR AL COPIAR - " + base + n + " EN ";
        QCOMPARE(e.lineas, esperadas);
        QCOMPARE(leer(r(carpetaReal + "/b.pdf")), QByteArray("doc b"));
    }

    // No document is ever copied into the root folder: an empty slice on a table without rows
    // and a row without a folder are no assignment.
    void sinCarpetaAsignada_data()
    {
        // Slices start at the third character of "XY12.pdf". A count of 0 gives an empty slice,
        // hence the doubled slash; a count of 2 gives "12", whose row names no folder.
        QTest::addColumn<QString>("nCaracteres");
        QTest::addColumn<QStringList>("asignacion");
        QTest::addColumn<QString>("destino");
        QTest::newRow("empty slice, no rows") << "0" << QStringList{} << "/destino//XY12.pdf";
        QTest::newRow("row without folder") << "2" << QStringList{"12="} << "/destino/12/XY12.pdf";
    }
    void sinCarpetaAsignada()
    {
        QFETCH(QString, nCaracteres);
        QFETCH(QStringList, asignacion);
        QFETCH(QString, destino);
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = "3";
        o.nCaracteres = nCaracteres;
        const Ejecutado e = ejecutar("porcion_vacia", o, asignacion);
        QCOMPARE(e.lineas, (QStringList{"EXTRAÍDO - " + destino, "ERROR AL COPIAR - " + destino + " EN "}));
        QCOMPARE(leer(r(destino)), QByteArray("xy"));
        // A copy into the root would show up here beside destino.
        QCOMPARE(entradas(raiz_), QStringList{"destino"});
    }

    // Folders are cut off at either kind of slash and after a drive prefix: "C:c.pdf" becomes
    // c.pdf, and "a\b/d.pdf" becomes d.pdf.
    void nombresConCarpetas()
    {
        const Ejecutado e = ejecutar("nombres", opciones());
        // Even positions hold the extraction lines, odd ones the copy errors.
        QCOMPARE(e.lineas.at(0), QStringLiteral("EXTRAÍDO - /destino/c.pdf"));
        QCOMPARE(e.lineas.at(2), QStringLiteral("EXTRAÍDO - /destino/d.pdf"));
        QCOMPARE(entradas(r("/destino")), (QStringList{"c.pdf", "d.pdf"}));
    }

    // With a slice of two characters "a.pdf" gives the folder "a.", which is allowed, while
    // "..x.pdf" gives "..", which would put the file outside the destination. That record is
    // refused and the run ends there.
    void porcionPuntoPunto()
    {
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = "1";
        o.nCaracteres = "2";
        const Ejecutado e = ejecutar("punto_punto", o);
        QCOMPARE(e.lineas,
                 (QStringList{"EXTRAÍDO - /destino/a./a.pdf", "ERROR AL COPIAR - /destino/a./a.pdf EN ",
                              "ERROR AL EXTRAER - ..x.pdf - The slice \"..\" of file name \"..x.pdf\" "
                              "names the parent folder"}));
        QVERIFY(e.error.startsWith("The slice"));
        QCOMPARE(e.procesados, -1);
        QVERIFY(!e.desactivadosAlFinal);
        QCOMPARE(entradas(r("/destino")), QStringList{"a."});
        // Nothing was written beside the destination folder.
        QCOMPARE(entradas(raiz_), QStringList{"destino"});
    }

    // Positions and counts are characters: the emoji is one, and a slice never splits it.
    void porcionEnCaracteres_data()
    {
        // In the name 😀AB12.pdf the emoji is character 1, A is 2 and the digit 1 is 4, so start 4
        // and count 2 give "12". QString keeps the emoji as two units; counting those would give
        // "B1" instead.
        QTest::addColumn<QString>("inicio");
        QTest::addColumn<QString>("cantidad");
        QTest::addColumn<QString>("porcion");
        QTest::newRow("after the emoji") << "4" << "2" << "12";
        QTest::newRow("the emoji alone") << "1" << "1" << "😀";
        QTest::newRow("from the emoji on") << "1" << "3" << "😀AB";
        // A start below 1 is moved to 1 and the count stays whole: -3 with 2 gives two characters,
        // not fewer.
        QTest::newRow("negative start counts as 1") << "-3" << "2" << "😀A";
        QTest::newRow("zero start counts as 1") << "0" << "1" << "😀";
        // Character 8 is the d of "pdf", so only two of the nine asked for are left.
        QTest::newRow("count past the end") << "8" << "9" << "df";
    }
    void porcionEnCaracteres()
    {
        QFETCH(QString, inicio);
        QFETCH(QString, cantidad);
        QFETCH(QString, porcion);
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = inicio;
        o.nCaracteres = cantidad;
        QVERIFY(QDir().mkpath(r("/copias")));
        // The slice is also the code looked up in the assignment table, so a split emoji would
        // miss its folder as well as name a wrong one.
        const Ejecutado e = ejecutar("astral", o, {porcion + "=/copias"});
        const QString destino = "/destino/" + porcion + "/😀AB12.pdf";
        QCOMPARE(e.error, QString());
        QCOMPARE(e.lineas, (QStringList{"EXTRAÍDO - " + destino,
                                        "EL FICHERO - " + destino
                                            + " HA SIDO COPIADO CORRRECTAMENTE A /copias/😀AB12.pdf"}));
        QCOMPARE(entradas(r("/destino")), QStringList{porcion});
        QCOMPARE(leer(r(destino)), QByteArray("e"));
    }

    // A name with a control character fails its record: it could not name a file on Windows,
    // and written as it is it would split the log and forge a line of its own.
    void nombreConCaracterDeControl_data()
    {
        // The text expected in the log, where the doubled backslash stands for a visible one: the
        // line feed in the record's name must appear as a backslash and an n.
        QTest::addColumn<QString>("grupo");
        QTest::addColumn<QString>("visible");
        QTest::newRow("line feed") << "control_lf" << "x.pdf\\nEXTRAÍDO - forjado.pdf";
        QTest::newRow("carriage return") << "control_cr" << "x\\ry.pdf";
        QTest::newRow("tab") << "control_tab" << "x\\ty.pdf";
        // A control character without a short escape is shown by its code, here \x1f.
        QTest::newRow("unit separator") << "control_1f" << "x\\x1fy.pdf";
    }
    void nombreConCaracterDeControl()
    {
        QFETCH(QString, grupo);
        QFETCH(QString, visible);
        const Ejecutado e = ejecutar(grupo, opciones());
        // Three lines in all: the forged entry stays inside the error line, and the record after
        // the bad one, where the group has one, is not reached.
        QCOMPARE(e.lineas,
                 (QStringList{"EXTRAÍDO - /destino/a.pdf", "ERROR AL COPIAR - /destino/a.pdf EN ",
                              "ERROR AL EXTRAER - " + visible + " - Invalid character in file name \""
                                  + visible + "\""}));
        QVERIFY(e.error.startsWith("Invalid character in file name"));
        QCOMPARE(entradas(r("/destino")), QStringList{"a.pdf"});
    }

    // Another run puts the file there between the look and the write: it is left as it is and
    // logged as any file that stood there, and the run goes on.
    void ficheroQueApareceDuranteLaEscritura()
    {
        // One-character slices give the folders a, b and c, and only b has an assigned folder.
        QVERIFY(QDir().mkpath(r("/asig")));
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = "1";
        o.nCaracteres = "1";
        // The hook writes the rival file for the second record, after the extraction found the
        // path free and before it writes.
        const Ejecutado e = ejecutar("simple", o, {"b=/asig"}, "nombre, doc", [this](const QString &ruta) {
            if (ruta.endsWith("/b.pdf"))
                escribir(r(ruta), "other run");
        });
        QCOMPARE(e.error, QString());
        QCOMPARE(e.lineas.mid(2, 2),
                 (QStringList{"NO REEMPLAZADO - /destino/b/b.pdf",
                              "EL FICHERO - /destino/b/b.pdf HA SIDO COPIADO CORRRECTAMENTE A /asig/b.pdf"}));
        QCOMPARE(e.procesados, 3);
        // Both the extracted path and its copy hold the other run's content, since the copy is
        // made from the file on disk and not from the record.
        QCOMPARE(leer(r("/destino/b/b.pdf")), QByteArray("other run"));
        QCOMPARE(leer(r("/asig/b.pdf")), QByteArray("other run"));
        // Nothing else, such as a partly written file, may be left beside it.
        QCOMPARE(entradas(r("/destino/b")), QStringList{"b.pdf"});
    }

    // With separation off the position and count are not parsed, so the wrong text does no harm
    // and all three records come out.
    void numeroNoValido_data()
    {
        QTest::addColumn<bool>("separar");
        QTest::addColumn<QString>("error");
        QTest::newRow("separating") << true << "'1x' is not a valid integer value";
        QTest::newRow("not separating: boxes not read") << false << QString();
    }
    void numeroNoValido()
    {
        QFETCH(bool, separar);
        QFETCH(QString, error);
        OpcionesExtraccion o = opciones();
        o.separar = separar;
        o.posInicio = "1x";
        o.nCaracteres = "2";
        const Ejecutado e = ejecutar("simple", o);
        QCOMPARE(e.error, error);
        // The wrong number is found before the first record, so nothing is logged; otherwise three
        // records give two lines each.
        QCOMPARE(e.lineas.size(), separar ? 0 : 6);
        QCOMPARE(e.entreRegistros, separar ? 0 : 3);
        QVERIFY(!e.desactivadosAlFinal);
        QCOMPARE(entradas(r("/destino")).size(), separar ? 0 : 3);
    }

    // Replacement covers files, not folders. The first record replaces a.pdf; the second finds a
    // folder named b.pdf and fails, ending the run before c.pdf, while the replaced file keeps its
    // new content.
    void escrituraFallida()
    {
        escribir(r("/destino/a.pdf"), "old a");
        QVERIFY(QDir().mkpath(r("/destino/b.pdf")));
        escribir(r("/destino/b.pdf/dentro"), "inside");
        OpcionesExtraccion o = opciones();
        o.reemplazar = true;
        const Ejecutado e = ejecutar("simple", o);
        QCOMPARE(e.lineas,
                 (QStringList{"REEMPLAZADO - /destino/a.pdf", "ERROR AL COPIAR - /destino/a.pdf EN ",
                              "ERROR AL EXTRAER - /destino/b.pdf - Cannot create file /destino/b.pdf: a folder stands there"}));
        QCOMPARE(e.error, QStringLiteral("Cannot create file /destino/b.pdf: a folder stands there"));
        QVERIFY(!e.desactivadosAlFinal);
        QCOMPARE(leer(r("/destino/a.pdf")), QByteArray("doc a"));
        QCOMPARE(entradas(r("/destino")), (QStringList{"a.pdf", "b.pdf"}));  // nothing half-written
        // The folder in the way keeps what it held.
        QCOMPARE(entradas(r("/destino/b.pdf")), QStringList{"dentro"});
    }

    void destinoInexistente()
    {
        // Separation on, a plain file where the slice's subfolder should go: it cannot be made,
        // and the write fails without touching that file.
        escribir(r("/destino/a."), "a file");
        OpcionesExtraccion o = opciones();
        o.separar = true;
        o.posInicio = "1";
        o.nCaracteres = "2";
        const Ejecutado e = ejecutar("simple", o);
        // The slice of "a.pdf" is "a.", the very name of the plain file. The message tells this
        // case from a folder that is just missing.
        QCOMPARE(e.lineas, QStringList{"ERROR AL EXTRAER - /destino/a./a.pdf - Cannot create file "
                                       "/destino/a./a.pdf: a part of its folder's path is a file"});
        QCOMPARE(leer(r("/destino/a.")), QByteArray("a file"));
    }

    // The name field is read inside the record's error handling, so the failure is logged as well
    // as thrown. The name was not yet known, which leaves the gap between the two dashes; the line
    // closes with the text of the exception.
    void columnaNombreInexistente()
    {
        OpcionesExtraccion o = opciones();
        o.nombreCampoNombre = "falta";
        const Ejecutado e = ejecutar("simple", o);
        QCOMPARE(e.lineas.size(), 1);
        QVERIFY2(e.lineas.first().startsWith("ERROR AL EXTRAER -  - "), qPrintable(e.lineas.first()));
        QVERIFY(e.lineas.first().endsWith(e.error));
        QVERIFY(!e.error.isEmpty());
        QVERIFY(!e.desactivadosAlFinal);
    }

    // No record belongs to this group. An open query without rows is a normal run that processes 0
    // records.
    void resultadoVacio()
    {
        const Ejecutado e = ejecutar("ninguno", opciones());
        QCOMPARE(e.error, QString());
        QCOMPARE(e.procesados, 0);
        QCOMPARE(e.lineas, QStringList());
        QVERIFY(!e.desactivadosAlFinal);
    }

    // The single extraction works on the record where the query stands, returns a notice for
    // expected obstacles and throws for a failed write. Several queries are opened here to place
    // it on different records.
    void extraerActual()
    {
        ServiciosEnRaiz ficheros(raiz_);
        Consulta cerrada;
        QCOMPARE(extraerDocumentoActual(cerrada, opciones(), ficheros).aviso,
                 AvisoExtraccion::sinDatos);

        Consulta consulta;
        abrir(consulta, "simple", "nombre, doc, orden");
        // The test moves to the first record itself, as the extraction does not choose one.
        consulta.first();
        escribir(r("/destino/a.pdf"), "old");
        // The file "old" is replaced although the options do not ask for replacement, unlike in
        // the batch run.
        ResultadoExtraccionActual res = extraerDocumentoActual(consulta, opciones("/destino/"), ficheros);
        QCOMPARE(res.aviso, AvisoExtraccion::ninguno);
        QCOMPARE(res.rutaDestino, QStringLiteral("/destino//a.pdf"));
        QCOMPARE(leer(r("/destino/a.pdf")), QByteArray("doc a"));
        QCOMPARE(textoExtraidoCorrectamente(res.rutaDestino),
                 QStringLiteral("Se ha extraído correctamente el documento: \n\n/destino//a.pdf"));

        OpcionesExtraccion o = opciones();
        o.nombreCampoDocumento = "orden";
        QCOMPARE(extraerDocumentoActual(consulta, o, ficheros).aviso, AvisoExtraccion::noEsLob);

        // The third record of this group has the null document, hence the first() and two next()
        // calls.
        Consulta nulos;
        abrir(nulos, "repetidos");
        nulos.first();
        nulos.next();
        nulos.next();
        QCOMPARE(extraerDocumentoActual(nulos, opciones(), ficheros).aviso,
                 AvisoExtraccion::sinDocumento);

        Consulta vacios;
        abrir(vacios, "bytes");
        vacios.first();
        // An empty folder means the root, and a document of zero bytes still makes a file, where a
        // null one gives the notice checked above.
        res = extraerDocumentoActual(vacios, opciones(""), ficheros);
        QCOMPARE(res.rutaDestino, QStringLiteral("/vacio.bin"));
        QCOMPARE(leer(r("/vacio.bin")), QByteArray(""));

        Consulta sinNombre;
        abrir(sinNombre, "sin_nombre");
        sinNombre.first();
        sinNombre.next();
        // The second record's name ends in a slash, so nothing is left to name the file. QFAIL is
        // reached only if no exception came.
        try {
            extraerDocumentoActual(sinNombre, opciones(), ficheros);
            QFAIL("no error");
        } catch (const std::exception &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot create file /destino/: a folder stands there"));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication aplicacion(argc, argv);
    // Must come before the engines are run, because each test object connects through the data
    // source names written here.
    configurarOdbc();
    // Each engine gets a test object of its own, with its own temporary folder and connection, and
    // the same command line. qExec() returns the number of failed tests, so 0 means that the
    // engine passed.
    return porCadaMotor([&](const Motor &motor) {
        PruebaExtraccion prueba(motor);
        return QTest::qExec(&prueba, argc, argv);
    });
}

#include "pruebaExtraccion.moc"
