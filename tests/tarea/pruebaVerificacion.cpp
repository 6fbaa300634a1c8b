// tolvenir-tarea --verificar: manifests made here as a run writes them, with the sums computed
// here, and the files they name then changed, shortened, removed or replaced by a folder.

#include "entornoTarea.h"

#include "csv.h"

#include <QCryptographicHash>

// One record of a run; when something was written, the test writes contenido there (and to the
// copy, when it was copied).
struct Documento {
    QString ruta;  // inside the case's folder
    // Goes into the manifest as it stands; escrito() decides from it whether the file is put on
    // disk.
    QString resultado;
    // Read only for records that count as written. For the others, such as the "abc" of a
    // "fallido" one, neither its size nor its sum reaches the manifest.
    QByteArray contenido;
    QString copia = {};  // inside the case's folder; empty: none
    // The copy is put on disk only when this is "copiado" and the record itself was written.
    QString resultadoCopia = {};
};

// Changes the files of the case's folder after the run has "written" them.
using Alteracion = std::function<void(const QString &carpeta)>;

// QTest columns carry their values by meta-type, so both types are declared before addColumn and
// QFETCH use them.
Q_DECLARE_METATYPE(QList<Documento>)
Q_DECLARE_METATYPE(Alteracion)

namespace {

// The rows built in verificacion() must keep this order of eight fields.
const QByteArray cabecera = "registro,nombre,ruta,resultado,bytes,sha256,copia,resultado_copia\r\n";

// Lowercase hex, both for the manifest's sha256 field and for the sums expected in a DISTINTO
// line, so the program must print that form too.
QString suma(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The last line expected from a verification. The first number is the sum of the other four, and a
// copy counts as a file of its own: one missing copy among four files gives 4, 3, 1, 0, 0.
QString resumen(int verificados, int coinciden, int faltan, int distintos, int ilegibles)
{
    return QStringLiteral("Ficheros verificados: %1; coinciden: %2; faltan: %3; distintos: %4; "
                          "ilegibles: %5.")
        .arg(verificados)
        .arg(coinciden)
        .arg(faltan)
        .arg(distintos)
        .arg(ilegibles);
}

// Besides putting the file on disk, this decides whether a row has bytes and sha256 or leaves both
// blank.
bool escrito(const Documento &d)
{
    return d.resultado == QLatin1String("extraido") || d.resultado == QLatin1String("reemplazado");
}

// Makes the parent folder first: verificacion() creates only the case's folder, not the copias/
// inside it.
void escribirEn(const QString &ruta, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(ruta).path());
    escribir(ruta, bytes);
}

} // namespace

// Two table-driven tests. In verificacion() the manifest can be used and what is found about the
// files comes out as lines with a summary; in manifiestoNoValido() it is refused with one line of
// error and no summary. Row tags name the folders and manifests on disk, so they must be distinct
// and valid as file names.
class PruebaVerificacion : public QObject {
    Q_OBJECT

    EntornoTarea e_;

    Resultado verificar(const QString &manifiesto)
    {
        Lanzamiento l;
        l.argumentos = QStringList{"--verificar", manifiesto};
        return e_.ejecutar(l);
    }

private slots:
    // The expected output names only the files that do not match, then gives the summary. One such
    // file is enough for status 1.
    void verificacion_data()
    {
        QTest::addColumn<QList<Documento>>("documentos");
        QTest::addColumn<Alteracion>("alterar");
        QTest::addColumn<bool>("bomYLf");
        QTest::addColumn<int>("estado");
        QTest::addColumn<QStringList>("salida");  // <c>: the case's folder

        // Typed as Alteracion because a data row takes the type of the value given to it, and a
        // bare lambda would not match the column. The rows below wrap theirs for the same reason.
        const Alteracion nada = [](const QString &) {};
        const QList<Documento> uno{{"a.pdf", "extraido", "abc"}};
        // Files are read in blocks of 1 MiB: an empty one, and one of two blocks and a byte.
        QByteArray grande((2 << 20) + 1, 'x');
        // The first byte of the second block, so the two full blocks differ: hashing the first one
        // twice would give another sum.
        grande[1 << 20] = 'y';
        // Four files to verify from three records: a.pdf, its copy, b.pdf and grande.pdf. The copy
        // of b.pdf has a path but was not made, so it does not count.
        const QList<Documento> conCopia{{"a.pdf", "extraido", "abc", "copias/a.pdf", "copiado"},
                                        {"b.pdf", "reemplazado", "", "copias/b.pdf", "sin_carpeta"},
                                        {"grande.pdf", "extraido", grande}};

        QTest::newRow("coinciden") << conCopia << nada << false << 0
                                   << QStringList{resumen(4, 4, 0, 0, 0)};
        QTest::newRow("bom y lf") << conCopia << nada << true << 0 << QStringList{resumen(4, 4, 0, 0, 0)};
        // The new content is also three bytes long, so only the sum can tell it apart.
        QTest::newRow("byte cambiado")
            << uno << Alteracion([](const QString &c) { escribir(c + "/a.pdf", "abd"); }) << false << 1
            << QStringList{"DISTINTO - <c>/a.pdf - SHA-256 " + suma("abd") + ", el manifiesto dice "
                               + suma("abc"),
                           resumen(1, 0, 0, 1, 0)};
        // Here the size already differs, and the line gives the sizes instead of the sums.
        QTest::newRow("mas corto")
            << uno << Alteracion([](const QString &c) { escribir(c + "/a.pdf", "ab"); }) << false << 1
            << QStringList{"DISTINTO - <c>/a.pdf - 2 bytes, el manifiesto dice 3", resumen(1, 0, 0, 1, 0)};
        QTest::newRow("falta")
            << uno << Alteracion([](const QString &c) { QFile::remove(c + "/a.pdf"); }) << false << 1
            << QStringList{"FALTA - <c>/a.pdf", resumen(1, 0, 1, 0, 0)};
        QTest::newRow("falta la copia")
            << conCopia << Alteracion([](const QString &c) { QFile::remove(c + "/copias/a.pdf"); })
            << false << 1 << QStringList{"FALTA - <c>/copias/a.pdf", resumen(4, 3, 1, 0, 0)};
        // The file must go first, as mkpath cannot make a folder where a file stands. The result
        // is ILEGIBLE, not FALTA, because something does exist at the path.
        QTest::newRow("carpeta en su sitio")
            << uno << Alteracion([](const QString &c) {
                   QFile::remove(c + "/a.pdf");
                   QDir().mkpath(c + "/a.pdf");
               })
            << false << 1 << QStringList{"ILEGIBLE - <c>/a.pdf - es una carpeta", resumen(1, 0, 0, 0, 1)};
        // Nothing stands at their paths: the run wrote nothing there.
        QTest::newRow("sin fichero escrito")
            << QList<Documento>{{"a.pdf", "no_reemplazado", "abc", "copias/a.pdf", "copiado"},
                                {"b.pdf", "sin_documento", ""},
                                {"c.pdf", "fallido", "abc"},
                                {"d.pdf", "extraido", "abc", "copias/d.pdf", "fallido"}}
            << nada << false << 0 << QStringList{resumen(1, 1, 0, 0, 0)};
        // A later record replaced the file: it must hold what that record wrote.
        QTest::newRow("reescrito")
            << QList<Documento>{{"a.pdf", "extraido", "uno"}, {"a.pdf", "reemplazado", "dos!"}} << nada
            << false << 0 << QStringList{resumen(1, 1, 0, 0, 0)};
        // Quoted fields read back as written; a line break cannot start a line of its own.
        QTest::newRow("nombres entre comillas")
            << QList<Documento>{{"año, \"final\".pdf", "extraido", "abc"},
                                {"línea\nnueva.pdf", "extraido", "abc"}}
            << Alteracion([](const QString &c) { escribir(c + "/línea\nnueva.pdf", "ab"); }) << false << 1
            << QStringList{"DISTINTO - <c>/línea\\nnueva.pdf - 2 bytes, el manifiesto dice 3",
                           resumen(2, 1, 0, 1, 0)};
    }

    void verificacion()
    {
        QFETCH(QList<Documento>, documentos);
        QFETCH(Alteracion, alterar);
        QFETCH(bool, bomYLf);
        QFETCH(int, estado);
        QFETCH(QStringList, salida);

        const QString carpeta = e_.ruta(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(carpeta));
        QByteArray manifiesto = cabecera;
        int registro = 0;
        // Records are written in order, so a repeated path ends with the last content while both
        // rows stay in the manifest: in "reescrito", "uno" with 3 bytes and then "dos!" with 4.
        for (const Documento &d : documentos) {
            const QString ruta = carpeta + "/" + d.ruta;
            const QString copia = d.copia.isEmpty() ? QString() : carpeta + "/" + d.copia;
            if (escrito(d)) {
                escribirEn(ruta, d.contenido);
                if (d.resultadoCopia == QLatin1String("copiado"))
                    escribirEn(copia, d.contenido);
            }
            // The copy's path is given even when no copy was made; its result field tells the two
            // apart.
            manifiesto += filaCsv({QString::number(++registro), QFileInfo(ruta).fileName(), ruta,
                                   d.resultado,
                                   escrito(d) ? QString::number(d.contenido.size()) : QString(),
                                   escrito(d) ? suma(d.contenido) : QString(), copia, d.resultadoCopia});
        }
        // Must come after the loop: the manifest already holds the sizes and sums of the original
        // contents, which the changed files are then compared with.
        alterar(carpeta);
        if (bomYLf)
            manifiesto = "\xEF\xBB\xBF" + manifiesto.replace("\r\n", "\n");
        escribir(carpeta + "/manifiesto.csv", manifiesto);

        const Resultado r = verificar(carpeta + "/manifiesto.csv");
        // Files that differ are a result, not an error: standard error stays empty even when the
        // status is 1.
        QCOMPARE(r.errores, QString());
        QCOMPARE(r.lineas, salida.replaceInStrings(QStringLiteral("<c>"), carpeta));
        QCOMPARE(r.estado, estado);
    }

    void manifiestoNoValido_data()
    {
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QByteArray>("texto");
        QTest::addColumn<QString>("error");  // how standard error starts; <m>: the manifest

        const QString noEs = QStringLiteral("Error: <m> no es un manifiesto de tolvenir-tarea: ");
        const QString sumaAbc = suma("abc");
        QTest::newRow("no existe") << false << QByteArray()
                                   << QStringLiteral("Error: no se puede leer el manifiesto <m>: ");
        QTest::newRow("vacio") << true << QByteArray() << noEs + "está vacío.\n";
        QTest::newRow("otra cabecera")
            << true << QByteArray("registro,nombre,ruta,resultado,bytes,sha256,copia\r\n")
            << noEs + "la primera línea no es registro,nombre,ruta,resultado,bytes,sha256,copia,"
                      "resultado_copia.\n";
        QTest::newRow("comillas sin cerrar")
            << true << cabecera + "1,\"a.pdf,/a.pdf,fallido,,,,\r\n"
            << noEs + "comillas sin cerrar desde la línea 2.\n";
        // The first row takes three lines of the file.
        QTest::newRow("campos de menos")
            << true
            << cabecera + filaCsv({"1", "a\nb.pdf", "/a\nb.pdf", "fallido", "", "", "", ""})
                   + "2,c.pdf,/c.pdf,fallido,,,\r\n"
            << noEs + "la línea 5 tiene 7 campos, no 8.\n";
        // The row has its eight fields and a well-formed sum, leaving the negative size as the
        // only thing to refuse.
        QTest::newRow("bytes no validos")
            << true << cabecera + "1,a.pdf,/a.pdf,extraido,-3," + sumaAbc.toLatin1() + ",,\r\n"
            << noEs + "la línea 2 no tiene un valor válido en bytes: \"-3\".\n";
        // The byte 0xff cannot occur in UTF-8.
        QTest::newRow("no es utf-8") << true << cabecera + "1,a\xff.pdf,/a.pdf,fallido,,,,\r\n"
                                     << noEs + "la línea 2 no es texto UTF-8.\n";
        // Nothing written, nothing to vouch for: no success.
        const QString nada = QStringLiteral("Error: el manifiesto <m> no da ningún fichero por escrito: "
                                            "no hay nada que verificar.\n");
        QTest::newRow("sin filas") << true << cabecera << nada;
        // The third row names a copy that was made, but its own file was not written and it has no
        // size or sum to compare with, so it does not count either.
        QTest::newRow("nada escrito")
            << true
            << cabecera + "1,a.pdf,/a.pdf,fallido,,,,\r\n2,b.pdf,/b.pdf,sin_documento,,,,sin_carpeta\r\n"
                   "3,c.pdf,/c.pdf,no_reemplazado,,,/copias/c.pdf,copiado\r\n"
            << nada;
    }

    void manifiestoNoValido()
    {
        QFETCH(bool, existe);
        QFETCH(QByteArray, texto);
        QFETCH(QString, error);

        const QString manifiesto = e_.ruta(QString::fromLatin1(QTest::currentDataTag()) + ".csv");
        if (existe)
            escribir(manifiesto, texto);
        const Resultado r = verificar(manifiesto);
        // Only the start is compared, which leaves open the reason that follows the colon in "no
        // existe".
        QVERIFY2(r.errores.startsWith(error.replace(QStringLiteral("<m>"), manifiesto)),
                 qPrintable(r.errores));
        QCOMPARE(r.errores.count('\n'), 1);
        QCOMPARE(r.lineas, QStringList());
        // The same status as for files that differ; the text on standard error is what sets a
        // refused manifest apart.
        QCOMPARE(r.estado, 1);
    }
};

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(PruebaVerificacion)
#include "pruebaVerificacion.moc"
