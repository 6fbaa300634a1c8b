#pragma once

// How the MariaDB/MySQL engine keeps the database read-only. Everything that reaches the
// server goes through SesionMariadb:
//
// - the connection is made without CLIENT_MULTI_STATEMENTS or LOCAL INFILE: the server
//   refuses a text of several statements, and never asks for a file of this computer;
// - the session is set read-only (SET SESSION TRANSACTION … READ ONLY), and every statement
//   of the user's runs inside a transaction the program begins itself with
//   START TRANSACTION … READ ONLY and ends with ROLLBACK, never COMMIT; before each one the
//   server's status says whether that transaction still stands, and a new one begins if not;
// - the user's text is first checked to be one statement (sentenciaUnica.h) that begins with
//   a word naming a read (SELECT, WITH, VALUES, TABLE, SHOW, DESCRIBE/DESC, EXPLAIN without
//   ANALYZE), with no executable comment ("/*!", "/*M!"): so neither table maintenance
//   orders (CHECK, OPTIMIZE, REPAIR, which write while they return rows) nor
//   SET STATEMENT … FOR reach the server; then it is prepared, never run as it comes: a statement that yields no result set
//   (DDL, which ends the transaction itself, SET, XA, LOCK TABLES, SELECT … INTO OUTFILE,
//   CALL, …) is refused before it runs, and so is one with parameter markers.

#include "motor.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <mysql.h>
#include <vector>

// What libmariadb needs to connect, taken from the data source.
struct ParametrosMariadb {
    QByteArray servidor;
    unsigned int puerto = 0;
    QByteArray socket;
    QByteArray baseDatos;
    QByteArray usuario;
    // libmariadb options (mysql_optionsv) with a text value, each given only when set.
    std::vector<std::pair<mysql_option, QByteArray>> opcionesTexto;
    // ... with a my_bool value, and with an unsigned int value.
    std::vector<std::pair<mysql_option, bool>> opcionesBooleanas;
    std::vector<std::pair<mysql_option, unsigned int>> opcionesEnteras;
    // The data source requires TLS: a connection the server left unencrypted is refused
    // (libmariadb itself refuses it only when it verifies the certificate).
    bool exigirTls = false;
    QString opcionTls; // the option that requires it, for the message
};

struct CerrarSentenciaMariadb {
    void operator()(MYSQL_STMT *sentencia) const noexcept { mysql_stmt_close(sentencia); }
};
using SentenciaMariadb = std::unique_ptr<MYSQL_STMT, CerrarSentenciaMariadb>;

class SesionMariadb {
public:
    // Connects and sets the session read-only. Throws the client's text, with every
    // occurrence of contrasena (4 characters or more) replaced by "***", and for a server not
    // reached what to check.
    SesionMariadb(ParametrosMariadb parametros, QString contrasena);
    ~SesionMariadb();
    SesionMariadb(const SesionMariadb &) = delete;
    SesionMariadb &operator=(const SesionMariadb &) = delete;

    // The user's statement checked and prepared, not run. Throws a Spanish message for a text
    // refused before the server sees it, "Error creating cursor handle" for one without a
    // result set, the parameter message for one with markers, else the server's text.
    SentenciaMariadb preparar(const QString &sentencia);
    // Runs a prepared statement of the user's inside the read-only transaction; its rows
    // come one at a time with mysql_stmt_fetch.
    void ejecutar(MYSQL_STMT *sentencia);
    // Ends the rows of sentencia: with quedanFilas, the server is first told to stop sending
    // them, so a long result is not read to its end only to be dropped.
    void abandonar(MYSQL_STMT *sentencia, bool quedanFilas) noexcept;

    // Ends the transaction: the next statement begins a new one, on a new snapshot.
    void renovar();
    void terminar() noexcept;

    // Asks the server to stop what the session runs now (KILL QUERY from a connection of its
    // own); thread-safe, and harmless when nothing runs.
    void cancelar() noexcept;

    [[noreturn]] void fallar(MYSQL_STMT *sentencia) const;

private:
    ParametrosMariadb parametros;
    QString contrasena;
    MYSQL *conexion = nullptr;
    unsigned long hilo = 0;  // the connection's id on the server, for KILL QUERY
    bool abierta = false;    // a transaction of ours may stand

    MYSQL *conectar() const;
    void ejecutarPropia(const char *sql);
    void asegurarTransaccion();
    [[noreturn]] void fallar() const;
};

// The client's error text, without the password.
QString textoSinSecreto(const char *texto, const QString &contrasena);
