#pragma once

// How the SQLite engine keeps a database file read-only, all in one place:
// - the file is opened with SQLITE_OPEN_READONLY, by its absolute path (so never as a URI),
//   and never created;
// - no extension can be loaded, defensive mode is on, the schema is not trusted, and no
//   database can be attached;
// - an authorizer lets a statement read and nothing else: no write or schema change, no
//   ATTACH/DETACH, no transaction control, no PRAGMA that sets a value, no load_extension;
// - a text must hold exactly one statement that begins with a word naming a read (SELECT,
//   WITH, VALUES, EXPLAIN, PRAGMA: sentenciaUnica.h), and the engine must report it as
//   read-only.
// A refused text fails while it is prepared, with a Spanish message: it never runs.

#include <QString>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct FinalizarSqlite {
    void operator()(sqlite3_stmt *sentencia) const noexcept;
};
using SentenciaSqlite = std::unique_ptr<sqlite3_stmt, FinalizarSqlite>;

// The layers above that can be left out, so that a test proves each one alone. The engine
// always has all of them.
struct CapasSqlite {
    bool autorizador = true;
    bool limiteAdjuntos = true;
    bool soloLecturaDeclarada = true;  // sqlite3_stmt_readonly
    bool primeraPalabra = true;        // the text begins with a word that names a read
};

class GuardaSqlite {
public:
    // Throws the engine's text followed by ": " and fichero, for a file that is missing,
    // unreadable or no database.
    explicit GuardaSqlite(const QString &fichero, CapasSqlite capas = {});
    ~GuardaSqlite();
    GuardaSqlite(const GuardaSqlite &) = delete;
    GuardaSqlite &operator=(const GuardaSqlite &) = delete;

    sqlite3 *bd() const { return h; }

    // The one statement of texto, prepared and not yet run; null when the text holds no
    // statement at all (only blanks, comments and ";").
    SentenciaSqlite preparar(const QString &texto);

private:
    sqlite3 *h = nullptr;
    CapasSqlite capas;
    QString rechazo;  // the first thing the authorizer refused in the text being prepared

    static int autorizar(void *guarda, int accion, const char *dato1, const char *dato2,
                         const char *esquema, const char *disparador);
};
