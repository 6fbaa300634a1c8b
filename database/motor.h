#pragma once

// What every database engine gives the query above it. Each engine (SQLite, PostgreSQL,
// ODBC) implements these two classes in a file pair of its own, with its read-only guard
// beside its connection code; nothing above them asks which engine it has.

#include "tiposCampo.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One row as the grid and the current record keep it: the text of every column that is not
// a large object, and whether each column is null. Large-object contents are never held.
struct FilaLeida {
    QList<QString> valores;
    QList<bool> nulos;
};

struct LecturaBinaria {
    bool nulo = false;
    qint64 bytes = 0;
};

struct ColumnaResultado {
    QString nombre;  // as the engine reports it
    TipoCampo tipo;
};

// Receives a document piece by piece; what it throws goes through unchanged.
using SumideroBytes = std::function<void(const char *datos, qint64 longitud)>;

// Size of the pieces in which large objects are handed over.
inline constexpr qint64 tamanoTrozoLob = 64 * 1024;

// A forward-only cursor over the result of one statement, addressed by row number (from 0).
// Asked for a row behind it, or for a value it can no longer give, it executes the
// statement again (as its engine allows) and moves forward to that row: each engine's cursor
// leaves that to PosicionFilas and supplies only its fetch and its new execution.
class CursorMotor {
public:
    virtual ~CursorMotor() = default;

    virtual const std::vector<ColumnaResultado> &columnas() const = 0;

    // Every column of fila: the text of those that are not large objects, and only whether
    // the large objects are null. nullopt past the end.
    virtual std::optional<FilaLeida> leerFila(qint64 fila) = 0;
    // A column's whole value as text (a large object's too); nullopt when null. The row
    // must exist ("tcConsulta: Record not found: the result changed" otherwise).
    virtual std::optional<QString> leerTexto(qint64 fila, int columna) = 0;
    // A column's whole value as bytes, in pieces of at most tamanoTrozoLob; a character
    // large object as the bytes of its text in UTF-8. The row must exist.
    virtual LecturaBinaria leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero) = 0;

    // The row the cursor stands on; -1 before the first one.
    virtual qint64 posicion() const = 0;
    // Executes the statement again, before its first row; the number of rows is found anew.
    virtual void reejecutar() = 0;
    // Releases what the execution holds on the server; the next read executes again.
    virtual void cerrarCursor() = 0;
    // The number of rows, once the cursor has found the end.
    virtual std::optional<qint64> total() const = 0;
};

// An open, read-only connection.
class ConexionMotor {
public:
    virtual ~ConexionMotor() = default;

    // Runs the statement and returns its cursor on the first execution. A text the engine
    // cannot keep read-only is refused with a Spanish message before anything reaches the
    // database; a statement without a result set fails with "Error creating cursor handle";
    // otherwise the engine's own error text.
    virtual std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) = 0;
    // Starts the reads that follow on a new snapshot, so they show what others committed.
    // Called only while no cursor of this connection is open.
    virtual void renovarLectura() = 0;
    // Nothing reads any more: end the transaction, so it holds no locks meanwhile.
    virtual void terminarLectura() noexcept = 0;
    // Asks the server to stop the statement this connection runs now. Thread-safe: called
    // from another thread while a call on this connection runs (the call then fails), and
    // harmless when nothing runs.
    virtual void cancelar() noexcept = 0;
    // What the read-only guard cannot stop with this login, in Spanish; empty when nothing.
    virtual QString avisoSoloLectura() const { return {}; }
};
