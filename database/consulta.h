#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BaseDatos;
class ModeloResultado;

// Runs a part of a read that waits on the server (trabajo) and returns when it is over,
// rethrowing what it threw: on another thread while a window stays responsive, or on this
// one while something else watches for a stop. Either may call
// BaseDatos::cancelarConsulta() meanwhile. trabajo touches nothing of the caller's thread.
using EsperaConsulta = std::function<void(const std::function<void()> &trabajo)>;

// One column of the open result, read in the current record.
class Campo {
public:
    virtual ~Campo() = default;
    virtual QString nombre() const = 0;
    virtual QString tipo() const = 0;     // "String", "Integer", …, "Blob", "Memo", …
    virtual bool isBlob() const = 0;
    virtual bool isNull() const = 0;
    virtual QString asString() const = 0;
    // Streams the current record's whole value in fixed-size chunks; returns the bytes passed.
    // A null value passes nothing. Exceptions thrown by sumidero go through unchanged.
    virtual qint64 leerDocumento(const std::function<void(const char *, qint64)> &sumidero) const = 0;
};

// The query "tcConsulta": a forward-only result set over an open BaseDatos.
//
// The grid shows modelo(). The record the grid marks as current is the current record of
// the result set: the window calls irARegistro() when the grid's current row changes, and
// follows ModeloResultado::registroActualCambiado() to move the grid's current row when
// the result set moves (first, next, …). The navigator calls first(), prior(), next(),
// last() and refresh().
//
// A result left alone for reposo (while an event loop runs) lets go of the server: its
// execution and its transaction end, so it holds neither locks nor an old snapshot, and the
// next read executes the statement again, as a read of a row behind the cursor does.
//
// Every read that may wait on the server (opening, more rows for the grid, the navigator's
// moves, Refresh, a large object's value) runs through the EsperaConsulta set with
// establecerEspera(), so it can be cancelled. A read that fails or is cancelled lets go of
// the server in the same way: the rows and the current record held before it stay as they
// were, and the next read executes the statement again.
class Consulta {
public:
    explicit Consulta(std::chrono::milliseconds reposo = std::chrono::minutes(1));
    ~Consulta();
    Consulta(const Consulta &) = delete;
    Consulta &operator=(const Consulta &) = delete;

    // Runs textoSql + one line break. Throws "tcConsulta: No value for parameter '<p>'",
    // "Error creating cursor handle", the engine's refusal of a text it cannot keep
    // read-only, or the engine's own error text.
    // Without espera, the one set with establecerEspera().
    void abrir(BaseDatos &bd, const QString &textoSql, const EsperaConsulta &espera = {});
    void cerrar();
    void establecerEspera(EsperaConsulta espera);

    bool active() const;
    void first();
    void next();
    bool eof() const;
    Campo &fieldByName(const QString &nombre);  // "tcConsulta: Field '<n>' not found"
    int numeroCampos() const;
    Campo &campo(int indice);

    void disableControls();
    void enableControls();
    bool controlesDesactivados() const;

    // Navigator and grid.
    void prior();
    void last();
    void refresh();  // reads the rows shown again
    bool bof() const;
    void irARegistro(int filaModelo);
    qint64 numeroRegistro() const;  // of the current record, from 0; -1 when there is none
    ModeloResultado *modelo() const;
    // The result's number of records, once the cursor has found its end; never counted by
    // running the query again.
    std::optional<qint64> totalRegistros() const;

private:
    friend class CampoResultado;
    struct Datos;
    std::unique_ptr<Datos> d;
};
