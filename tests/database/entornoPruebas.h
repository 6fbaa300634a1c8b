#pragma once

// ODBC data sources of the database tests, in files of their own: SQLite always, and
// PostgreSQL and MariaDB when the environment names their servers (comun/motoresPrueba.h).

#include "baseDatos.h"
#include "comun/aperturaMotor.h"
#include "comun/motoresPrueba.h"
#include "odbc/odbc.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Writes odbcinst.ini and odbc.ini into a temporary folder and points ODBCSYSINI and
// ODBCINI there; switches the process to the "C" locale. Call before the first ODBC call.
void prepararEntornoOdbc();
QString carpetaPruebas();

QString dsnDe(const Motor &motor);
// Column types of the test tables: a document, and a text that is a large object.
QString tipoDocumento(Base base);
QString tipoTextoLargo(Base base);
// The five boxes for a data source, user and password filled in.
ParametrosConexion parametrosDe(const Motor &motor);

// A connection without any read-only guard, for preparing the data.
std::unique_ptr<ConexionOdbc> conexionEscritura(const Motor &motor);
// Runs one statement binding the values as parameters (nullopt binds NULL), as binary
// (SQL_C_BINARY) or as text (SQL_C_WCHAR).
void ejecutarConBinario(ConexionOdbc &conexion, const QString &sql,
                        const std::optional<QByteArray> &bytes);
void ejecutarConTexto(ConexionOdbc &conexion, const QString &sql, const std::optional<QString> &texto);
// The first column of the first row as text ("<null>" for NULL).
QString valorUnico(ConexionOdbc &conexion, const QString &sql);
// A server's id of the session that runs a query, as the select-list item of column "pid";
// terminarSesion ends that session from another one, as an administrator would.
QString columnaIdSesion(Base base);
void terminarSesion(const Motor &motor, const QString &pid);

// Bytes that differ from one position to the next, so a lost or repeated chunk shows.
QByteArray patron(qint64 longitud, int semilla = 0);
QByteArray leerFichero(const QString &ruta);

#include <exception>
#include <functional>

// The message of the error that accion throws, or "<no error>".
inline QString mensajeDe(const std::function<void()> &accion)
{
    try {
        accion();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

#include <QCoreApplication>
#include <QTest>
#include <cstdio>
#include <exception>
#include <unistd.h>

// QtTest rethrows an exception that escapes a test function; the abort that follows would
// loop in its signal handler. Report it and stop instead.
inline void pararAnteExcepcionPerdida()
{
    std::set_terminate([] {
        try {
            if (auto actual = std::current_exception())
                std::rethrow_exception(actual);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Uncaught exception: %s\n", e.what());
        } catch (...) {
        }
        std::fflush(nullptr);
        _exit(3);
    });
}

// main() of a test class that runs once per database engine: Prueba(Motor).
template <typename Prueba>
int ejecutarPorMotor(int argc, char **argv)
{
    pararAnteExcepcionPerdida();
    QCoreApplication aplicacion(argc, argv);
    prepararEntornoOdbc();
    return porCadaMotor([&](const Motor &motor) {
        Prueba prueba(motor);
        return QTest::qExec(&prueba, argc, argv);
    });
}
