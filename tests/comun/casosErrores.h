#pragma once

// Errors that must name their cause and what to do, the same rows for tolvenir-tarea and the
// window: a data source that is not defined or whose driver is not there, a column the result
// lacks. Each row lists what its message must hold; "%ODBC%" stands for the folder of the
// test's own odbc.ini and odbcinst.ini (ODBCINI and ODBCSYSINI point there); the query
// "%DOCUMENTOS%" for the test's own SQLite query of columns nombre and doc (a BLOB column).

#include "comun/motoresPrueba.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtTest>

struct CasoError {
    // The data source: a row's own, or (empty) the test's own for base.
    QString dsn;
    Base base = Base::sqlite;
    QString campoDocumento = QStringLiteral("doc");
    QString campoNombre = QStringLiteral("nombre");
    QString sql;
    QStringList partes;
    // The destination folder: empty for one of the test's own that exists; relative, under
    // the test's own folder.
    QString destino = {};
};
Q_DECLARE_METATYPE(CasoError)

// The rows' own data sources, for odbc.ini.
inline QByteArray seccionesCasosError()
{
    return "[sin_controlador_sqlite]\nDriver=SQLite3 antiguo\nDatabase=/tmp/no-hay.db\n\n"
           "[sin_controlador_pg]\nDriver=PostgreSQL ANSI antiguo\nServername=127.0.0.1\n\n"
           "[sin_controlador_my]\nDriver=MariaDB antiguo\nServer=127.0.0.1\n\n"
           "[biblioteca_ausente]\nDriver=/no/existe/libodbcx.so\n\n"
           "[sin_servidor_my]\nDriver=MariaDB\nServer=127.0.0.1\nPort=1\nDatabase=docs\n\n";
}

inline void filasCasosError()
{
    QTest::addColumn<CasoError>("caso");
    const QStringList sinDefinir{"Data source name not found", "«no_definido» no está definido",
                                 "%ODBC%/odbc.ini (el del usuario, según ODBCINI)",
                                 "%ODBC%/odbc.ini (el del sistema, según ODBCSYSINI)",
                                 "odbcinst -q -s"};
    QTest::newRow("origen de datos sin definir") << CasoError{"no_definido", {}, {}, {}, {}, sinDefinir};
    QTest::newRow("casilla ODBC vacía")
        << CasoError{"", {}, {}, {}, {}, {"La casilla «ODBC» está vacía", "odbcinst -q -s"}};
    for (const auto &[motor, controlador] : {std::pair{"sqlite", "SQLite3 antiguo"},
                                             std::pair{"pg", "PostgreSQL ANSI antiguo"},
                                             std::pair{"my", "MariaDB antiguo"}})
        QTest::addRow("controlador sin registrar (%s)", motor)
            << CasoError{QStringLiteral("sin_controlador_") + motor, {}, {}, {}, {},
                         {QStringLiteral("usa el controlador «%1», que no está registrado").arg(controlador),
                          "%ODBC%/odbcinst.ini (el del sistema, según ODBCSYSINI)", "odbcinst -q -d"}};
    QTest::newRow("biblioteca del controlador ausente")
        << CasoError{"biblioteca_ausente", {}, {}, {}, {},
                     {"La biblioteca /no/existe/libodbcx.so", "no existe"}};
    // Nothing listens on port 1.
    QTest::newRow("servidor no alcanzado (my)")
        << CasoError{"sin_servidor_my", {}, {}, {}, {}, {"Can't connect to server on '127.0.0.1'",
                     "No se ha llegado al servidor", "(«Server=»)", "(«Port=», si no es el 3306)"}};

    const QStringList sinDocumento{"tcConsulta: Field 'documentos' not found",
                                   "«documentos» es el nombre escrito en «Nombre del campo de tipo CLOB, RAW»",
                                   "«Campo LOB» de [Extraer documentos]",
                                   "La consulta da las columnas: id, nombre."};
    for (const Base base : {Base::sqlite, Base::postgres, Base::mariadb})
        QTest::addRow("columna del documento (%s)", qPrintable((Motor{base, false}.nombre())))
            << CasoError{{}, base, "documentos", "nombre", "SELECT 1 AS id, 'a.pdf' AS nombre", sinDocumento};
    QTest::newRow("columna del nombre (sqlite)")
        << CasoError{{}, Base::sqlite, "doc", "fichero", "%DOCUMENTOS%",
                     {"tcConsulta: Field 'fichero' not found",
                      "«fichero» es el nombre escrito en «Campo con nombre del documento»",
                      "«Campo nombre documento» de [BD]", "La consulta da las columnas: nombre, doc."}};

    // A document that cannot be written says why.
    QTest::newRow("carpeta de destino ausente")
        << CasoError{{}, Base::sqlite, "doc", "nombre", "%DOCUMENTOS%",
                     {"Cannot create file ", "/no_hay/dentro/", ": its folder is not there"},
                     "no_hay/dentro"};
    QTest::newRow("destino bajo un fichero")
        << CasoError{{}, Base::sqlite, "doc", "nombre", "%DOCUMENTOS%",
                     {"Cannot create file /etc/hostname/", ": a part of its folder's path is a file"},
                     "/etc/hostname"};
}

// The destination folder of a row, under the test's own folder carpeta.
inline QString destinoCaso(const CasoError &caso, const QString &carpeta)
{
    if (caso.destino.isEmpty())
        return carpeta;
    return caso.destino.startsWith(QLatin1Char('/')) ? caso.destino : carpeta + QLatin1Char('/') + caso.destino;
}

// The parts a message lacks, with %ODBC% put in.
inline QStringList partesQueFaltan(const CasoError &caso, const QString &mensaje, const QString &carpetaOdbc)
{
    QStringList faltan;
    for (QString parte : caso.partes) {
        parte.replace(QStringLiteral("%ODBC%"), carpetaOdbc);
        if (!mensaje.contains(parte))
            faltan << parte;
    }
    return faltan;
}
