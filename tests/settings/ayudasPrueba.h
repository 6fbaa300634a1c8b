/*
 * Writes and reads files byte for byte, with no conversion of line ends, and turns a thrown error
 * into text that a test can compare.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <functional>
#include <stdexcept>

inline const QByteArray marcaUtf8("\xEF\xBB\xBF");

inline void escribirBytes(const QString &ruta, const QByteArray &bytes)
{
    QFile fichero(ruta);
    QVERIFY2(fichero.open(QIODevice::WriteOnly), qPrintable(ruta));
    QCOMPARE(fichero.write(bytes), bytes.size());
}

inline QByteArray leerBytes(const QString &ruta)
{
    QFile fichero(ruta);
    if (!fichero.open(QIODevice::ReadOnly))
        return "<no se puede leer>";
    return fichero.readAll();
}

// The message of the error that accion throws.
inline QString mensajeDe(const std::function<void()> &accion)
{
    // Errors not derived from std::runtime_error pass through to the caller.
    try {
        accion();
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<sin error>");
}
