#include "errorExtraccion.h"
#include "serviciosFicheros.h"
#include "serviciosFicherosSimulados.h"
#include "comun/ficherosPrueba.h"
#include "comun/procesoAparte.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

namespace {

class CampoFijo : public FuenteTrozos {
public:
    qint64 leerTrozos(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        sumidero("doc", 3);
        return 3;
    }
};

// The same tree in two places: one for the real services, one for the dry run.
// exFAT holds no symbolic links: the tree has none there.
void prepararArbol(const QString &raiz, bool conEnlaces = true)
{
    QVERIFY(QDir().mkpath(raiz + "/carpeta/sub"));
    escribir(raiz + "/carpeta/existe.pdf", "old");
    escribir(raiz + "/origen.pdf", "source");
    // A file only root may write.
    escribir(raiz + "/ajeno.pdf", "root's");
    QVERIFY(QFile::setPermissions(raiz + "/ajeno.pdf", QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadOther));
    if (!conEnlaces)
        return;
    QVERIFY(QFile::link(raiz + "/nada", raiz + "/carpeta/roto"));
    QVERIFY(QFile::link(raiz + "/carpeta/sub", raiz + "/carpeta/aSub"));
    QVERIFY(QFile::link(raiz + "/ajeno.pdf", raiz + "/carpeta/aAjeno"));
    // Both spellings of one name, where the drive tells them apart.
    QVERIFY(QDir().mkpath(raiz + "/ambas"));
    escribir(raiz + "/ambas/a.pdf", "lower");
    escribir(raiz + "/ambas/A.PDF", "upper");
    if (::geteuid() != 0)
        return;
    // Links of another user: one where a folder is looked for, one named like a document in a
    // sticky folder of root's.
    const passwd *otro = ::getpwnam("daemon");
    QVERIFY(otro);
    QVERIFY(QFile::link(raiz + "/carpeta/sub", raiz + "/carpeta/enlace_ajeno"));
    QVERIFY(QDir().mkpath(raiz + "/pegajosa_ajena"));
    QCOMPARE(::chmod(QFile::encodeName(raiz + "/pegajosa_ajena").constData(), 01777), 0);
    QVERIFY(QFile::link(raiz + "/origen.pdf", raiz + "/pegajosa_ajena/doc.pdf"));
    for (const char *enlace : {"/carpeta/enlace_ajeno", "/pegajosa_ajena/doc.pdf"})
        QCOMPARE(::lchown(QFile::encodeName(raiz + enlace).constData(), otro->pw_uid, otro->pw_gid), 0);
}

// The tree, and everything in it, handed to "nobody" but what is another user's ("ajen" in
// its path).
void darANadie(const QString &raiz)
{
    const passwd *nadie = ::getpwnam("nobody");
    QVERIFY(nadie);
    QDirIterator i(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
    QVERIFY(::lchown(QFile::encodeName(raiz).constData(), nadie->pw_uid, uid_t(-1)) == 0);
    while (i.hasNext()) {
        const QString ruta = i.next();
        if (!ruta.mid(raiz.size()).contains("ajen"))
            QVERIFY(::lchown(QFile::encodeName(ruta).constData(), nadie->pw_uid, uid_t(-1)) == 0);
    }
}

// Every entry below raiz with its kind and content: a dry run must leave it as it was.
QStringList fotografia(const QString &raiz)
{
    QStringList lista;
    QDirIterator i(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                   QDirIterator::Subdirectories);
    while (i.hasNext()) {
        const QFileInfo info(i.next());
        lista << info.filePath() + (info.isSymLink() ? " -> " + info.symLinkTarget()
                                    : info.isDir()   ? "/"
                                                     : " " + leer(info.filePath()).toHex());
    }
    lista.sort();
    return lista;
}

// One step, as "escribir RUTA [reemplazar]", "crear RUTA" or "copiar ORIGEN DESTINO", on
// paths below raiz; what it came to, as text.
QString paso(ServiciosFicheros &s, const QString &raiz, const QString &orden)
{
    const QStringList partes = orden.split(' ');
    const QString a = raiz + '/' + partes.value(1);
    try {
        if (partes[0] == "escribir") {
            s.escribirDocumento(CampoFijo(), a, partes.value(2) == "reemplazar", {});
            return "escrito";
        }
        if (partes[0] == "crear") {
            s.crearCarpeta(a);
            return s.existeCarpeta(a) ? "hay carpeta" : "no hay carpeta";
        }
        try {
            return s.copiarSinReemplazar(a, raiz + '/' + partes.value(2)) ? "copiado" : "ya hay copia";
        } catch (const ErrorExtraccion &) {
            // The dry run cannot know the system's reason.
            return "copia fallida";
        }
    } catch (const ErrorFicheroExistente &) {
        return "ya existe";
    } catch (const ErrorExtraccion &e) {
        return QString::fromUtf8(e.what()).replace(raiz, "<raiz>");
    }
}

} // namespace

class PruebaServiciosSimulados : public QObject {
    Q_OBJECT

private slots:
    // Every row runs its steps on the real services and on the dry run's, each in its own copy
    // of one tree: the dry run must answer every step as the real run does, and leave its
    // tree untouched.
    void comoLaEjecucionReal_data()
    {
        QTest::addColumn<QStringList>("pasos");
        QTest::newRow("new file") << QStringList{"escribir carpeta/nuevo.pdf"};
        QTest::newRow("existing, not replacing") << QStringList{"escribir carpeta/existe.pdf"};
        QTest::newRow("existing, replacing") << QStringList{"escribir carpeta/existe.pdf reemplazar"};
        QTest::newRow("folder missing") << QStringList{"escribir falta/a.pdf"};
        QTest::newRow("a folder at the path") << QStringList{"escribir carpeta/sub reemplazar"};
        QTest::newRow("parent name") << QStringList{"escribir carpeta/.."};
        QTest::newRow("dangling link, not replacing") << QStringList{"escribir carpeta/roto"};
        QTest::newRow("dangling link, replacing") << QStringList{"escribir carpeta/roto reemplazar"};
        QTest::newRow("link to a folder") << QStringList{"escribir carpeta/aSub", "crear carpeta/roto",
                                                         "escribir carpeta/aSub reemplazar"};
        QTest::newRow("written twice") << QStringList{"escribir carpeta/a.pdf", "escribir carpeta/a.pdf",
                                                      "escribir carpeta/a.pdf reemplazar"};
        QTest::newRow("folders") << QStringList{"crear nueva", "crear nueva/", "crear falta/x",
                                                "crear carpeta/existe.pdf", "crear carpeta"};
        QTest::newRow("into a folder made before")
            << QStringList{"crear nueva/", "crear nueva/AB/", "escribir nueva/AB/a.pdf",
                           "copiar nueva/AB/a.pdf nueva/a.pdf", "copiar nueva/AB/a.pdf nueva/a.pdf"};
        QTest::newRow("300-byte name") << QStringList{"escribir carpeta/" + QString(300, 'a'),
                                                      "copiar origen.pdf carpeta/" + QString(300, 'b')};
        QTest::newRow("link to a file not writable")
            << QStringList{"escribir carpeta/aAjeno reemplazar", "escribir ajeno.pdf reemplazar"};
        // exFAT ignores letter case: there A.PDF and a.pdf are one file, NUEVA and nueva one folder.
        QTest::newRow("letter case")
            << QStringList{"escribir carpeta/A.PDF", "escribir carpeta/a.pdf",
                           "escribir carpeta/a.pdf reemplazar", "escribir carpeta/EXISTE.PDF",
                           "copiar origen.pdf carpeta/C.PDF", "copiar origen.pdf carpeta/c.pdf",
                           "crear carpeta/NUEVA", "crear carpeta/nueva", "escribir carpeta/NUEVA/X.PDF",
                           "escribir carpeta/nueva/x.pdf", "escribir carpeta/F", "crear carpeta/f",
                           "escribir carpeta/f/g.pdf", "crear carpeta/Sub", "escribir carpeta/SUB reemplazar"};
        // exFAT refuses these characters in a name, as Windows does; other drives take them.
        QTest::newRow("characters a drive refuses")
            << QStringList{"escribir carpeta/a*b.pdf", "escribir carpeta/a?b.pdf",
                           "escribir carpeta/a|b.pdf", "escribir carpeta/a\"b.pdf",
                           "escribir carpeta/a<b>.pdf", "escribir carpeta/existe|.pdf reemplazar",
                           "copiar origen.pdf carpeta/c?d.pdf", "crear carpeta/e*f",
                           "escribir carpeta/é.pdf"};
        QTest::newRow("the hidden pattern")
            << QStringList{"escribir carpeta/.tolvenir-0123456789abcdef.tmp",
                           "copiar origen.pdf carpeta/.tolvenir-0123456789abcdef.tmp",
                           "escribir carpeta/.tolvenir-0123456789abcdef.tmp2"};
        QTest::newRow("both spellings in a folder")
            << QStringList{"escribir ambas/a.pdf", "escribir ambas/A.PDF", "escribir ambas/A.pdf",
                           "escribir ambas/a.pdf reemplazar", "copiar origen.pdf ambas/A.PDF",
                           "copiar origen.pdf ambas/a.PDF"};
        QTest::newRow("links of another user")
            << QStringList{"escribir carpeta/enlace_ajeno/x.pdf", "crear carpeta/enlace_ajeno/nueva",
                           "copiar origen.pdf carpeta/enlace_ajeno/c.pdf", "escribir carpeta/aSub/x.pdf",
                           "escribir pegajosa_ajena/doc.pdf", "escribir pegajosa_ajena/doc.pdf reemplazar"};
        // Folders up to some 4,050 bytes, then a path the system does not take: refused by the
        // link or rename that puts the file in place.
        QStringList largos;
        QString hondo = "carpeta";
        for (int nivel = 0; nivel < 16; ++nivel) {
            hondo += '/' + QString(250, QChar('a' + nivel));
            largos << "crear " + hondo;
        }
        largos << "escribir " + hondo + '/' + QString(100, 'n') << "escribir " + hondo + '/' + QString(100, 'n') + " reemplazar"
               << "copiar origen.pdf " + hondo + '/' + QString(100, 'c') << "crear " + hondo + '/' + QString(100, 'd');
        QTest::newRow("path too long") << largos;
        QTest::newRow("copies") << QStringList{"copiar origen.pdf carpeta/c.pdf",
                                               "copiar origen.pdf carpeta/existe.pdf",
                                               "copiar origen.pdf carpeta/sub",
                                               "copiar origen.pdf carpeta/roto",
                                               "copiar falta.pdf carpeta/d.pdf",
                                               "copiar carpeta origen.pdf2",
                                               "copiar origen.pdf falta/e.pdf",
                                               "copiar origen.pdf carpeta/"};
    }
    // Each row is run by root and by "nobody", in the test's folder and on the exFAT drive.
    void comoLaEjecucionReal()
    {
        QFETCH(QStringList, pasos);
        for (const bool comoNadie : {false, true}) {
            for (const bool enExfat : {false, true}) {
                if (comoNadie && ::geteuid() != 0)
                    continue;  // needs root to become "nobody"
                if (enExfat && carpetaExfat().isEmpty()) {
                    qWarning("no exFAT drive through FUSE (scripts/probar.sh mounts one): exFAT not tried");
                    continue;
                }
                const QString donde = QStringLiteral("%1 on %2").arg(comoNadie ? "nobody" : "root",
                                                                     enExfat ? "exFAT" : "the test's folder");
                QTemporaryDir temporal(enExfat ? carpetaExfat() + "/simulado-XXXXXX" : QDir::tempPath() + "/simulado-XXXXXX");
                QVERIFY(temporal.isValid());
                QVERIFY(QFile::setPermissions(temporal.path(), QFile::permissions(temporal.path()) | QFileDevice::ExeOther));
                const QString real = temporal.filePath("real");
                const QString simulado = temporal.filePath("simulado");
                prepararArbol(real, !enExfat);
                prepararArbol(simulado, !enExfat);
                if (comoNadie && !enExfat) {
                    darANadie(real);
                    darANadie(simulado);
                }
                const QStringList antes = fotografia(simulado);

                const QString hecho = enProcesoAparte(comoNadie, [&] {
                    ServiciosFicherosSistema sistema;
                    ServiciosFicherosSimulados simulacion;
                    QStringList r;
                    for (const QString &orden : pasos) {
                        const QString previsto = paso(simulacion, simulado, orden).replace(simulado, "<raiz>");
                        const QString real_ = paso(sistema, real, orden).replace(real, "<raiz>");
                        if (previsto != real_)
                            r << QString(orden + ": dry run " + previsto + ", run " + real_)
                                     .replace(QRegularExpression("(.)\\1{9,}"), "\\1…");
                    }
                    return r.join('\n');
                });
                QVERIFY2(hecho.isEmpty(), qPrintable(donde + ":\n" + hecho));
                QCOMPARE(fotografia(simulado), antes);
            }
        }
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosSimulados)
#include "pruebaServiciosSimulados.moc"
