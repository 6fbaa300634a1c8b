/*
 * Checks how single keys of an INI file are read, written and removed, down to the exact bytes,
 * along with the Windows-1252 and UTF-8 conversions and the reading and writing of whole files.
 * The file tests put bytes at a path in a temporary folder, call a function and compare its result
 * or the bytes left behind. Text that fits Windows-1252 is stored that way and other text as UTF-8
 * behind a mark, so a write can move the whole file from one encoding to the other.
 */
#include "ficheroIni.h"
#include "textoFichero.h"
#include "windows1252.h"

#include "ayudasPrueba.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class PruebaFicheroIni : public QObject {
    Q_OBJECT

    QTemporaryDir carpeta;
    QString ruta;

private slots:
    // Qt Test runs this before each test and again before each data row, so no row sees the file
    // of the one before. It deletes a file but not a folder: a test that makes a folder at ruta
    // has to remove it itself.
    void init()
    {
        ruta = carpeta.filePath(QStringLiteral("tolvenir.INI"));
        QFile::remove(ruta);
    }

    // Windows-1252

    void windows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("texto");
        QTest::newRow("ascii") << QByteArray("Campo LOB=1") << "Campo LOB=1";
        // Bytes 80 to 9F are where Windows-1252 parts from Latin-1: 80 is the euro sign, U+20AC,
        // not U+0080. A plain Latin-1 conversion would pass the row named latin-1 and fail here.
        QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
        QTest::newRow("comillas") << QByteArray("\x93x\x94") << QStringLiteral("“x”");
        QTest::newRow("Y dieresis") << QByteArray("\x9F") << QStringLiteral("Ÿ");
        QTest::newRow("latin-1") << QByteArray("Asignaci\xF3n N\xBA \xD1") << QStringLiteral("Asignación Nº Ñ");
        // Windows-1252 gives these five bytes no character. They become the control codes of the
        // same number, so that they can be written back unchanged.
        QTest::newRow("sin definir") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                     << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
    }

    // Runs each pair both ways, through the Windows-1252 functions and through the general ones,
    // which must give the same bytes and add no mark when the text fits.
    void windows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, texto);
        QCOMPARE(decodificarWindows1252(bytes), texto);
        QCOMPARE(codificarWindows1252(texto), std::optional<QByteArray>(bytes));
        QCOMPARE(decodificarTexto(bytes), texto);
        QCOMPARE(codificarTexto(texto), bytes);
        QVERIFY(cabeEnWindows1252(texto));
    }

    // Changing one key rewrites the file from decoded text, so a byte value that did not survive
    // the round trip would damage lines nobody touched.
    void windows1252TodosLosBytes()
    {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        QCOMPARE(codificarWindows1252(decodificarWindows1252(bytes)), std::optional<QByteArray>(bytes));
    }

    void fueraDeWindows1252_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("chino") << QStringLiteral("C:/文档/");
        // U+0080 has no byte of its own, since 80 is the euro; U+0081 does fit, as the undefined
        // bytes above show.
        QTest::newRow("control C1 que 1252 no tiene") << QStringLiteral("\u0080");
        QTest::newRow("a con macron") << QStringLiteral("ā");
        // QString holds this character as two surrogates, which must come out as one four-byte
        // UTF-8 sequence.
        QTest::newRow("fuera del plano basico") << QStringLiteral("\U0001F600");
    }

    void fueraDeWindows1252()
    {
        QFETCH(QString, texto);
        QVERIFY(!cabeEnWindows1252(texto));
        QVERIFY(!codificarWindows1252(texto));
        // The general function falls back to UTF-8 for the whole text, and the mark in front is
        // what makes the decoder choose UTF-8 again.
        const QByteArray bytes = codificarTexto(texto);
        QCOMPARE(bytes, marcaUtf8 + texto.toUtf8());
        QCOMPARE(decodificarTexto(bytes), texto);
    }

    // The encoding is not guessed from the content: ñ in UTF-8 is C3 B1, and with no mark those
    // two bytes read as Ã and ±.
    void utf8SinMarcaSeLeeComo1252()
    {
        QCOMPARE(decodificarTexto(QStringLiteral("ñ").toUtf8()), QStringLiteral("Ã±"));
    }

    // Reading

    void leer_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<bool>("existe");
        QTest::addColumn<QString>("valor");

        // The literal is split after \xF1 because a hexadecimal escape takes every hexadecimal
        // digit that follows, and the a of the name is one.
        QTest::newRow("acentos 1252")
            << QByteArray("[Asignaci\xF3n carpetas]\r\nDuplicados=0\r\n[Base datos]\r\nContrase\xF1" "a=clave\r\n")
            << "Base datos" << "Contraseña" << true << "clave";
        QTest::newRow("N grado")
            << QByteArray("[Extraer documentos]\r\nN\xBA caracteres=3\r\n")
            << "Extraer documentos" << "Nº caracteres" << true << "3";
        // Blanks and tabs go from around the section name, the key and the value; the next row
        // shows that those inside a value stay.
        QTest::newRow("blancos alrededor")
            << QByteArray("  [ BD ]  \r\n\t Campo nombre documento \t=  NOMBRE  \r\n")
            << "BD" << "Campo nombre documento" << true << "NOMBRE";
        QTest::newRow("blancos dentro del valor")
            << QByteArray("[A]\r\nK = a  b \r\n") << "A" << "K" << true << "a  b";
        QTest::newRow("mayusculas y minusculas")
            << QByteArray("[base DATOS]\r\nUSUARIO=ana\r\n") << "Base datos" << "usuario" << true << "ana";
        // Names must match without regard to case beyond ASCII too: the file has Ó (D3) and the
        // caller asks with ó.
        QTest::newRow("mayusculas acentuadas")
            << QByteArray("[ASIGNACI\xD3N CARPETAS]\r\nduplicados=1\r\n")
            << "Asignación carpetas" << "Duplicados" << true << "1";
        QTest::newRow("comentario")
            << QByteArray("[A]\r\n;K=1\r\n") << "A" << "K" << false << "";
        QTest::newRow("comentario con blancos delante")
            << QByteArray("[A]\r\n  ; K=1\r\nK=2\r\n") << "A" << "K" << true << "2";
        // A line with no equals sign is not a key, even if its text is the name sought; the search
        // goes on to the next line.
        QTest::newRow("linea sin igual")
            << QByteArray("[A]\r\nK\r\nK=2\r\n") << "A" << "K" << true << "2";
        // Since case is ignored, k repeats K, and the first one in the file wins.
        QTest::newRow("clave repetida: la primera")
            << QByteArray("[A]\r\nK=1\r\nk=2\r\n") << "A" << "K" << true << "1";
        QTest::newRow("clave de otra seccion")
            << QByteArray("[A]\r\nK=1\r\n[B]\r\nJ=2\r\n") << "B" << "K" << false << "";
        QTest::newRow("seccion que falta")
            << QByteArray("[A]\r\nK=1\r\n") << "B" << "K" << false << "";
        QTest::newRow("antes de toda seccion")
            << QByteArray("K=1\r\n[A]\r\n") << "A" << "K" << false << "";
        QTest::newRow("texto tras el corchete")
            << QByteArray("[A] ; nota\r\nK=1\r\n") << "A" << "K" << true << "1";
        // A key with nothing after the equals sign exists with an empty value, which is not the
        // same as a missing key.
        QTest::newRow("valor vacio")
            << QByteArray("[A]\r\nK=\r\n") << "A" << "K" << true << "";
        QTest::newRow("igual en el valor")
            << QByteArray("[A]\r\nK=a=b\r\n") << "A" << "K" << true << "a=b";
        // Blanks are trimmed outside the quotes and then one matching pair is taken off, so quotes
        // are the way to keep blanks at the ends of a value.
        QTest::newRow("comillas dobles")
            << QByteArray("[A]\r\nK=\"  a b  \"\r\n") << "A" << "K" << true << "  a b  ";
        QTest::newRow("comillas simples")
            << QByteArray("[A]\r\nK='x'\r\n") << "A" << "K" << true << "x";
        QTest::newRow("comillas vacias")
            << QByteArray("[A]\r\nK=\"\"\r\n") << "A" << "K" << true << "";
        QTest::newRow("comillas distintas")
            << QByteArray("[A]\r\nK=\"x'\r\n") << "A" << "K" << true << "\"x'";
        // A lone quote is both the first and the last character, so the length has to be checked
        // before a pair is removed.
        QTest::newRow("una comilla")
            << QByteArray("[A]\r\nK=\"\r\n") << "A" << "K" << true << "\"";
        QTest::newRow("saltos LF")
            << QByteArray("[A]\nK=1\nJ=2") << "A" << "J" << true << "2";
        QTest::newRow("saltos CR")
            << QByteArray("[A]\rK=1\rJ=2\r") << "A" << "J" << true << "2";
        QTest::newRow("UTF-8 con marca")
            << marcaUtf8 + QStringLiteral("[Extraer documentos]\r\nNombre campo LOB=/datos/文档/\r\n").toUtf8()
            << "Extraer documentos" << "Nombre campo LOB" << true << QStringLiteral("/datos/文档/");
        // This row and the next fix the limit: 2047 characters are read whole, and of 2049 the
        // final bc is lost.
        QTest::newRow("2047 caracteres")
            << "[A]\r\nK=" + QByteArray(2047, 'a') + "\r\n" << "A" << "K" << true << QString(2047, u'a');
        QTest::newRow("cortado a 2047")
            << "[A]\r\nK=" + QByteArray(2047, 'a') + "bc\r\n" << "A" << "K" << true << QString(2047, u'a');
    }

    void leer()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, seccion);
        QFETCH(QString, clave);
        QFETCH(bool, existe);
        QFETCH(QString, valor);

        escribirBytes(ruta, contenido);
        const std::optional<QString> leido = leerValorIni(ruta, seccion, clave);
        QCOMPARE(leido.has_value(), existe);
        if (existe)
            QCOMPARE(*leido, valor);
    }

    void leerSinFicheroNoLoCrea()
    {
        QVERIFY(!leerValorIni(ruta, QStringLiteral("A"), QStringLiteral("K")));
        QVERIFY(!QFile::exists(ruta));
    }

    // For reading, a folder at the path is just a file without the key, not an error; writing
    // there does throw, as escrituraRechazada checks.
    void leerCarpetaEnLugarDelFichero()
    {
        QVERIFY(QDir().mkdir(ruta));
        QVERIFY(!leerValorIni(ruta, QStringLiteral("A"), QStringLiteral("K")));
        QVERIFY(QDir().rmdir(ruta));
    }

    // Writing

    void escribir_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QByteArray>("despues");

        // The line of the key is rewritten whole and loses its blanks, while X = 1 keeps its own.
        // The K of section B must not change.
        QTest::newRow("en su sitio, el resto igual")
            << QByteArray("; cabecera\r\n[A]\r\nX = 1\r\n  K = viejo  \r\n\r\n; sobre B\r\n[B]\r\nK=b\r\n")
            << "A" << "K" << "nuevo"
            << QByteArray("; cabecera\r\n[A]\r\nX = 1\r\nK=nuevo\r\n\r\n; sobre B\r\n[B]\r\nK=b\r\n");
        // The new line goes after the last key, not at the end of the section, so the blank line
        // still separates it from [B].
        QTest::newRow("clave nueva tras la ultima de su seccion")
            << QByteArray("[A]\r\nX=1\r\n\r\n[B]\r\nY=2\r\n")
            << "A" << "K" << "v"
            << QByteArray("[A]\r\nX=1\r\nK=v\r\n\r\n[B]\r\nY=2\r\n");
        QTest::newRow("clave nueva en seccion vacia")
            << QByteArray("[A]\r\n[B]\r\nY=2\r\n")
            << "A" << "K" << "v"
            << QByteArray("[A]\r\nK=v\r\n[B]\r\nY=2\r\n");
        QTest::newRow("seccion nueva al final")
            << QByteArray("[A]\r\nX=1\r\n")
            << "B" << "K" << "v"
            << QByteArray("[A]\r\nX=1\r\n[B]\r\nK=v\r\n");
        // The missing line break has to be added first, or the header would be glued to the value
        // as X=1[B].
        QTest::newRow("seccion nueva, ultima linea sin salto")
            << QByteArray("[A]\r\nX=1")
            << "B" << "K" << "v"
            << QByteArray("[A]\r\nX=1\r\n[B]\r\nK=v\r\n");
        QTest::newRow("fichero vacio")
            << QByteArray()
            << "Asignación carpetas" << "Duplicados" << "1"
            << QByteArray("[Asignaci\xF3n carpetas]\r\nDuplicados=1\r\n");
        // An existing header keeps its spelling, but the key line takes the one the caller gives.
        QTest::newRow("nombres con otra letra")
            << QByteArray("[bd]\r\nCAMPO NOMBRE DOCUMENTO = 1\r\n")
            << "BD" << "Campo nombre documento" << "2"
            << QByteArray("[bd]\r\nCampo nombre documento=2\r\n");
        // Reading takes the first of two equal keys, so that is the one to change; a new value in
        // the second would never be read.
        QTest::newRow("solo la primera de dos")
            << QByteArray("[A]\r\nK=1\r\nK=2\r\n")
            << "A" << "K" << "3"
            << QByteArray("[A]\r\nK=3\r\nK=2\r\n");
        // Only keys count when looking for the last line to follow. With none in the section, the
        // new one goes right under the header, above the comment.
        QTest::newRow("comentario no es la clave")
            << QByteArray("[A]\r\n;K=1\r\n")
            << "A" << "K" << "2"
            << QByteArray("[A]\r\nK=2\r\n;K=1\r\n");
        // A write ends every line with CR LF, not only the one it changes.
        QTest::newRow("saltos LF pasan a CR LF")
            << QByteArray("[A]\nX=1\nK=0\n")
            << "A" << "K" << "1"
            << QByteArray("[A]\r\nX=1\r\nK=1\r\n");
        QTest::newRow("bytes sin definir se conservan")
            << QByteArray("[A]\r\nX=\x81\x8D\x8F\x90\x9D\xF1\r\n")
            << "A" << "K" << "1"
            << QByteArray("[A]\r\nX=\x81\x8D\x8F\x90\x9D\xF1\r\nK=1\r\n");
        // One value that does not fit converts the lines around it as well: the ñ of X goes from
        // F1 to C3 B1.
        QTest::newRow("valor fuera de 1252: todo UTF-8 con marca")
            << QByteArray("[A]\r\nX=\xF1\r\n")
            << "A" << "K" << "文档"
            << marcaUtf8 + QStringLiteral("[A]\r\nX=ñ\r\nK=文档\r\n").toUtf8();
        // The encoding is chosen again at each write from the whole text, so once the last
        // character that did not fit is gone, the mark goes too.
        QTest::newRow("vuelve a 1252 cuando cabe")
            << marcaUtf8 + QStringLiteral("[A]\r\nX=ñ\r\nK=文档\r\n").toUtf8()
            << "A" << "K" << "a"
            << QByteArray("[A]\r\nX=\xF1\r\nK=a\r\n");
    }

    void escribir()
    {
        QFETCH(QByteArray, antes);
        QFETCH(QString, seccion);
        QFETCH(QString, clave);
        QFETCH(QString, valor);
        QFETCH(QByteArray, despues);

        escribirBytes(ruta, antes);
        escribirValorIni(ruta, seccion, clave, valor);
        QCOMPARE(leerBytes(ruta), despues);
        // Holds only for values that reading leaves alone: new rows here must have no blanks at
        // the ends, no surrounding quotes and at most 2047 characters.
        QCOMPARE(leerValorIni(ruta, seccion, clave), std::optional<QString>(valor));
    }

    void escribirCreaElFichero()
    {
        escribirValorIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Usuario"), QStringLiteral("ana"));
        QCOMPARE(leerBytes(ruta), QByteArray("[Base datos]\r\nUsuario=ana\r\n"));
    }

    void carpetaChinaIdaYVuelta()
    {
        const QString destino = QStringLiteral("/datos/文档/");
        escribirBytes(ruta, "[Base datos]\r\nUsuario=Mu\xF1oz\r\n");
        escribirValorIni(ruta, QStringLiteral("Extraer documentos"), QStringLiteral("Nombre campo LOB"), destino);
        // This value would fit Windows-1252, but the folder written before is still in the file,
        // so the file must stay UTF-8.
        escribirValorIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Nombre ODBC"), QStringLiteral("dsn"));

        const QByteArray bytes = leerBytes(ruta);
        QVERIFY(bytes.startsWith(marcaUtf8));
        QCOMPARE(bytes, marcaUtf8 + QStringLiteral("[Base datos]\r\nUsuario=Muñoz\r\nNombre ODBC=dsn\r\n"
                                             "[Extraer documentos]\r\nNombre campo LOB=/datos/文档/\r\n").toUtf8());
        QCOMPARE(leerValorIni(ruta, QStringLiteral("extraer documentos"), QStringLiteral("nombre campo lob")),
                 std::optional<QString>(destino));
        QCOMPARE(leerValorIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Usuario")),
                 std::optional<QString>(QStringLiteral("Muñoz")));
    }

    void valorLargoSeLeeCortado()
    {
        // 2046 letters and two Chinese characters make 2048, so reading keeps 文 and drops 档. The
        // limit counts characters: each of those two takes three bytes in UTF-8.
        const QString largo = QString(2046, u'a') + QStringLiteral("文档");
        escribirValorIni(ruta, QStringLiteral("A"), QStringLiteral("K"), largo);
        QCOMPARE(leerValorIni(ruta, QStringLiteral("A"), QStringLiteral("K")),
                 std::optional<QString>(largo.left(2047)));
    }

    // Removing

    void eliminar_data()
    {
        QTest::addColumn<QByteArray>("antes");
        QTest::addColumn<bool>("eliminada");
        QTest::addColumn<QByteArray>("despues");

        QTest::newRow("la quita y deja lo demas")
            << QByteArray("[Base datos]\r\nUsuario=u\r\n Contrase\xF1" "a = x \r\nNombre ODBC=d\r\n[BD]\r\nContrase\xF1" "a=y\r\n")
            << true << QByteArray("[Base datos]\r\nUsuario=u\r\nNombre ODBC=d\r\n[BD]\r\nContrase\xF1" "a=y\r\n");
        // All copies have to go, because reading takes the first one left: removing only x would
        // bring z into force.
        QTest::newRow("repetida: quita todas")
            << QByteArray("[base datos]\r\nCONTRASE\xD1" "A=x\r\nUsuario=u\r\nContrase\xF1" "a=z\r\n")
            << true << QByteArray("[base datos]\r\nUsuario=u\r\n");
        // The LF breaks show that the file was not rewritten, since a write would have turned them
        // into CR LF. The commented line does not count as the key.
        QTest::newRow("no esta: no escribe")
            << QByteArray("[Base datos]\nUsuario=u\n;Contrase\xF1" "a=x\n")
            << false << QByteArray("[Base datos]\nUsuario=u\n;Contrase\xF1" "a=x\n");
    }

    void eliminar()
    {
        QFETCH(QByteArray, antes);
        QFETCH(bool, eliminada);
        QFETCH(QByteArray, despues);

        escribirBytes(ruta, antes);
        QCOMPARE(eliminarClaveIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Contraseña")), eliminada);
        QCOMPARE(leerBytes(ruta), despues);
        QVERIFY(!leerValorIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Contraseña")));
    }

    void eliminarSinFicheroNoLoCrea()
    {
        QVERIFY(!eliminarClaveIni(ruta, QStringLiteral("Base datos"), QStringLiteral("Contraseña")));
        QVERIFY(!QFile::exists(ruta));
    }

    // Refused writes

    void escrituraRechazada_data()
    {
        QTest::addColumn<bool>("carpetaEnLaRuta");
        QTest::newRow("carpeta donde va el fichero") << true;
        QTest::newRow("ruta bajo un fichero") << false;
    }

    // Both cases fail because of what is on the path, a folder in place of the file or a plain
    // file in place of the parent folder. Permission bits would not do, as they do not stop root.
    void escrituraRechazada()
    {
        QFETCH(bool, carpetaEnLaRuta);
        QString destino = ruta;
        if (carpetaEnLaRuta) {
            QVERIFY(QDir().mkpath(destino));
        } else {
            escribirBytes(ruta, "[A]\r\nK=1\r\n");
            destino = ruta + QStringLiteral("/tolvenir.INI");
        }
        const QString esperado = QStringLiteral("Unable to write to ") + destino;
        QCOMPARE(mensajeDe([&] { escribirValorIni(destino, QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2")); }),
                 esperado);
        if (carpetaEnLaRuta) {
            // Removing has to report the folder, although reading takes it for a missing key;
            // returning false would hide that the file could not be used.
            QCOMPARE(mensajeDe([&] { eliminarClaveIni(destino, QStringLiteral("A"), QStringLiteral("K")); }), esperado);
            QVERIFY(QDir(destino).isEmpty());
            QVERIFY(QDir().rmdir(destino));
        } else {
            QCOMPARE(leerBytes(ruta), QByteArray("[A]\r\nK=1\r\n"));
        }
        // Nothing left beside the target either.
        QCOMPARE(QDir(carpeta.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 carpetaEnLaRuta ? QStringList() : QStringList{QStringLiteral("tolvenir.INI")});
    }

    void ficheroCompleto()
    {
        const QString otro = carpeta.filePath(QStringLiteral("otro.txt"));
        QCOMPARE(mensajeDe([&] { leerFicheroCompleto(otro); }), QStringLiteral("Cannot open file ") + otro);
        escribirFicheroCompleto(otro, "uno");
        // The second write replaces the content: the file must hold dos, not unodos.
        escribirFicheroCompleto(otro, "dos");
        QCOMPARE(leerFicheroCompleto(otro), QByteArray("dos"));
        const QString bajoFichero = otro + QStringLiteral("/x");
        QCOMPARE(mensajeDe([&] { escribirFicheroCompleto(bajoFichero, "x"); }),
                 QStringLiteral("Cannot create file ") + bajoFichero);
        // The third argument takes the place of the default message, with the path put in at %1.
        QCOMPARE(mensajeDe([&] { escribirFicheroCompleto(bajoFichero, "x", QStringLiteral("No va: %1.")); }),
                 QStringLiteral("No va: ") + bajoFichero + u'.');
        // init deletes only ruta, so this file has to be removed here; escrituraRechazada lists
        // the same folder and expects no others in it.
        QVERIFY(QFile::remove(otro));
    }
};

QTEST_GUILESS_MAIN(PruebaFicheroIni)
#include "pruebaFicheroIni.moc"
