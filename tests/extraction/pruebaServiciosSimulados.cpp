#include "consulta.h"
#include "errorExtraccion.h"
#include "serviciosFicheros.h"
#include "serviciosFicherosSimulados.h"
#include "comun/ficherosPrueba.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class CampoFijo : public Campo {
public:
    QString nombre() const override { return QStringLiteral("DOC"); }
    QString tipo() const override { return QStringLiteral("Blob"); }
    bool isBlob() const override { return true; }
    bool isNull() const override { return false; }
    QString asString() const override { return QStringLiteral("doc"); }
    qint64 leerDocumento(const std::function<void(const char *, qint64)> &sumidero) const override
    {
        sumidero("doc", 3);
        return 3;
    }
};

// The same tree in two places: one for the real services, one for the dry run.
void prepararArbol(const QString &raiz)
{
    QVERIFY(QDir().mkpath(raiz + "/carpeta/sub"));
    escribir(raiz + "/carpeta/existe.pdf", "old");
    escribir(raiz + "/origen.pdf", "source");
    QVERIFY(QFile::link(raiz + "/nada", raiz + "/carpeta/roto"));
    QVERIFY(QFile::link(raiz + "/carpeta/sub", raiz + "/carpeta/aSub"));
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
        QTest::newRow("copies") << QStringList{"copiar origen.pdf carpeta/c.pdf",
                                               "copiar origen.pdf carpeta/existe.pdf",
                                               "copiar origen.pdf carpeta/sub",
                                               "copiar origen.pdf carpeta/roto",
                                               "copiar falta.pdf carpeta/d.pdf",
                                               "copiar carpeta origen.pdf2",
                                               "copiar origen.pdf falta/e.pdf",
                                               "copiar origen.pdf carpeta/"};
    }
    void comoLaEjecucionReal()
    {
        QFETCH(QStringList, pasos);
        QTemporaryDir temporal;
        const QString real = temporal.filePath("real");
        const QString simulado = temporal.filePath("simulado");
        prepararArbol(real);
        prepararArbol(simulado);
        const QStringList antes = fotografia(simulado);

        ServiciosFicherosSistema sistema;
        ServiciosFicherosSimulados simulacion;
        for (const QString &orden : pasos)
            QCOMPARE(paso(simulacion, simulado, orden), paso(sistema, real, orden));
        QCOMPARE(fotografia(simulado), antes);
    }
};

QTEST_GUILESS_MAIN(PruebaServiciosSimulados)
#include "pruebaServiciosSimulados.moc"
