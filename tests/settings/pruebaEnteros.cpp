/*
 * Checks the conversion of text to a signed 32-bit integer, written in decimal or hexadecimal,
 * through two functions: one gives an empty optional for a bad text, the other throws. The rows of
 * conversion_data feed conversion, which runs both functions on good texts; those of
 * mensajeDeError_data feed mensajeDeError, which fixes the exact message. Qt Test finds the rows
 * of a slot by the _data suffix, so the two names must change together.
 */
#include "enteros.h"

#include <QTest>
#include <stdexcept>

class PruebaEnteros : public QObject {
    Q_OBJECT

private slots:
    void conversion_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        // For a rejected text the 0 here is a filler: conversion compares it only when valido is
        // true.
        QTest::addColumn<qint32>("valor");

        QTest::newRow("decimal") << "26" << true << 26;
        QTest::newRow("ceros delante") << "007" << true << 7;
        QTest::newRow("espacios delante") << "   7" << true << 7;
        QTest::newRow("mas") << "+5" << true << 5;
        QTest::newRow("menos") << "-12" << true << -12;
        QTest::newRow("menos cero") << "-0" << true << 0;
        QTest::newRow("maximo") << "2147483647" << true << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int: its negation would have
        // a wider type than this column.
        QTest::newRow("minimo") << "-2147483648" << true << qint32(-2147483647 - 1);
        QTest::newRow("0x") << "0x1A" << true << 26;
        QTest::newRow("0X") << "0X1a" << true << 26;
        QTest::newRow("x") << "x1f" << true << 31;
        QTest::newRow("X") << "XfF" << true << 255;
        QTest::newRow("dolar") << "$1F" << true << 31;
        QTest::newRow("espacios y hex") << "  $10" << true << 16;
        QTest::newRow("hex ocho cifras") << "$7FFFFFFF" << true << 2147483647;
        // Hexadecimal is read as a bit pattern, so eight digits may pass the positive maximum:
        // FFFFFFFF is 4294967295, less 4294967296 gives -1.
        QTest::newRow("hex patron de 32 bits") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex minimo") << "0x80000000" << true << qint32(-2147483647 - 1);
        QTest::newRow("cero") << "0" << true << 0;

        QTest::newRow("vacio") << "" << false << 0;
        QTest::newRow("solo espacios") << "   " << false << 0;
        QTest::newRow("espacio detras") << "7 " << false << 0;
        QTest::newRow("tabulador delante") << "\t7" << false << 0;
        QTest::newRow("solo mas") << "+" << false << 0;
        QTest::newRow("solo menos") << "-" << false << 0;
        QTest::newRow("doble signo") << "--1" << false << 0;
        // One past the maximum; decimal is refused here, not wrapped round as a hexadecimal
        // pattern is.
        QTest::newRow("fuera de rango") << "2147483648" << false << 0;
        QTest::newRow("fuera de rango negativo") << "-2147483649" << false << 0;
        QTest::newRow("muy largo") << "99999999999999999999" << false << 0;
        QTest::newRow("solo x") << "x" << false << 0;
        QTest::newRow("solo 0x") << "0x" << false << 0;
        QTest::newRow("solo dolar") << "$" << false << 0;
        QTest::newRow("hex nueve cifras") << "$123456789" << false << 0;
        // A sign goes with decimal digits only, neither before $ nor before 0x.
        QTest::newRow("hex con signo") << "-$1" << false << 0;
        QTest::newRow("signo y 0x") << "+0x1" << false << 0;
        QTest::newRow("hex invalido") << "$1G" << false << 0;
        QTest::newRow("letras") << "abc" << false << 0;
        QTest::newRow("decimal con letra") << "12a" << false << 0;
        QTest::newRow("coma") << "1,5" << false << 0;
        // Unicode counts these as digits, so a check with QChar::isDigit would let them in.
        QTest::newRow("cifras arabes") << QStringLiteral("\u0661\u0662") << false << 0;
        QTest::newRow("cifras anchas") << QStringLiteral("\uFF11") << false << 0;
    }

    void conversion()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(qint32, valor);

        const std::optional<qint32> resultado = convertirTextoEntero(texto);
        QCOMPARE(resultado.has_value(), valido);
        if (valido) {
            QCOMPARE(*resultado, valor);
            QCOMPARE(convertirTextoEnteroOError(texto), valor);
        }
    }

    void mensajeDeError_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("letras") << "abc" << "'abc' is not a valid integer value";
        QTest::newRow("vacio") << "" << "'' is not a valid integer value";
        QTest::newRow("espacio detras") << "7 " << "'7 ' is not a valid integer value";
        // The ñ shows that what() holds UTF-8, and %1 that the user's text is not taken for a
        // placeholder.
        QTest::newRow("acentos") << "ñ%1" << "'ñ%1' is not a valid integer value";
    }

    void mensajeDeError()
    {
        QFETCH(QString, texto);
        QFETCH(QString, mensaje);
        try {
            convertirTextoEnteroOError(texto);
            // Without this line a conversion that throws nothing would pass.
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), mensaje);
        }
    }
};

QTEST_GUILESS_MAIN(PruebaEnteros)
#include "pruebaEnteros.moc"
