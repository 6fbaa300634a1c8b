#include "errorExtraccion.h"
#include "ficheroTemporal.h"
#include "rutasPrograma.h"
#include "serviciosFicheros.h"
#include "temporalPendiente.h"
#include "unidad.h"
#include "comun/ficherosPrueba.h"
#include "comun/procesoAparte.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>

namespace {

// A document of given bytes, handed over in pieces; it can fail part-way as a driver would,
// or kill its own process there.
class CampoDePrueba : public FuenteTrozos {
public:
    explicit CampoDePrueba(QByteArray valor, qint64 fallarTras = -1, bool matar = false)
        : valor_(std::move(valor)), fallarTras_(fallarTras), matar_(matar) {}
    qint64 leerTrozos(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        const qint64 trozo = valor_.size() > 4096 ? 64 * 1024 : 7;
        qint64 pasados = 0;
        while (pasados < valor_.size()) {
            if (fallarTras_ >= 0 && pasados >= fallarTras_) {
                if (matar_)
                    ::kill(::getpid(), SIGKILL);
                throw std::runtime_error("driver failure");
            }
            const qint64 n = qMin<qint64>(trozo, valor_.size() - pasados);
            sumidero(valor_.constData() + pasados, n);
            pasados += n;
        }
        return pasados;
    }

private:
    QByteArray valor_;
    qint64 fallarTras_;
    bool matar_;
};

QByteArray bytesDe(qint64 n, char c)
{
    return QByteArray(n, c);
}

struct stat estadoDe(const QString &ruta)
{
    struct stat datos {};
    ::lstat(QFile::encodeName(ruta).constData(), &datos);
    return datos;
}

QByteArray atributo(const QString &ruta, const char *nombre)
{
    QByteArray valor(4096, 0);
    const ssize_t n = ::getxattr(QFile::encodeName(ruta).constData(), nombre, valor.data(), 4096);
    return n < 0 ? QByteArray("<none>") : valor.left(n);
}

// An access ACL in the kernel's form: user::rw-, user:daemon:rw-, group::r-- (or grupo),
// mask::rw-, other::---.
QByteArray aclDePrueba(quint16 grupo = 4)
{
    QByteArray acl;
    const auto anadir = [&acl](quint16 etiqueta, quint16 permiso, quint32 id) {
        acl.append(reinterpret_cast<const char *>(&etiqueta), 2);
        acl.append(reinterpret_cast<const char *>(&permiso), 2);
        acl.append(reinterpret_cast<const char *>(&id), 4);
    };
    const quint32 version = 2;
    acl.append(reinterpret_cast<const char *>(&version), 4);
    anadir(0x01, 6, quint32(-1));
    anadir(0x02, 6, 1);
    anadir(0x04, grupo, quint32(-1));
    anadir(0x10, 6, quint32(-1));
    anadir(0x20, 0, quint32(-1));
    return acl;
}

} // namespace

class PruebaServiciosFicheros : public QObject {
    Q_OBJECT

private:
    QTemporaryDir temporal_;
    QString c_;  // a fresh folder for each test
    ServiciosFicherosSistema s_;
    QStringList montados_;

    // Leaves libre bytes free on the file system of carpeta, with a file there that takes
    // the rest.
    static bool llenarHasta(const QString &carpeta, qint64 libre)
    {
        ::sync();  // Btrfs counts what was just written only once it is on disk
        struct statvfs datos;
        if (::statvfs(QFile::encodeName(carpeta).constData(), &datos) != 0)
            return false;
        const qint64 disponible = qint64(datos.f_bavail) * qint64(datos.f_frsize);
        if (disponible <= libre)
            return true;
        const int fd = ::open(QFile::encodeName(carpeta + "/relleno").constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // Btrfs's count is an estimate: a little less where all of it cannot be taken.
        bool lleno = false;
        for (qint64 tamano = disponible - libre; !lleno && tamano > 0; tamano -= 1 << 20)
            lleno = ::posix_fallocate(fd, 0, tamano) == 0;
        ::close(fd);
        ::sync();
        return lleno;
    }

    // Our hidden files and folders in carpeta.
    static QStringList ocultos(const QString &carpeta)
    {
        QStringList nuestros;
        for (const QString &nombre : entradas(carpeta))
            if (FicheroTemporal::esNombreOculto(QFile::encodeName(nombre)))
                nuestros << nombre;
        return nuestros;
    }

    static QString sinUnidad(const QString &sitio)
    {
        return "no " + sitio + " drive here (scripts/probar.sh mounts one where it can)";
    }

    // A small tmpfs at carpeta: a disk that is full after tamano bytes.
    bool montarDiscoPequeno(const QString &carpeta, qint64 tamano)
    {
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + QString::number(tamano),
                                        "tmpfs", carpeta})
            != 0)
            return false;
        montados_ << carpeta;
        return true;
    }

    // The folder of a row: in the test's own folder, on a small tmpfs, on the exFAT drive or on
    // a loop image of Btrfs, XFS or NTFS. On exFAT, a folder below the root of a mount of the
    // test's own folder of the drive: the run's hidden folder for its temporaries goes to that
    // root, apart from the runs of other test programs on the drive.
    QString carpetaEn(const QString &sitio)
    {
        // The loop images scripts/probar.sh mounts, where the machine can.
        const QHash<QString, QString> montadas{{"exfat", carpetaExfat()},
                                               {"xfs", qEnvironmentVariable("TOLVENIR_XFS")},
                                               {"btrfs", qEnvironmentVariable("TOLVENIR_BTRFS")},
                                               {"ntfs", qEnvironmentVariable("TOLVENIR_NTFS")}};
        if (montadas.contains(sitio)) {
            if (montadas.value(sitio).isEmpty())
                return {};
            const QString carpeta = montadas.value(sitio) + "/" + QFileInfo(c_).fileName();
            QDir(carpeta).removeRecursively();
            if (sitio != "exfat")
                return QDir().mkpath(carpeta) ? carpeta : QString();
            const QString raiz = c_ + "/exfat";
            if (!QDir().mkpath(carpeta + "/d") || !QDir().mkpath(raiz)
                || QProcess::execute("mount", {"--bind", carpeta, raiz}) != 0)
                return {};
            montados_ << raiz;
            return raiz + "/d";
        }
        if (sitio == "tmpfs") {
            const QString carpeta = c_ + "/disco";
            return QDir().mkpath(carpeta) && montarDiscoPequeno(carpeta, 4 << 20) ? carpeta : QString();
        }
        return c_;
    }

private slots:
    void initTestCase()
    {
        // "nobody" must reach the test's folders.
        QCOMPARE(::chmod(QFile::encodeName(temporal_.path()).constData(), 0755), 0);
    }

    void cleanup()
    {
        // The end of the run of s_: it lets go of the drives it wrote to.
        s_.asegurarEnDisco();
        for (const QString &m : std::as_const(montados_))
            QProcess::execute("umount", {m});
        montados_.clear();
        // What a test left on a shared drive (a file that fills it among them) goes with it.
        for (const char *unidad : {"TOLVENIR_EXFAT", "TOLVENIR_XFS", "TOLVENIR_BTRFS", "TOLVENIR_NTFS"}) {
            if (!qEnvironmentVariable(unidad).isEmpty())
                QDir(qEnvironmentVariable(unidad) + "/" + QFileInfo(c_).fileName()).removeRecursively();
        }
    }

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

    // A copy foreseen is made from the bytes on their way into the document: equal to it, with
    // its mode and time, at its path only once the copy step puts it there, never over what
    // stands there; a document that fails leaves no copy and no hidden file behind.
    void copiaEnMano_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<bool>("reemplazar");
        QTest::newRow("local") << "local" << false;
        QTest::newRow("local, replacing") << "local" << true;
        QTest::newRow("exFAT") << "exfat" << false;
        QTest::newRow("exFAT, replacing") << "exfat" << true;
    }
    void copiaEnMano()
    {
        QFETCH(QString, sitio);
        QFETCH(bool, reemplazar);
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        QVERIFY(QDir().mkpath(carpeta + "/copias"));
        QByteArray bytes;
        for (int i = 0; i < 300000; ++i)
            bytes.append(char(i * 13));
        if (reemplazar) {
            escribir(carpeta + "/doc", "old");
            if (sitio == "local")
                QCOMPARE(::chmod(QFile::encodeName(carpeta + "/doc").constData(), 0640), 0);
        }
        CopiaPendiente copiaDoc =
            s_.escribirConCopia(CampoDePrueba(bytes), carpeta + "/doc", reemplazar, {}, carpeta + "/copias/doc");
        // The copy waits unnamed or (exFAT) under a hidden name of ours in the run's folder at
        // the drive's root: nothing stands in the copy's folder yet.
        QCOMPARE(entradas(carpeta + "/copias"), QStringList());
        QVERIFY(std::move(copiaDoc).colocar());
        QCOMPARE(leer(carpeta + "/copias/doc"), bytes);
        const struct stat documento = estadoDe(carpeta + "/doc");
        const struct stat copia = estadoDe(carpeta + "/copias/doc");
        QCOMPARE(copia.st_mode, documento.st_mode);
        QCOMPARE(copia.st_mtim.tv_sec, documento.st_mtim.tv_sec);
        if (reemplazar && sitio == "local")
            QCOMPARE(copia.st_mode & 0777, mode_t(0640));

        escribir(carpeta + "/copias/otro", "old");
        QVERIFY(!s_.escribirConCopia(CampoDePrueba(bytes), carpeta + "/otro", false, {}, carpeta + "/copias/otro")
                     .colocar());
        QCOMPARE(leer(carpeta + "/copias/otro"), QByteArray("old"));

        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 s_.escribirConCopia(CampoDePrueba(bytes, 70000), carpeta + "/roto", false, {},
                                                     carpeta + "/copias/roto"));
        QCOMPARE(entradas(carpeta + "/copias"), (QStringList{"doc", "otro"}));
        QVERIFY(!QFile::exists(carpeta + "/roto"));
        // A copy that is never put in place leaves nothing, and is not taken for another one.
        s_.escribirConCopia(CampoDePrueba("x"), carpeta + "/x", false, {}, carpeta + "/copias/x");
        QVERIFY(s_.copiarSinReemplazar(carpeta + "/doc", carpeta + "/copias/y"));
        QCOMPARE(leer(carpeta + "/copias/y"), bytes);
        QCOMPARE(entradas(carpeta + "/copias"), (QStringList{"doc", "otro", "y"}));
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

    // An ordinary user replaces a file of another owner. Where a new file can be made beside
    // it the old file is replaced whole, by rename: the runner's owner, the old group and mode.
    // Where it cannot, the old file is rewritten in place only once the document is whole
    // elsewhere and its space is taken: a full disk or a kill leaves it as it was.
    void reemplazoSinDestruir_data()
    {
        QTest::addColumn<QString>("sitio");      // the test's folder, a 4 MiB tmpfs, the exFAT drive
        QTest::addColumn<int>("modoCarpeta");    // root's folder, group nogroup
        QTest::addColumn<qint64>("anterior");    // bytes of the old file, root's, mode 0666
        QTest::addColumn<qint64>("nuevo");       // bytes of the document
        QTest::addColumn<bool>("matar");         // the process is killed half-way
        QTest::addColumn<QString>("error");      // empty: replaced
        QTest::addColumn<bool>("porRenombre");   // a new file takes the old one's place
        QTest::newRow("group folder") << "local" << 0775 << qint64(1000) << qint64(3000) << false << "" << true;
        QTest::newRow("sticky folder") << "local" << 01777 << qint64(3000) << qint64(1000) << false << "" << false;
        QTest::newRow("sticky folder, full disk") << "tmpfs" << 01777 << qint64(1 << 20) << qint64(5 << 19) << false << "Cannot write file" << false;
        QTest::newRow("folder not writable") << "local" << 0755 << qint64(3000) << qint64(5000) << false << "" << false;
        QTest::newRow("folder not writable, full disk") << "tmpfs" << 0755 << qint64(1 << 20) << qint64(9 << 19) << false << "Cannot write file" << false;
        QTest::newRow("folder not writable, kill") << "local" << 0755 << qint64(3000) << qint64(100000) << true << "<killed>" << false;
        QTest::newRow("group folder, kill") << "local" << 0775 << qint64(3000) << qint64(100000) << true << "<killed>" << false;
        QTest::newRow("exFAT") << "exfat" << 0777 << qint64(1000) << qint64(3000) << false << "" << false;
        QTest::newRow("exFAT, kill") << "exfat" << 0777 << qint64(3000) << qint64(100000) << true << "<killed>" << false;
    }
    void reemplazoSinDestruir()
    {
        QFETCH(QString, sitio);
        QFETCH(int, modoCarpeta);
        QFETCH(qint64, anterior);
        QFETCH(qint64, nuevo);
        QFETCH(bool, matar);
        QFETCH(QString, error);
        QFETCH(bool, porRenombre);
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP(sitio == "exfat" ? "no exFAT drive through FUSE (scripts/probar.sh mounts one)"
                                   : "cannot mount a small tmpfs");
        const group *grupo = ::getgrnam("nogroup");
        QVERIFY(grupo);
        const QByteArray nativa = QFile::encodeName(carpeta);
        const QString ruta = carpeta + "/doc.pdf";
        const QByteArray viejo = bytesDe(anterior, 'v');
        escribir(ruta, viejo);
        if (sitio != "exfat") {
            QCOMPARE(::chown(nativa.constData(), 0, grupo->gr_gid), 0);
            QCOMPARE(::chmod(nativa.constData(), mode_t(modoCarpeta)), 0);
            QCOMPARE(::chown(QFile::encodeName(ruta).constData(), 0, grupo->gr_gid), 0);
            QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), 0666), 0);
        }
        const struct stat antes = estadoDe(ruta);
        const QByteArray valor = bytesDe(nuevo, 'n');
        const QString resultado = enProcesoAparte(true, [&] {
            ServiciosFicherosSistema s;
            try {
                s.escribirDocumento(CampoDePrueba(valor, matar ? nuevo / 2 : -1, matar), ruta, true, {});
            } catch (const ErrorExtraccion &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        });
        QVERIFY2(error.isEmpty() ? resultado.isEmpty() : resultado.startsWith(error), qPrintable(resultado));
        QCOMPARE(leer(ruta), error.isEmpty() ? valor : viejo);
        const struct stat despues = estadoDe(ruta);
        if (error.isEmpty() && sitio != "exfat") {
            QCOMPARE(despues.st_ino != antes.st_ino, porRenombre);
            QCOMPARE(despues.st_uid, porRenombre ? ::getpwnam("nobody")->pw_uid : 0);
            QCOMPARE(despues.st_gid, grupo->gr_gid);
            QCOMPARE(despues.st_mode & 07777, mode_t(0666));
        }
        if (sitio == "exfat" && matar) {
            // The kill left our hidden folder at the drive's root with our hidden file in it;
            // the next run on the drive takes both away.
            const QString raiz = QFileInfo(carpeta).path();
            const QStringList restos = ocultos(raiz);
            QCOMPARE(restos.size(), 1);
            QCOMPARE(ocultos(raiz + "/" + restos.first()).size(), 1);
            QCOMPARE(entradas(carpeta), QStringList{"doc.pdf"});
            const QString r = enProcesoAparte(true, [&] {
                ServiciosFicherosSistema s;
                s.escribirDocumento(CampoDePrueba("otro"), carpeta + "/otro.pdf", false, {});
                return QString();
            });
            QVERIFY2(r.isEmpty(), qPrintable(r));
            QCOMPARE(entradas(carpeta), (QStringList{"doc.pdf", "otro.pdf"}));
            QCOMPARE(ocultos(raiz), QStringList());
        } else {
            QCOMPARE(entradas(carpeta), QStringList{"doc.pdf"});
        }
    }

    // A replaced file keeps its ACL, its user attributes and its mode (the ACL's mask never
    // becomes group permission); setuid and setgid go, as a file copy drops them.
    void atributosConservados_data()
    {
        QTest::addColumn<bool>("comoNadie");
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("conAcl");
        QTest::addColumn<int>("modoEsperado");
        QTest::newRow("ACL and attribute") << false << 0640 << true << 0660;
        QTest::newRow("ACL and attribute, user") << true << 0640 << true << 0660;
        QTest::newRow("setuid and setgid") << false << 06755 << false << 0755;
        QTest::newRow("setuid, user") << true << 04755 << false << 0755;
    }
    void atributosConservados()
    {
        QFETCH(bool, comoNadie);
        QFETCH(int, modo);
        QFETCH(bool, conAcl);
        QFETCH(int, modoEsperado);
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const passwd *nadie = ::getpwnam("nobody");
        QVERIFY(nadie);
        const QString ruta = c_ + "/doc.pdf";
        const QByteArray nativa = QFile::encodeName(ruta);
        escribir(ruta, "old");
        const gid_t grupoNadie = ::getgrnam("nogroup")->gr_gid;
        if (comoNadie) {
            QCOMPARE(::chown(QFile::encodeName(c_).constData(), nadie->pw_uid, grupoNadie), 0);
            QCOMPARE(::chown(nativa.constData(), nadie->pw_uid, grupoNadie), 0);
        }
        QCOMPARE(::chmod(nativa.constData(), mode_t(modo)), 0);
        if (conAcl) {
            const QByteArray acl = aclDePrueba();
            if (::setxattr(nativa.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0
                || ::setxattr(nativa.constData(), "user.nota", "dato", 4, 0) != 0)
                QSKIP("the test's file system takes no ACL or user attribute");
        }
        const QByteArray aclAntes = atributo(ruta, "system.posix_acl_access");
        const QString resultado = enProcesoAparte(comoNadie, [&] {
            ServiciosFicherosSistema s;
            s.escribirDocumento(CampoDePrueba("new"), ruta, true, {});
            return QString();
        });
        QVERIFY2(resultado.isEmpty(), qPrintable(resultado));
        QCOMPARE(leer(ruta), QByteArray("new"));
        QCOMPARE(estadoDe(ruta).st_mode & 07777, mode_t(modoEsperado));
        QCOMPARE(atributo(ruta, "system.posix_acl_access"), aclAntes);
        QCOMPARE(atributo(ruta, "user.nota"), conAcl ? QByteArray("dato") : QByteArray("<none>"));
        QCOMPARE(estadoDe(ruta).st_uid, comoNadie ? nadie->pw_uid : 0);
    }

    // In a setgid folder a new file gets the folder's group: the replaced file keeps the old
    // group wherever this user may give it, and where it may not, the folder's group gets no
    // more than others had (in an ACL through the group's own entry; the named ones keep theirs).
    void grupoEnCarpetaSetgid_data()
    {
        QTest::addColumn<bool>("comoNadie");     // the run and the old file are nobody's
        QTest::addColumn<bool>("grupoPropio");   // the old file's group: nogroup, else root's
        QTest::addColumn<int>("modo");
        QTest::addColumn<bool>("conAcl");        // group::r-- mask::rw-
        QTest::addColumn<bool>("grupoConservado");
        QTest::addColumn<int>("modoEsperado");
        QTest::newRow("root") << false << false << 0640 << false << true << 0640;
        QTest::newRow("user, own group") << true << true << 0640 << false << true << 0640;
        QTest::newRow("user, another group") << true << false << 0664 << false << false << 0644;
        QTest::newRow("user, another group, ACL") << true << false << 0660 << true << false << 0660;
    }
    void grupoEnCarpetaSetgid()
    {
        QFETCH(bool, comoNadie);
        QFETCH(bool, grupoPropio);
        QFETCH(int, modo);
        QFETCH(bool, conAcl);
        QFETCH(bool, grupoConservado);
        QFETCH(int, modoEsperado);
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const gid_t grupoCarpeta = 4242;
        const uid_t propietario = comoNadie ? ::getpwnam("nobody")->pw_uid : 0;
        const gid_t grupo = grupoPropio ? ::getgrnam("nogroup")->gr_gid : 0;
        const QByteArray carpeta = QFile::encodeName(c_);
        QCOMPARE(::chown(carpeta.constData(), 0, grupoCarpeta), 0);
        QCOMPARE(::chmod(carpeta.constData(), 02777), 0);
        const QString ruta = c_ + "/doc.pdf";
        const QByteArray nativa = QFile::encodeName(ruta);
        escribir(ruta, "old");
        QCOMPARE(::chown(nativa.constData(), propietario, grupo), 0);
        QCOMPARE(::chmod(nativa.constData(), mode_t(modo)), 0);
        if (conAcl) {
            const QByteArray acl = aclDePrueba();
            if (::setxattr(nativa.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
                QSKIP("the test's file system takes no ACL");
        }
        const QString resultado = enProcesoAparte(comoNadie, [&] {
            ServiciosFicherosSistema s;
            s.escribirDocumento(CampoDePrueba("new"), ruta, true, {});
            return QString();
        });
        QVERIFY2(resultado.isEmpty(), qPrintable(resultado));
        QCOMPARE(leer(ruta), QByteArray("new"));
        const struct stat datos = estadoDe(ruta);
        QCOMPARE(datos.st_uid, propietario);
        QCOMPARE(datos.st_gid, grupoConservado ? grupo : grupoCarpeta);
        QCOMPARE(datos.st_mode & 07777, mode_t(modoEsperado));
        QCOMPARE(atributo(ruta, "system.posix_acl_access"), conAcl ? aclDePrueba(0) : QByteArray("<none>"));
        QCOMPARE(entradas(c_), QStringList{"doc.pdf"});
    }

    // A file that can only be rewritten where it stands (its folder takes no new file from this
    // user) is never left half rewritten by a full disk. Where writing over it takes new space,
    // that space is taken first (blocks XFS shares with a reflinked copy), or, on a file system
    // that copies every block it writes (Btrfs), the file is not rewritten at all.
    void reescrituraEnSitio_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<bool>("compartido");  // the old file's blocks shared with another file
        QTest::addColumn<qint64>("anterior");
        QTest::addColumn<qint64>("nuevo");
        QTest::addColumn<qint64>("libre");     // bytes left free on the disk; -1: as it is
        QTest::addColumn<QString>("error");    // empty: rewritten
        const qint64 mib = 1 << 20;
        QTest::newRow("Btrfs, full disk") << "btrfs" << false << 6 * mib << 6 * mib << 3 * mib << "Cannot write file";
        QTest::newRow("Btrfs") << "btrfs" << false << mib << mib << qint64(-1) << "Cannot write file";
        QTest::newRow("XFS") << "xfs" << false << mib << 2 * mib << qint64(-1) << "";
        QTest::newRow("XFS, full disk") << "xfs" << false << mib << 6 * mib << 3 * mib << "Cannot write file";
        QTest::newRow("XFS, shared blocks") << "xfs" << true << 6 * mib << 6 * mib << qint64(-1) << "";
        QTest::newRow("XFS, shared blocks, full disk") << "xfs" << true << 6 * mib << 6 * mib << 3 * mib << "Cannot write file";
    }
    void reescrituraEnSitio()
    {
        QFETCH(QString, sitio);
        QFETCH(bool, compartido);
        QFETCH(qint64, anterior);
        QFETCH(qint64, nuevo);
        QFETCH(qint64, libre);
        QFETCH(QString, error);
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP(qPrintable(sinUnidad(sitio)));
        QCOMPARE(::chmod(QFile::encodeName(carpeta).constData(), 0755), 0);
        const QString ruta = carpeta + "/doc.pdf";
        const QByteArray viejo = bytesDe(anterior, 'v');
        escribir(ruta, compartido ? QByteArray() : viejo);
        if (compartido) {
            escribir(carpeta + "/gemelo", viejo);
            const int origen = ::open(QFile::encodeName(carpeta + "/gemelo").constData(), O_RDONLY | O_CLOEXEC);
            const int destino = ::open(QFile::encodeName(ruta).constData(), O_WRONLY | O_CLOEXEC);
            const bool clonado = ::ioctl(destino, FICLONE, origen) == 0;
            ::close(origen);
            ::close(destino);
            if (!clonado)
                QSKIP("this XFS shares no blocks between files");
        }
        QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), 0666), 0);
        if (libre >= 0)
            QVERIFY(llenarHasta(carpeta, libre));
        const QByteArray valor = bytesDe(nuevo, 'n');
        const QString resultado = enProcesoAparte(true, [&] {
            ServiciosFicherosSistema s;
            try {
                s.escribirDocumento(CampoDePrueba(valor), ruta, true, {});
            } catch (const ErrorExtraccion &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        });
        QVERIFY2(error.isEmpty() ? resultado.isEmpty() : resultado.startsWith(error), qPrintable(resultado));
        QVERIFY(leer(ruta) == (error.isEmpty() ? valor : viejo));
        for (const QString &entrada : entradas(carpeta))
            QVERIFY2(!entrada.startsWith(".tolvenir-"), qPrintable(entrada));
    }

    // As the user, on Btrfs, XFS and NTFS through ntfs-3g: a new document, a replaced one (on
    // NTFS only root may remove an ACL, even one the file does not have) and its copy.
    void comoUsuarioEnUnidades_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::newRow("Btrfs") << "btrfs";
        QTest::newRow("XFS") << "xfs";
        QTest::newRow("NTFS") << "ntfs";
    }
    void comoUsuarioEnUnidades()
    {
        QFETCH(QString, sitio);
        if (::geteuid() != 0)
            QSKIP("needs root to hand the fixture to another user");
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP(qPrintable(sinUnidad(sitio)));
        QVERIFY(QDir().mkpath(carpeta + "/copias"));
        escribir(carpeta + "/viejo.pdf", "old");
        const passwd *nadie = ::getpwnam("nobody");
        // ntfs-3g has no owners: every file there is anyone's already.
        if (sitio != "ntfs") {
            for (const QString &r : {carpeta, carpeta + "/copias", carpeta + "/viejo.pdf"})
                QCOMPARE(::chown(QFile::encodeName(r).constData(), nadie->pw_uid, nadie->pw_gid), 0);
        }
        const QString resultado = enProcesoAparte(true, [&] {
            ServiciosFicherosSistema s;
            s.escribirDocumento(CampoDePrueba("new"), carpeta + "/nuevo.pdf", false, {});
            return s.escribirConCopia(CampoDePrueba("replaced"), carpeta + "/viejo.pdf", true, {},
                                      carpeta + "/copias/viejo.pdf")
                           .colocar()
                       ? QString()
                       : QStringLiteral("not copied");
        });
        QVERIFY2(resultado.isEmpty(), qPrintable(resultado));
        QCOMPARE(leer(carpeta + "/nuevo.pdf"), QByteArray("new"));
        QCOMPARE(leer(carpeta + "/viejo.pdf"), QByteArray("replaced"));
        QCOMPARE(leer(carpeta + "/copias/viejo.pdf"), QByteArray("replaced"));
        QCOMPARE(entradas(carpeta), (QStringList{"copias", "nuevo.pdf", "viejo.pdf"}));
        QCOMPARE(entradas(carpeta + "/copias"), QStringList{"viejo.pdf"});
    }

    // A copy is made as cp makes it: no ACL, the umask applied, and of the document's ACL only
    // what its own group may do, never the mask; from the file and from the bytes in hand alike.
    void copiaDeDocumentoConAcl_data()
    {
        QTest::addColumn<bool>("enMano");
        QTest::addColumn<bool>("conAcl");     // group::--- mask::rw- on a 0660 document
        QTest::addColumn<int>("modo");
        QTest::newRow("ACL, from the file") << false << true << 0660;
        QTest::newRow("ACL, from the bytes in hand") << true << true << 0660;
        QTest::newRow("umask, from the file") << false << false << 0666;
        QTest::newRow("umask, from the bytes in hand") << true << false << 0666;
    }
    void copiaDeDocumentoConAcl()
    {
        QFETCH(bool, enMano);
        QFETCH(bool, conAcl);
        QFETCH(int, modo);
        const QString ruta = c_ + "/doc.pdf";
        const QByteArray nativa = QFile::encodeName(ruta);
        escribir(ruta, "old");
        QCOMPARE(::chmod(nativa.constData(), mode_t(modo)), 0);
        if (conAcl) {
            const QByteArray acl = aclDePrueba(0);
            if (::setxattr(nativa.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
                QSKIP("the test's file system takes no ACL");
        }
        QVERIFY(QDir().mkpath(c_ + "/copias"));
        ServiciosFicherosSistema s;
        if (enMano)
            QVERIFY(s.escribirConCopia(CampoDePrueba("new"), ruta, true, {}, c_ + "/copias/doc.pdf").colocar());
        else
            QVERIFY(s.copiarSinReemplazar(ruta, c_ + "/copias/doc.pdf"));
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        const mode_t esperado = (conAcl ? 0600 : mode_t(modo)) & ~mascara;
        QCOMPARE(estadoDe(c_ + "/copias/doc.pdf").st_mode & 07777, esperado);
        QCOMPARE(atributo(c_ + "/copias/doc.pdf", "system.posix_acl_access"), QByteArray("<none>"));
        QCOMPARE(leer(c_ + "/copias/doc.pdf"), enMano ? QByteArray("new") : QByteArray("old"));
    }

    // A copy made from the bytes in hand that a full drive cuts short is never put in place:
    // the copy from the file fails there with the reason, and leaves nothing.
    void copiaEnManoDiscoLleno()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        const QString disco = c_ + "/disco";
        QVERIFY(QDir().mkpath(disco));
        if (!montarDiscoPequeno(disco, 256 << 10))
            QSKIP("cannot mount a small tmpfs");
        const QByteArray valor = bytesDe(1 << 20, 'd');
        CopiaPendiente copia = s_.escribirConCopia(CampoDePrueba(valor), c_ + "/doc.pdf", false, {}, disco + "/copia.pdf");
        QString error;
        try {
            std::move(copia).colocar();
        } catch (const ErrorExtraccion &e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(error, "Cannot copy file " + c_ + "/doc.pdf to " + disco
                            + "/copia.pdf: No space left on device");
        QCOMPARE(entradas(disco), QStringList());
        QVERIFY(leer(c_ + "/doc.pdf") == valor);
    }

    // What a drive was found to lack is kept for that mount alone: another drive mounted in its
    // place, even under the same device number, is asked again.
    void carenciaPorMontaje()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to mount a small tmpfs");
        const QString disco = c_ + "/disco";
        const QByteArray nativa = QFile::encodeName(disco);
        QVERIFY(QDir().mkpath(disco));
        if (!montarDiscoPequeno(disco, 1 << 20))
            QSKIP("cannot mount a small tmpfs");
        anotarCarencia(mirarCarpeta(nativa).unidad, Carencia::enlaces);
        QVERIFY(carece(mirarCarpeta(nativa).unidad, Carencia::enlaces));
        QVERIFY(!carece(mirarCarpeta(nativa).unidad, Carencia::renombrarSinReemplazar));
        QCOMPARE(QProcess::execute("umount", {disco}), 0);
        montados_.removeOne(disco);
        QVERIFY(montarDiscoPequeno(disco, 1 << 20));
        QVERIFY(!carece(mirarCarpeta(nativa).unidad, Carencia::enlaces));
    }

    // A replaced file is as the old one was: the default ACL of its folder, which a new file
    // takes, does not reach it.
    void sinAclDeCarpeta_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::newRow("ext4") << "local";
        QTest::newRow("XFS") << "xfs";
        QTest::newRow("Btrfs") << "btrfs";
    }
    void sinAclDeCarpeta()
    {
        QFETCH(QString, sitio);
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP(qPrintable(sinUnidad(sitio)));
        const QString ruta = carpeta + "/doc.pdf";
        escribir(ruta, "old");
        QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), 0640), 0);
        const QByteArray acl = aclDePrueba();
        if (::setxattr(QFile::encodeName(carpeta).constData(), "system.posix_acl_default",
                       acl.constData(), size_t(acl.size()), 0) != 0)
            QSKIP("the file system takes no default ACL");
        s_.escribirDocumento(CampoDePrueba("new"), ruta, true, {});
        QCOMPARE(leer(ruta), QByteArray("new"));
        QCOMPARE(atributo(ruta, "system.posix_acl_access"), QByteArray("<none>"));
        QCOMPARE(estadoDe(ruta).st_mode & 07777, mode_t(0640));
    }

    // A name the folder's file system cannot take fails with its reason, written or copied, and
    // leaves nothing behind.
    void nombreLargo_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("cabe");
        QTest::newRow("255 bytes") << "local" << QString(255, 'a') << true;
        QTest::newRow("300 bytes") << "local" << QString(300, 'a') << false;
        QTest::newRow("exFAT, 255 characters of 2 bytes") << "exfat" << QString(255, QChar(0xe9)) << true;
        QTest::newRow("exFAT, 300 characters") << "exfat" << QString(300, 'a') << false;
    }
    void nombreLargo()
    {
        QFETCH(QString, sitio);
        QFETCH(QString, nombre);
        QFETCH(bool, cabe);
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        QString mensaje;
        try {
            s_.escribirDocumento(CampoDePrueba("doc"), carpeta + "/" + nombre, true, {});
        } catch (const ErrorExtraccion &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(cabe ? mensaje.isEmpty() : mensaje.contains("the name is longer than the 255 characters"),
                 qPrintable(mensaje));
        QCOMPARE(entradas(carpeta).size(), cabe ? 1 : 0);
        escribir(carpeta + "/origen", "x");
        // One more character: the copy's name never fits, and its failure carries the reason.
        mensaje.clear();
        try {
            s_.copiarSinReemplazar(carpeta + "/origen", carpeta + "/" + nombre + "2");
        } catch (const ErrorExtraccion &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(mensaje.contains("the name is longer than the 255 characters"), qPrintable(mensaje));
        QCOMPARE(entradas(carpeta).size(), cabe ? 2 : 1);
    }

    // A path the system does not take passes the name's check and is refused where the file is
    // put in place (linkat, or the rename of the hidden file): it fails with that reason, new
    // or replacing, and leaves nothing behind.
    void rutaLarga_data()
    {
        QTest::addColumn<QString>("sitio");
        QTest::addColumn<bool>("reemplazar");
        QTest::newRow("new") << "local" << false;
        QTest::newRow("replacing") << "local" << true;
        QTest::newRow("exFAT, new") << "exfat" << false;
        QTest::newRow("exFAT, replacing") << "exfat" << true;
    }
    void rutaLarga()
    {
        QFETCH(QString, sitio);
        QFETCH(bool, reemplazar);
        QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        while (carpeta.size() < 4000)
            carpeta += '/' + QString(std::min<qsizetype>(250, 4050 - carpeta.size()), 'a');
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = carpeta + '/' + QString(100, 'n');
        QString mensaje;
        try {
            s_.escribirDocumento(CampoDePrueba("doc"), ruta, reemplazar, {});
        } catch (const ErrorExtraccion &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QCOMPARE(mensaje, "Cannot create file " + ruta
                              + ": the path is longer than the 4095 bytes the system takes");
        QCOMPARE(entradas(carpeta), QStringList());
    }

    // On exFAT, as the user: new documents, copies and their refusals, as on any folder.
    void exfat_data()
    {
        QTest::addColumn<bool>("comoNadie");
        QTest::newRow("root") << false;
        QTest::newRow("user") << true;
    }
    void exfat()
    {
        QFETCH(bool, comoNadie);
        const QString carpeta = carpetaEn("exfat");
        if (carpeta.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        QVERIFY(QDir().mkpath(carpeta + "/copias"));
        const QString resultado = enProcesoAparte(comoNadie, [&] {
            ServiciosFicherosSistema s;
            QStringList r;
            s.escribirDocumento(CampoDePrueba("uno"), carpeta + "/a.pdf", false, {});
            try {
                s.escribirDocumento(CampoDePrueba("dos"), carpeta + "/A.PDF", false, {});
            } catch (const ErrorFicheroExistente &) {
                r << "exists";
            }
            r << (s.copiarSinReemplazar(carpeta + "/a.pdf", carpeta + "/copias/a.pdf") ? "copied" : "not copied");
            r << (s.copiarSinReemplazar(carpeta + "/a.pdf", carpeta + "/copias/a.pdf") ? "copied" : "not copied");
            s.escribirDocumento(CampoDePrueba("tres"), carpeta + "/a.pdf", true, {});
            return r.join(' ');
        });
        QCOMPARE(resultado, QString("exists copied not copied"));
        QCOMPARE(leer(carpeta + "/a.pdf"), QByteArray("tres"));
        QCOMPARE(leer(carpeta + "/copias/a.pdf"), QByteArray("uno"));
        QCOMPARE(entradas(carpeta), (QStringList{"a.pdf", "copias"}));
        QCOMPARE(entradas(carpeta + "/copias"), QStringList{"a.pdf"});
    }

    // A kill leaves a hidden file on every file system (an unnamed file takes a hidden name
    // for the instant of a replacing rename): the next write into the folder takes it away,
    // but not one a running process holds, nor any other name.
    void restosEnCadaSistema_data()
    {
        QTest::addColumn<QString>("sitio");
        for (const char *sitio : {"local", "tmpfs", "exfat", "xfs", "btrfs", "ntfs"})
            QTest::newRow(sitio) << sitio;
    }
    void restosEnCadaSistema()
    {
        QFETCH(QString, sitio);
        const QString carpeta = carpetaEn(sitio);
        if (carpeta.isEmpty())
            QSKIP(qPrintable("no " + sitio + " drive here (scripts/probar.sh mounts one where it can)"));
        const QByteArray nativa = QFile::encodeName(carpeta);
        escribir(carpeta + "/.tolvenir-00000000000000aa.tmp", "left by a kill");
        escribir(carpeta + "/.tolvenir-0123.tmp", "a user's");
        // A file being made by another run, named for its replacing rename, held as the
        // writer holds it.
        FicheroTemporal enUso;
        QVERIFY(enUso.abrir(mirarCarpeta(nativa)));
        if (!enUso.tieneNombre())
            QCOMPARE(::linkat(AT_FDCWD, ("/proc/self/fd/" + QByteArray::number(enUso.fd())).constData(),
                              AT_FDCWD, (nativa + "/.tolvenir-00000000000000bb.tmp").constData(),
                              AT_SYMLINK_FOLLOW),
                     0);
        const QString r = enProcesoAparte(false, [&] {
            ServiciosFicherosSistema s;
            s.escribirDocumento(CampoDePrueba("doc"), carpeta + "/doc.pdf", true, {});
            return QString();
        });
        QVERIFY2(r.isEmpty(), qPrintable(r));
        QStringList quedan = entradas(carpeta);
        QVERIFY(quedan.removeOne(".tolvenir-0123.tmp"));
        QVERIFY(quedan.removeOne("doc.pdf"));
        // Only the held one is left.
        QCOMPARE(quedan.size(), 1);
        QVERIFY2(FicheroTemporal::esNombreOculto(quedan.first().toLatin1()), qPrintable(quedan.first()));
        QVERIFY(quedan.first() != ".tolvenir-00000000000000aa.tmp");
    }

    // A document or copy named like the hidden pattern is refused with the reason: a later
    // run would take it for a leftover.
    void nombreOcultoRechazado()
    {
        const QString oculto = c_ + "/.tolvenir-0123456789abcdef.tmp";
        QString mensaje;
        try {
            s_.escribirDocumento(CampoDePrueba("doc"), oculto, false, {});
        } catch (const ErrorExtraccion &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(mensaje.startsWith("Cannot create file " + oculto + ": the name is of the pattern"),
                 qPrintable(mensaje));
        escribir(c_ + "/origen", "x");
        QVERIFY_THROWS_EXCEPTION(ErrorExtraccion, s_.copiarSinReemplazar(c_ + "/origen", oculto));
        QCOMPARE(entradas(c_), QStringList{"origen"});
    }

    // A symbolic link on the way to a document or a copy is followed only where its owner is
    // the runner or root: in a shared group folder another member's link would send root's
    // files (new or replacing) into a folder only root may write.
    void enlacesDeOtros_data()
    {
        QTest::addColumn<QString>("duenoEnlace");
        QTest::addColumn<bool>("comoNadie");  // the run's user
        QTest::addColumn<bool>("seSigue");
        QTest::newRow("another member's link, root's run") << "nobody" << false << false;
        QTest::newRow("root's link, root's run") << "root" << false << true;
        QTest::newRow("own link, user's run") << "nobody" << true << true;
        QTest::newRow("root's link, user's run") << "root" << true << true;
        QTest::newRow("another user's link, user's run") << "daemon" << true << false;
    }
    void enlacesDeOtros()
    {
        QFETCH(QString, duenoEnlace);
        QFETCH(bool, comoNadie);
        QFETCH(bool, seSigue);
        if (::geteuid() != 0)
            QSKIP("needs root to make links of other users");
        const passwd *dueno = ::getpwnam(qPrintable(duenoEnlace));
        const group *grupo = ::getgrnam("nogroup");
        QVERIFY(dueno && grupo);
        const QString compartida = c_ + "/compartida";
        const QString privada = c_ + "/privada";
        QVERIFY(QDir().mkpath(compartida) && QDir().mkpath(privada));
        QCOMPARE(::chown(QFile::encodeName(compartida).constData(), 0, grupo->gr_gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(compartida).constData(), 02775), 0);
        QCOMPARE(::chmod(QFile::encodeName(privada).constData(), comoNadie ? 0777 : 0700), 0);
        escribir(privada + "/AB1.pdf", "secret");
        QCOMPARE(::chmod(QFile::encodeName(privada + "/AB1.pdf").constData(), 0666), 0);
        QVERIFY(QFile::link(privada, compartida + "/AB"));
        QCOMPARE(::lchown(QFile::encodeName(compartida + "/AB").constData(), dueno->pw_uid, uid_t(-1)), 0);
        escribir(c_ + "/origen.pdf", "copy");
        QCOMPARE(::chmod(QFile::encodeName(c_ + "/origen.pdf").constData(), 0644), 0);
        const QString r = enProcesoAparte(comoNadie, [&] {
            ServiciosFicherosSistema s;
            QStringList r;
            const auto intentar = [&r](const std::function<void()> &paso) {
                try {
                    paso();
                    r << "ok";
                } catch (const ErrorExtraccion &e) {
                    r << QString::fromUtf8(e.what());
                }
            };
            intentar([&] { s.escribirDocumento(CampoDePrueba("new"), compartida + "/AB/AB1.pdf", true, {}); });
            intentar([&] { s.escribirDocumento(CampoDePrueba("new"), compartida + "/AB/AB2.pdf", false, {}); });
            intentar([&] { s.copiarSinReemplazar(c_ + "/origen.pdf", compartida + "/AB/copia.pdf"); });
            s.crearCarpeta(compartida + "/AB/sub/");
            return r.join('\n');
        });
        const QString motivo = compartida + "/AB is a symbolic link of another user (" + duenoEnlace
                               + "), which is not followed";
        if (seSigue) {
            QCOMPARE(r, QString("ok\nok\nok"));
            QCOMPARE(entradas(privada), (QStringList{"AB1.pdf", "AB2.pdf", "copia.pdf", "sub"}));
            QCOMPARE(leer(privada + "/AB1.pdf"), QByteArray("new"));
        } else {
            QCOMPARE(r.split('\n'),
                     (QStringList{"Cannot create file " + compartida + "/AB/AB1.pdf: " + motivo,
                                  "Cannot create file " + compartida + "/AB/AB2.pdf: " + motivo,
                                  "Cannot copy file " + c_ + "/origen.pdf to " + compartida
                                      + "/AB/copia.pdf: " + motivo}));
            QCOMPARE(entradas(privada), QStringList{"AB1.pdf"});
            QCOMPARE(leer(privada + "/AB1.pdf"), QByteArray("secret"));
        }
    }

    // A file that cannot be made says why, as the user can act on it.
    void motivoNoSeCrea_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("comoNadie");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("folder missing") << "falta/doc.pdf" << false << "its folder is not there";
        QTest::newRow("no permission") << "doc.pdf" << true << "no permission to write there";
        QTest::newRow("a folder there") << "carpeta" << false << "a folder stands there";
        QTest::newRow("a file in the path") << "fichero/doc.pdf" << false << "a part of its folder's path is a file";
        QTest::newRow("read-only drive") << "soloLectura/doc.pdf" << false << "the drive is read-only";
        QTest::newRow("exFAT, refused character") << "exfat:a|b.pdf" << false
                                                  << "the exFAT (FUSE) file system of its folder does not take the character | in a name";
        QTest::newRow("NTFS takes it") << "ntfs:a|b.pdf" << false << "";
    }
    void motivoNoSeCrea()
    {
        QFETCH(QString, caso);
        QFETCH(bool, comoNadie);
        QFETCH(QString, motivo);
        if (comoNadie && ::geteuid() != 0)
            QSKIP("needs root to become another user");
        QString carpeta = c_;
        if (caso.contains(':')) {
            const QString sitio = caso.section(':', 0, 0);
            carpeta = carpetaEn(sitio);
            if (carpeta.isEmpty())
                QSKIP(qPrintable("no " + sitio + " drive here (scripts/probar.sh mounts one where it can)"));
            caso = caso.section(':', 1);
        }
        QVERIFY(QDir().mkpath(c_ + "/carpeta"));
        escribir(c_ + "/fichero", "x");
        if (caso.startsWith("soloLectura")) {
            QVERIFY(QDir().mkpath(c_ + "/soloLectura"));
            if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=1m", "tmpfs", c_ + "/soloLectura"}) != 0)
                QSKIP("cannot mount a read-only tmpfs");
            montados_ << c_ + "/soloLectura";
        }
        const QString ruta = carpeta + "/" + caso;
        const QString r = enProcesoAparte(comoNadie, [&] {
            ServiciosFicherosSistema s;
            try {
                s.escribirDocumento(CampoDePrueba("doc"), ruta, false, {});
            } catch (const ErrorExtraccion &e) {
                return QString::fromUtf8(e.what());
            }
            return QString();
        });
        QCOMPARE(r, motivo.isEmpty() ? QString() : "Cannot create file " + ruta + ": " + motivo);
    }

    // The signal handler's list of named temporaries takes as many as there are, files and
    // the folders that hold them (removed once their files are), and a file put in place by a
    // replacing rename (exFAT) leaves no place taken; the run's folder for them goes with the
    // run's end.
    void temporalesPendientes()
    {
        const QString carpeta = c_ + "/.tolvenir-00000000000000ff.tmp";
        QVERIFY(QDir().mkpath(carpeta));
        anotarCarpetaPendiente(QFile::encodeName(carpeta));
        QStringList rutas;
        for (int i = 0; i < 5; ++i) {
            rutas << (i == 4 ? carpeta : c_) + "/.tolvenir-000000000000000" + QString::number(i) + ".tmp";
            escribir(rutas.last(), "x");
            anotarTemporalPendiente(QFile::encodeName(rutas.last()));
        }
        olvidarTemporalPendiente(QFile::encodeName(rutas.at(2)));
        eliminarTemporalPendiente();
        QCOMPARE(entradas(c_), QStringList{QFileInfo(rutas.at(2)).fileName()});
        QCOMPARE(::temporalesPendientes(), QList<QByteArray>());
        const QString exfat = carpetaEn("exfat");
        if (exfat.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        escribir(exfat + "/doc.pdf", "old");
        ServiciosFicherosSistema s;
        s.escribirDocumento(CampoDePrueba("new"), exfat + "/doc.pdf", true, {});
        s.escribirDocumento(CampoDePrueba("new"), exfat + "/otro.pdf", false, {});
        const QList<QByteArray> pendientes = ::temporalesPendientes();
        QCOMPARE(pendientes.size(), 1);
        QCOMPARE(QFileInfo(QFile::decodeName(pendientes.first())).path(), QFileInfo(exfat).path());
        s.asegurarEnDisco();
        QCOMPARE(::temporalesPendientes(), QList<QByteArray>());
        QCOMPARE(entradas(exfat), (QStringList{"doc.pdf", "otro.pdf"}));
        QCOMPARE(ocultos(QFileInfo(exfat).path()), QStringList());
    }

    // Only our own hidden files that no run holds are taken away.
    void restos()
    {
        const QString oculto = ".tolvenir-0123456789abcdef.tmp";
        QVERIFY(FicheroTemporal::esNombreOculto(oculto.toLatin1()));
        for (const QString &n : {oculto, QString(".tolvenir-0123.tmp"), QString(".tolvenir-0123456789abcdef.tmp~"),
                                 QString("tolvenir-0123456789abcdef.tmp"), QString(".tolvenir-0123456789ABCDEF.tmp")})
            escribir(c_ + "/" + n, "x");
        const QString enUso = c_ + "/.tolvenir-fedcba9876543210.tmp";
        escribir(enUso, "x");
        QFile retenido(enUso);
        QVERIFY(retenido.open(QIODevice::ReadOnly));
        QCOMPARE(::flock(retenido.handle(), LOCK_EX), 0);
        FicheroTemporal::limpiarRestos(QFile::encodeName(c_));
        QCOMPARE(entradas(c_), (QStringList{".tolvenir-0123.tmp", ".tolvenir-0123456789ABCDEF.tmp",
                                            ".tolvenir-0123456789abcdef.tmp~", ".tolvenir-fedcba9876543210.tmp",
                                            "tolvenir-0123456789abcdef.tmp"}));
    }

    // A killed run's hidden folder goes with our hidden files in it; one a run holds, one that
    // holds something else, and a link of our pattern (and where it leads) stay.
    void restosCarpetas()
    {
        const QString suelta = c_ + "/.tolvenir-00000000000000a1.tmp";
        const QString conOtro = c_ + "/.tolvenir-00000000000000a2.tmp";
        const QString retenida = c_ + "/.tolvenir-00000000000000a3.tmp";
        const QString destinoEnlace = c_ + "/destino";
        const QString dentro = "/.tolvenir-0000000000000001.tmp";
        for (const QString &carpeta : {suelta, conOtro, retenida, destinoEnlace}) {
            QVERIFY(QDir().mkpath(carpeta));
            escribir(carpeta + dentro, "x");
        }
        escribir(conOtro + "/mio.pdf", "a user's");
        QVERIFY(QFile::link(destinoEnlace, c_ + "/.tolvenir-00000000000000a4.tmp"));
        const int fd = ::open(QFile::encodeName(retenida).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX), 0);
        FicheroTemporal::limpiarRestos(QFile::encodeName(c_));
        ::close(fd);
        QCOMPARE(entradas(c_), (QStringList{".tolvenir-00000000000000a2.tmp", ".tolvenir-00000000000000a3.tmp",
                                            ".tolvenir-00000000000000a4.tmp", "destino"}));
        QCOMPARE(entradas(conOtro), QStringList{"mio.pdf"});
        QCOMPARE(entradas(retenida), QStringList{dentro.mid(1)});
        QCOMPARE(entradas(destinoEnlace), QStringList{dentro.mid(1)});
    }

    // On exFAT, as the user: a document's hidden file is made in the run's hidden folder at the
    // drive's root, never beside it, and the folder is gone once the run ends or its services
    // go; a document in the root itself has it beside it, and no folder is made.
    void carpetaDeTemporales_data()
    {
        QTest::addColumn<QString>("donde");      // the document's folder below the drive's root
        QTest::addColumn<bool>("reemplazar");
        QTest::addColumn<bool>("alTerminar");   // the run's end, rather than the services' end
        QTest::newRow("new") << "d" << false << true;
        QTest::newRow("replacing") << "d" << true << true;
        QTest::newRow("services destroyed") << "d" << false << false;
        QTest::newRow("in the root") << "" << false << true;
    }
    void carpetaDeTemporales()
    {
        QFETCH(QString, donde);
        QFETCH(bool, reemplazar);
        QFETCH(bool, alTerminar);
        const QString exfat = carpetaEn("exfat");
        if (exfat.isEmpty())
            QSKIP("no exFAT drive through FUSE (scripts/probar.sh mounts one)");
        const QString raiz = QFileInfo(exfat).path();
        const QString carpeta = donde.isEmpty() ? raiz : exfat;
        if (reemplazar)
            escribir(carpeta + "/doc.pdf", "old");
        // Paths and names with the drive's root and the random part of our names put aside.
        const auto comunes = [&raiz](QStringList rutas) {
            for (QString &ruta : rutas)
                ruta.replace(raiz, "<raiz>").replace(QRegularExpression("tolvenir-[0-9a-f]{16}"), "tolvenir-X");
            rutas.sort();
            return rutas.join(',');
        };
        const QString resultado = enProcesoAparte(true, [&] {
            QStringList visto;
            {
                ServiciosFicherosSistema s;
                for (const char *nombre : {"doc.pdf", "otro.pdf"}) {
                    s.escribirDocumento(CampoDePrueba("new"), carpeta + "/" + nombre, reemplazar,
                                        [&](const char *, qint64) {
                                            QStringList pendientes;
                                            for (const QByteArray &ruta : ::temporalesPendientes())
                                                pendientes << QFile::decodeName(ruta);
                                            visto << comunes(pendientes) << comunes(ocultos(carpeta));
                                        });
                }
                visto << comunes(ocultos(raiz));
                if (alTerminar)
                    s.asegurarEnDisco();
            }
            visto << QString::number(ocultos(raiz).size());
            return visto.join(' ');
        });
        const QString enRaiz = "<raiz>/.tolvenir-X.tmp .tolvenir-X.tmp ";
        const QString aparte = "<raiz>/.tolvenir-X.tmp,<raiz>/.tolvenir-X.tmp/.tolvenir-X.tmp  ";
        QCOMPARE(resultado, donde.isEmpty() ? enRaiz + enRaiz + " 0" : aparte + aparte + ".tolvenir-X.tmp 0");
        QCOMPARE(leer(carpeta + "/doc.pdf"), QByteArray("new"));
        QCOMPARE(leer(carpeta + "/otro.pdf"), QByteArray("new"));
        QCOMPARE(ocultos(raiz), QStringList());
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosFicheros)
#include "pruebaServiciosFicheros.moc"
