#include "consulta.h"
#include "errorExtraccion.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "comun/ficherosPrueba.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A column whose value is given bytes, handed over in small chunks; it can fail part-way
// as a driver would.
class CampoDePrueba : public Campo {
public:
    explicit CampoDePrueba(QByteArray valor, qint64 fallarTras = -1)
        : valor_(std::move(valor)), fallarTras_(fallarTras) {}
    QString nombre() const override { return QStringLiteral("DOC"); }
    QString tipo() const override { return QStringLiteral("Blob"); }
    bool isBlob() const override { return true; }
    bool isNull() const override { return false; }
    QString asString() const override { return QString::fromLatin1(valor_); }
    qint64 leerDocumento(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        qint64 pasados = 0;
        while (pasados < valor_.size()) {
            if (fallarTras_ >= 0 && pasados >= fallarTras_)
                throw std::runtime_error("driver failure");
            const qint64 n = qMin<qint64>(7, valor_.size() - pasados);
            sumidero(valor_.constData() + pasados, n);
            pasados += n;
        }
        return pasados;
    }

private:
    QByteArray valor_;
    qint64 fallarTras_;
};

} // namespace

class PruebaServiciosFicheros : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temporal_;
    QString c_;  // a fresh folder for each test
    ServiciosFicherosSistema s_;

private slots:
    void init()
    {
        c_ = temporal_.filePath(QString::fromLatin1(QTest::currentTestFunction())
                                + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(QDir().mkpath(c_));
    }

    void existencia()
    {
        escribir(c_ + "/f", "x");
        QVERIFY(s_.existeCarpeta(c_));
        QVERIFY(s_.existeCarpeta(c_ + "/"));
        QVERIFY(!s_.existeCarpeta(c_ + "/f"));
        QVERIFY(!s_.existeCarpeta(QString()));
        QVERIFY(s_.existeFichero(c_ + "/f"));
        QVERIFY(!s_.existeFichero(c_));
        QVERIFY(!s_.existeFichero(c_ + "/nada"));
        QVERIFY(!s_.existeFichero(c_ + "/f" + QChar(0) + "x"));  // never cut short at the NUL
        QVERIFY(!s_.existeCarpeta(c_ + QChar(0)));
    }

    void crearCarpeta()
    {
        s_.crearCarpeta(c_ + "/uno");
        s_.crearCarpeta(c_ + "/dos/");
        s_.crearCarpeta(c_ + "/tres/cuatro");  // parent missing: not created, not reported
        s_.crearCarpeta(c_ + "/uno");          // exists already: not reported
        s_.crearCarpeta(c_ + "/x" + QChar(0) + "y");
        QCOMPARE(entradas(c_), (QStringList{"dos", "uno"}));
    }

    void copiar()
    {
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i)
            bytes.append(char(i * 7));
        escribir(c_ + "/origen", bytes);
        QVERIFY(QDir().mkpath(c_ + "/copias"));
        QVERIFY(s_.copiarSinReemplazar(c_ + "/origen", c_ + "/copias/a"));
        QCOMPARE(leer(c_ + "/copias/a"), bytes);

        escribir(c_ + "/copias/b", "old");
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/origen", c_ + "/copias/b"));
        QCOMPARE(leer(c_ + "/copias/b"), QByteArray("old"));
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/origen", c_ + "/copias"));       // a folder there
        // A copy that cannot be made says why.
        const auto motivo = [this](const QString &origen, const QString &destino) {
            try {
                s_.copiarSinReemplazar(c_ + origen, c_ + destino);
            } catch (const ErrorExtraccion &e) {
                return QString::fromUtf8(e.what()).replace(c_, "<c>");
            }
            return QStringLiteral("<no error>");
        };
        QCOMPARE(motivo("/no_existe", "/copias/c"),
                 "Cannot copy file <c>/no_existe to <c>/copias/c: No such file or directory");
        QCOMPARE(motivo("/copias", "/copias/d"),
                 "Cannot copy file <c>/copias to <c>/copias/d: Invalid argument");  // source a folder
        QCOMPARE(motivo("/origen", "/falta/e"),
                 "Cannot copy file <c>/origen to <c>/falta/e: No such file or directory");
        QCOMPARE(motivo("/origen", "/copias/"),
                 "Cannot copy file <c>/origen to <c>/copias/: Is a directory");
        QCOMPARE(entradas(c_ + "/copias"), (QStringList{"a", "b"}));
    }

    void escribirDocumento_data()
    {
        QTest::addColumn<QByteArray>("anterior");  // null: no file there before
        QTest::addColumn<bool>("reemplazar");
        QTest::addColumn<qint64>("fallarTras");
        QTest::addColumn<QString>("error");
        QTest::newRow("new") << QByteArray() << false << qint64(-1) << QString();
        QTest::newRow("replace") << QByteArray("old old old") << true << qint64(-1) << QString();
        QTest::newRow("no replace") << QByteArray("old") << false << qint64(-1) << "File ";
        QTest::newRow("driver fails, new") << QByteArray() << false << qint64(14) << "driver failure";
        QTest::newRow("driver fails, replace") << QByteArray("old") << true << qint64(14) << "driver failure";
    }
    void escribirDocumento()
    {
        QFETCH(QByteArray, anterior);
        QFETCH(bool, reemplazar);
        QFETCH(qint64, fallarTras);
        QFETCH(QString, error);
        const QString ruta = c_ + "/doc.pdf";
        if (!anterior.isNull())
            escribir(ruta, anterior);
        const QByteArray valor("0123456789abcdefghijklmnopqrstuvwxyz\0\xff", 38);
        QString mensaje;
        QByteArray vistos;
        try {
            s_.escribirDocumento(CampoDePrueba(valor, fallarTras), ruta, reemplazar,
                                 [&](const char *datos, qint64 n) { vistos.append(datos, n); });
        } catch (const std::exception &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty() ? mensaje.isEmpty() : mensaje.startsWith(error), qPrintable(mensaje));
        // What the manifest hashes is what went into the file.
        if (error.isEmpty())
            QCOMPARE(vistos, valor);
        if (error.isEmpty())
            QCOMPARE(leer(ruta), valor);
        else if (anterior.isNull())
            QVERIFY(!QFile::exists(ruta));
        else
            QCOMPARE(leer(ruta), anterior);
        QCOMPARE(entradas(c_), QStringList{"doc.pdf"}.mid(0, QFile::exists(ruta) ? 1 : 0));
    }

    // A file that appears after the run looked for it is not replaced, and says so by its kind.
    void apareceAntesDeColocar()
    {
        escribir(c_ + "/doc.pdf", "other run");
        QVERIFY_THROWS_EXCEPTION(ErrorFicheroExistente,
                                 s_.escribirDocumento(CampoDePrueba("mine"), c_ + "/doc.pdf", false, {}));
        QCOMPARE(leer(c_ + "/doc.pdf"), QByteArray("other run"));
        QCOMPARE(entradas(c_), QStringList{"doc.pdf"});
    }

    // Root may give the new file any owner: the replaced file keeps owner, group and mode.
    void reemplazadoConservaPropietarioYModo()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const passwd *nadie = ::getpwnam("nobody");
        const group *grupo = ::getgrnam("nogroup");
        QVERIFY(nadie && grupo);
        const QString ruta = c_ + "/doc.pdf";
        escribir(ruta, "old");
        const QByteArray nativa = QFile::encodeName(ruta);
        QCOMPARE(::chown(nativa.constData(), nadie->pw_uid, grupo->gr_gid), 0);
        QCOMPARE(::chmod(nativa.constData(), 0640), 0);
        s_.escribirDocumento(CampoDePrueba("new content"), ruta, true, {});
        QCOMPARE(leer(ruta), QByteArray("new content"));
        struct stat datos;
        QCOMPARE(::stat(nativa.constData(), &datos), 0);
        QCOMPARE(datos.st_uid, nadie->pw_uid);
        QCOMPARE(datos.st_gid, grupo->gr_gid);
        QCOMPARE(datos.st_mode & 07777, mode_t(0640));
        QCOMPARE(entradas(c_), QStringList{"doc.pdf"});
    }

    // A symbolic link at the target is replaced itself: the file it points to is never written.
    void enlaceSimbolicoNoSeSigue()
    {
        escribir(c_ + "/fuera", "not mine");
        QVERIFY(QFile::link(c_ + "/fuera", c_ + "/doc.pdf"));
        s_.escribirDocumento(CampoDePrueba("doc"), c_ + "/doc.pdf", true, {});
        QVERIFY(!QFileInfo(c_ + "/doc.pdf").isSymLink());
        QCOMPARE(leer(c_ + "/doc.pdf"), QByteArray("doc"));
        QCOMPARE(leer(c_ + "/fuera"), QByteArray("not mine"));
    }

    void copiaConservaModoYFecha()
    {
        const QString origen = c_ + "/origen";
        escribir(origen, "private");
        QVERIFY(QFile::setPermissions(origen, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QDateTime fecha(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
        QFile f(origen);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(fecha, QFileDevice::FileModificationTime));
        f.close();
        QVERIFY(s_.copiarSinReemplazar(origen, c_ + "/copia"));
        QCOMPARE(leer(c_ + "/copia"), QByteArray("private"));
        struct stat datos;
        QCOMPARE(::stat(QFile::encodeName(c_ + "/copia").constData(), &datos), 0);
        QCOMPARE(datos.st_mode & 07777, mode_t(0600));
        QCOMPARE(QFileInfo(c_ + "/copia").lastModified().toUTC(), fecha);
    }

    // The program's own files are never a document's target nor a copy's, however the folder
    // is written; the same names elsewhere are ordinary documents.
    void ficherosPropios_data()
    {
        QTest::addColumn<QString>("relativa");
        QTest::addColumn<bool>("propio");
        QTest::newRow("settings") << "/tolvenir.INI" << true;
        QTest::newRow("query") << "/sql.txt" << true;
        QTest::newRow("assignment list, missing") << "/asignacion.txt" << true;
        QTest::newRow("window executable") << "/tolvenir" << true;
        QTest::newRow("task executable") << "/tolvenir-tarea" << true;
        QTest::newRow("doubled separator") << "//sql.txt" << true;
        QTest::newRow("through a link") << "/enlace/sql.txt" << true;
        QTest::newRow("hard link") << "/otra/duro.txt" << true;
        QTest::newRow("manifest") << "/otra/manifiesto.csv" << true;
        QTest::newRow("link to the manifest") << "/otra/enlace.csv" << true;
        QTest::newRow("other folder") << "/otra/sql.txt" << false;
        QTest::newRow("other letter case") << "/tolvenir.ini" << false;
    }
    void ficherosPropios()
    {
        QFETCH(QString, relativa);
        QFETCH(bool, propio);
        QVERIFY(QDir().mkpath(c_ + "/otra"));
        QVERIFY(QFile::link(c_, c_ + "/enlace"));
        escribir(c_ + "/sql.txt", "SELECT 1");
        escribir(c_ + "/tolvenir.INI", "[BD]\r\n");
        escribir(c_ + "/otra/manifiesto.csv", "");
        QVERIFY(QFile::link(c_ + "/otra/manifiesto.csv", c_ + "/otra/enlace.csv"));
        QCOMPARE(::link(QFile::encodeName(c_ + "/sql.txt").constData(),
                        QFile::encodeName(c_ + "/otra/duro.txt").constData()),
                 0);
        const ServiciosFicherosSistema s(FicherosPropios({c_ + "/tolvenir.INI", c_ + "/sql.txt",
                                                          c_ + "/asignacion.txt", c_ + "/tolvenir",
                                                          c_ + "/tolvenir-tarea",
                                                          c_ + "/otra/manifiesto.csv"}));
        const QString ruta = c_ + relativa;
        QString mensaje;
        try {
            s.comprobarNoEsFicheroPropio(ruta);
        } catch (const ErrorExtraccion &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(propio ? mensaje.startsWith("Cannot create file " + ruta + ": it is a file of Tolvenir itself")
                        : mensaje.isEmpty(),
                 qPrintable(mensaje));
    }

    void escribirDonde_data()
    {
        QTest::addColumn<QString>("relativa");
        QTest::addColumn<QString>("error");
        QTest::newRow("folder at the target") << "/carpeta" << "Cannot create file ";
        QTest::newRow("ends with separator") << "/carpeta/" << "Cannot create file ";
        QTest::newRow("missing folder") << "/falta/doc" << "Cannot create file ";
        QTest::newRow("dot dot") << "/carpeta/.." << "Cannot create file ";
        QTest::newRow("NUL") << QStringLiteral("/carpeta/a") + QChar(0) + "b" << "Invalid character in file name";
        QTest::newRow("broken UTF-16") << QStringLiteral("/carpeta/a") + QChar(0xD800) << "Invalid character in file name";
        QTest::newRow("doubled separator") << "/carpeta//doc" << QString();
    }
    void escribirDonde()
    {
        QFETCH(QString, relativa);
        QFETCH(QString, error);
        QVERIFY(QDir().mkpath(c_ + "/carpeta"));
        escribir(c_ + "/carpeta/a", "kept");
        QString mensaje;
        try {
            s_.escribirDocumento(CampoDePrueba("doc"), c_ + relativa, true, {});
        } catch (const std::exception &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty() ? mensaje.isEmpty() : mensaje.startsWith(error), qPrintable(mensaje));
        QCOMPARE(leer(c_ + "/carpeta/a"), QByteArray("kept"));
        QCOMPARE(entradas(c_ + "/carpeta"),
                 error.isEmpty() ? (QStringList{"a", "doc"}) : QStringList{"a"});
        QCOMPARE(entradas(c_), QStringList{"carpeta"});
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosFicheros)
#include "pruebaServiciosFicheros.moc"
