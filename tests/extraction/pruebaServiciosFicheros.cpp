#include "consulta.h"
#include "errorExtraccion.h"
#include "serviciosFicheros.h"
#include "comun/ficherosPrueba.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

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
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/no_existe", c_ + "/copias/c"));  // no source
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/copias", c_ + "/copias/d"));     // source a folder
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/origen", c_ + "/falta/e"));       // no folder
        QVERIFY(!s_.copiarSinReemplazar(c_ + "/origen", c_ + "/copias/"));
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
        QTest::newRow("no replace") << QByteArray("old") << false << qint64(-1) << "Cannot create file ";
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
        try {
            s_.escribirDocumento(CampoDePrueba(valor, fallarTras), ruta, reemplazar);
        } catch (const std::exception &e) {
            mensaje = QString::fromUtf8(e.what());
        }
        QVERIFY2(error.isEmpty() ? mensaje.isEmpty() : mensaje.startsWith(error), qPrintable(mensaje));
        if (error.isEmpty())
            QCOMPARE(leer(ruta), valor);
        else if (anterior.isNull())
            QVERIFY(!QFile::exists(ruta));
        else
            QCOMPARE(leer(ruta), anterior);
        QCOMPARE(entradas(c_), QStringList{"doc.pdf"}.mid(0, QFile::exists(ruta) ? 1 : 0));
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
            s_.escribirDocumento(CampoDePrueba("doc"), c_ + relativa, true);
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
