// Documents read byte for byte, in fixed chunks, with memory flat.

#include "baseDatos.h"
#include "consulta.h"
#include "entornoPruebas.h"
#include "comun/memoriaProceso.h"
#include "motor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fstream>

namespace {

const qint64 trozo = tamanoTrozoLob;

struct Caso {
    const char *nombre;
    int id;
    qint64 longitud;  // -1: NULL
};

const Caso casos[] = {
    {"0", 1, 0},
    {"1", 2, 1},
    {"trozo - 1", 3, trozo - 1},
    {"trozo", 4, trozo},
    {"trozo + 1", 5, trozo + 1},
    {"varios trozos", 6, 5 * trozo + 123},
    {"NULL", 7, -1},
};

QList<Caso> casosDe(Base base)
{
    QList<Caso> lista(std::begin(casos), std::end(casos));
    // Beyond a MEDIUMBLOB, and over several packets of MariaDB's protocol (16 MiB - 1 each).
    if (base == Base::mariadb)
        lista.append({"más de 16 MiB", 8, 16 * 1024 * 1024 + 1});
    return lista;
}

// Text whose UTF-8 form is exactly longitud bytes, with characters of 1 to 4 bytes that
// straddle the chunk boundaries.
QString textoDe(qint64 longitud)
{
    static const QString piezas[] = {QStringLiteral("a"), QStringLiteral("ñ"), QStringLiteral("€"),
                                     QString::fromUtf8("\xF0\x9F\x98\x80")};
    QString texto;
    qint64 bytes = 0;
    for (int i = 0; bytes < longitud; ++i) {
        const QString &p = piezas[(i * 7 + i / 3) % 4];
        const qint64 n = p.toUtf8().size();
        if (bytes + n > longitud) {
            texto += QLatin1Char('a');
            ++bytes;
            continue;
        }
        texto += p;
        bytes += n;
    }
    return texto;
}

// The big document, as the server builds it: piece i is md5(i) repeated 32768 times.
constexpr int piezasGrandes = 600;  // 300 MiB
QByteArray piezaGrande(int i)
{
    return QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Md5).repeated(32768);
}

QByteArray bytesDe(const Campo &campo)
{
    QByteArray bytes;
    campo.leerDocumento([&](const char *datos, qint64 n) { bytes.append(datos, n); });
    return bytes;
}

} // namespace

class PruebaDocumentos : public QObject {
    Q_OBJECT
public:
    explicit PruebaDocumentos(Motor motor) : motor_(motor) {}

private:
    Motor motor_;
    BaseDatos bd_{aperturaDe(motor_)};
    QTemporaryDir carpeta_;

    void abrir(Consulta &consulta, int id, BaseDatos &bd)
    {
        consulta.abrir(bd, QStringLiteral("SELECT id, doc, texto FROM bdp_documentos WHERE id = %1").arg(id));
        QVERIFY(!consulta.eof());
    }

    QStringList entradas() const
    {
        return QDir(carpeta_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void crearExtensionLo()
    {
        auto c = conexionEscritura(motor_);
        try {
            c->ejecutar("CREATE EXTENSION IF NOT EXISTS lo");
        } catch (const ErrorOdbc &) {
            // Another test process created it at the same moment.
            c->ejecutar("CREATE EXTENSION IF NOT EXISTS lo");
        }
    }

private slots:
    void initTestCase()
    {
        COMPROBAR_MOTOR(motor_);
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_documentos");
        c->ejecutar("CREATE TABLE bdp_documentos (id integer, doc " + tipoDocumento(motor_.base) + ", texto "
                    + tipoTextoLargo(motor_.base) + ")");
        for (const Caso &caso : casosDe(motor_.base)) {
            const auto bytes = caso.longitud < 0 ? std::nullopt
                                                 : std::optional<QByteArray>(patron(caso.longitud, caso.id));
            ejecutarConBinario(*c, QStringLiteral("INSERT INTO bdp_documentos (id, doc) VALUES (%1, ?)").arg(caso.id),
                               bytes);
            const auto texto = caso.longitud < 0 ? std::nullopt : std::optional<QString>(textoDe(caso.longitud));
            ejecutarConTexto(*c, QStringLiteral("UPDATE bdp_documentos SET texto = ? WHERE id = %1").arg(caso.id),
                             texto);
        }
        bd_.conectar(parametrosDe(motor_), {});
    }

    void cleanup()
    {
        for (const QString &e : entradas())
            QFile::remove(carpeta_.filePath(e));
    }

    void documentoByteAByte_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<qint64>("longitud");
        for (const Caso &caso : casosDe(motor_.base))
            QTest::newRow(caso.nombre) << caso.id << caso.longitud;
    }

    void documentoByteAByte()
    {
        QFETCH(int, id);
        QFETCH(qint64, longitud);
        Consulta consulta;
        abrir(consulta, id, bd_);
        Campo &doc = consulta.fieldByName("doc");
        QCOMPARE(doc.isNull(), longitud < 0);
        QCOMPARE(bytesDe(doc), longitud < 0 ? QByteArray() : patron(longitud, id));

        // The chunks handed out are never bigger than one chunk, and a document can be read
        // again.
        qint64 mayor = 0;
        const qint64 total = doc.leerDocumento([&](const char *, qint64 n) { mayor = std::max(mayor, n); });
        QCOMPARE(total, std::max<qint64>(longitud, 0));
        QVERIFY(mayor <= trozo);
    }

    void textoByteAByte_data() { documentoByteAByte_data(); }

    // A character large object goes to the file as the data source holds it: UTF-8 here.
    void textoByteAByte()
    {
        QFETCH(int, id);
        QFETCH(qint64, longitud);
        Consulta consulta;
        abrir(consulta, id, bd_);
        Campo &texto = consulta.fieldByName("texto");
        QCOMPARE(texto.tipo(), QStringLiteral("Memo"));
        const QString esperado = longitud < 0 ? QString() : textoDe(longitud);
        QCOMPARE(bytesDe(texto), esperado.toUtf8());
        QCOMPARE(texto.asString(), esperado);
    }

    // A read that fails half-way is an error, never a short document.
    void lecturaFallidaEsUnError()
    {
        // Native PostgreSQL reads a large object through a second connection of its own.
        if (motor_.base == Base::sqlite || (motor_.base == Base::postgres && !motor_.odbc))
            QSKIP("no server connection of the query that could go away half-way");
        const bool postgres = motor_.base == Base::postgres;
        if (postgres)
            crearExtensionLo();
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_lo");
        if (postgres) {
            // A server large object is read piece by piece after the row.
            c->ejecutar("CREATE TABLE bdp_lo (id integer, doc lo)");
            c->ejecutar("INSERT INTO bdp_lo SELECT 1, lo_from_bytea(0, decode(repeat('ab', 300000), 'hex'))");
        } else {
            c->ejecutar("CREATE TABLE bdp_lo (id integer, doc longblob)");
            ejecutarConBinario(*c, "INSERT INTO bdp_lo VALUES (1, ?)", patron(300000));
        }
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        Consulta consulta;
        consulta.abrir(bd, "SELECT " + columnaIdSesion(motor_.base) + ", doc FROM bdp_lo");
        // The server goes away between showing the record and reading its document.
        terminarSesion(motor_, consulta.fieldByName("pid").asString());
        const QString error = mensajeDe([&] { bytesDe(consulta.fieldByName("doc")); });
        QVERIFY2(error != "<no error>", qPrintable(error));
        if (postgres)
            c->ejecutar("SELECT lo_unlink(doc) FROM bdp_lo");
    }

    // MariaDB's own engine receives one row at a time: a result many times larger than its
    // largest document goes through with the memory of about one document.
    void resultadoGrandeConMemoriaPlana()
    {
        if (motor_ != Motor{Base::mariadb, false})
            QSKIP(motor_.base == Base::mariadb ? "MariaDB's ODBC driver reads the whole result on execution"
                                               : "MariaDB's own engine");
        constexpr int filas = 64;
        constexpr qint64 tamano = 1024 * 1024;
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_muchos");
        c->ejecutar("CREATE TABLE bdp_muchos (id integer, doc longblob)");
        c->ejecutar(QStringLiteral("INSERT INTO bdp_muchos SELECT seq, repeat(md5(seq), %1) FROM seq_1_to_%2")
                        .arg(tamano / 32)
                        .arg(filas));
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        Consulta consulta;
        consulta.abrir(bd, "SELECT id, doc FROM bdp_muchos ORDER BY id");
        if (!reiniciarPico())
            QSKIP("/proc/self/clear_refs cannot reset the peak");
        const qint64 antes = memoriaKb("VmHWM:");
        qint64 total = 0;
        int leidas = 0;
        for (consulta.first(); !consulta.eof(); consulta.next()) {
            const QByteArray bytes = bytesDe(consulta.fieldByName("doc"));
            QCOMPARE(bytes.size(), tamano);
            total += bytes.size();
            ++leidas;
        }
        const qint64 crecimiento = memoriaKb("VmHWM:") - antes;
        bd.cerrar();
        c->ejecutar("DROP TABLE bdp_muchos");
        QCOMPARE(leidas, filas);
        // The row in the client library's buffer and the copy this test makes of it, with room
        // to spare: a quarter of the result.
        QVERIFY2(crecimiento < total / 1024 / 4,
                 qPrintable(QStringLiteral("peak grew by %1 KiB for %2 KiB").arg(crecimiento).arg(total / 1024)));
    }

    // Several hundred MiB go through while the process's own memory stays flat.
    void documentoGrandeConMemoriaPlana()
    {
        if (motor_.base == Base::mariadb)
            QSKIP("MariaDB's client library receives a row whole, documents and all");
        if (motor_.base == Base::sqlite)
            QSKIP(motor_.odbc ? "the SQLite ODBC driver copies each fetched row whole into memory"
                              : "pruebaMotorSqlite covers the SQLite engine's incremental reads");
        crearExtensionLo();
        auto c = conexionEscritura(motor_);
        c->ejecutar("DROP TABLE IF EXISTS bdp_grande");
        c->ejecutar("CREATE TABLE bdp_grande (id integer, doc lo)");
        c->ejecutar(QStringLiteral(
                        "DO $$ DECLARE o oid; fd integer; BEGIN o := lo_create(0); "
                        "fd := lo_open(o, 131072); FOR i IN 1..%1 LOOP "
                        "PERFORM lowrite(fd, decode(repeat(md5(i::text), 32768), 'hex')); END LOOP; "
                        "PERFORM lo_close(fd); INSERT INTO bdp_grande VALUES (1, o); END $$")
                        .arg(piezasGrandes));
        BaseDatos bd(aperturaDe(motor_));
        bd.conectar(parametrosDe(motor_), {});
        Consulta consulta;
        consulta.abrir(bd, "SELECT id, doc FROM bdp_grande");
        const QString ruta = carpeta_.filePath("grande.bin");

        if (!reiniciarPico())
            QSKIP("/proc/self/clear_refs cannot reset the peak");
        const qint64 antes = memoriaKb("VmHWM:");
        {
            QFile salida(ruta);
            QVERIFY(salida.open(QIODevice::WriteOnly));
            consulta.fieldByName("doc").leerDocumento([&](const char *datos, qint64 n) {
                if (salida.write(datos, n) != n)
                    throw std::runtime_error("write failed");
            });
        }
        const qint64 crecimiento = memoriaKb("VmHWM:") - antes;
        bd.cerrar();
        c->ejecutar("SELECT lo_unlink(doc) FROM bdp_grande");
        c->ejecutar("DROP TABLE bdp_grande");

        const qint64 longitud = qint64(piezasGrandes) * 512 * 1024;
        QFile fichero(ruta);
        QCOMPARE(fichero.size(), longitud);
        QVERIFY(fichero.open(QIODevice::ReadOnly));
        for (int i = 1; i <= piezasGrandes; ++i) {
            if (fichero.read(512 * 1024) != piezaGrande(i))
                QFAIL(qPrintable(QStringLiteral("piece %1 differs").arg(i)));
        }
        // A generous bound: a tenth of the document.
        QVERIFY2(crecimiento < longitud / 1024 / 10,
                 qPrintable(QStringLiteral("peak grew by %1 KiB").arg(crecimiento)));
    }
};

int main(int argc, char **argv)
{
    return ejecutarPorMotor<PruebaDocumentos>(argc, argv);
}

#include "pruebaDocumentos.moc"
