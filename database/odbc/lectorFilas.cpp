/*
 * Reads rows and single values of one ODBC statement through SQLGetData, on a forward-only cursor.
 * A read first places the cursor on its row through PosicionFilas, then takes the column piece by
 * piece. estados and ultimaColumna record what was already taken from the current row, and
 * permitido uses them to tell whether a column can still be read. When a column turns out to be
 * exhausted, the read executes the statement again and retries once.
 */
#include "lectorFilas.h"

#include "registroPerdido.h"

#include <sqlucode.h>

#include <stdexcept>

namespace {

// The first SQLGetData of a column answered SQL_NO_DATA: its data was taken already.
struct ColumnaAgotada {};

} // namespace

LectorFilas::LectorFilas(ConexionOdbc &conexion_, QString sentencia_, bool cualquierOrden_)
    : sentencia(std::move(sentencia_)), stmt(conexion_),
      cualquierOrden(cualquierOrden_)
{
    // Cursor attributes have to be set before execution, as ODBC refuses to change the cursor type
    // once a cursor is open.
    stmt.fijarAtributo(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_FORWARD_ONLY);
    stmt.intentarAtributo(SQL_ATTR_CONCURRENCY, SQL_CONCUR_READ_ONLY);
    ejecutar();
}

void LectorFilas::ejecutar()
{
    // Without a result set estados stays empty, so numeroColumnas gives 0.
    vacio = !stmt.ejecutar(sentencia) || stmt.numeroColumnas() == 0;
    abierto = !vacio;
    ultimaColumna = -1;
    estados.assign(size_t(vacio ? 0 : stmt.numeroColumnas()), Estado::libre);
}

void LectorFilas::ejecutarDeNuevo()
{
    // ODBC does not execute a statement whose cursor is still open. abierto is cleared first, so
    // it stays false should the new execution throw.
    stmt.cerrarCursor();
    abierto = false;
    ejecutar();
}

void LectorFilas::cerrarCursor()
{
    stmt.cerrarCursor();
    abierto = false;
    // estados is left as it was, so the column count remains available after closing.
    soltarFilas();
}

int LectorFilas::numeroColumnas()
{
    return int(estados.size());
}

DescripcionColumna LectorFilas::describir(int columna)
{
    // Columns count from 0 here and from 1 in ODBC, where 0 is the bookmark column.
    return stmt.describir(columna + 1);
}

bool LectorFilas::traerFila()
{
    if (!stmt.avanzar())
        return false;
    // A new row makes all its columns readable again.
    ultimaColumna = -1;
    std::fill(estados.begin(), estados.end(), Estado::libre);
    return true;
}

bool LectorFilas::filaEnMano() const
{
    // Judges by columnaPedida, which therefore has to be set before positioning, as colocarPara
    // and colocarExistente do.
    return filaActual() >= 0 && !finAlcanzado() && permitido(columnaPedida);
}

bool LectorFilas::permitido(int columna) const
{
    // A negative column stands for the whole row, which needs a row with no column touched yet.
    // Otherwise, with ultimaColumna at 2 and cualquierOrden false, column 3 is allowed, column 1
    // is not, and column 2 only if it was merely probed.
    if (columna < 0)
        return ultimaColumna < 0;
    const Estado estado = estados[size_t(columna)];
    if (estado == Estado::consumida)
        return false;
    if (cualquierOrden)
        return true;
    if (columna > ultimaColumna)
        return true;
    // A column looked at with a zero-length read can still be read from its start.
    return columna == ultimaColumna && estado == Estado::sondeada;
}

bool LectorFilas::colocarPara(qint64 fila, int columna)
{
    columnaPedida = columna;
    return colocar(fila);
}

void LectorFilas::colocarExistente(qint64 fila, int columna)
{
    columnaPedida = columna;
    PosicionFilas::colocarExistente(fila);
}

void LectorFilas::tocar(int columna, Estado estado)
{
    estados[size_t(columna)] = estado;
    ultimaColumna = columna;
}

std::optional<QString> LectorFilas::leerTextoAqui(int columna)
{
    // Marked before reading, so a read that fails halfway leaves the column as consumed.
    tocar(columna, Estado::consumida);
    std::vector<SQLWCHAR> &buffer = textoParcial;
    const qsizetype capacidad = qsizetype(buffer.size()) - 1;  // one unit goes to the NUL
    QString texto;
    for (bool primera = true;; primera = false) {
        SQLLEN indicador = 0;
        if (!stmt.obtenerDatos(columna + 1, SQL_C_WCHAR, buffer.data(),
                               SQLLEN(buffer.size() * sizeof(SQLWCHAR)), &indicador)) {
            // Running out of data on a later call is just the end of the value; only on the first
            // does it mean the column was used up.
            if (primera)
                throw ColumnaAgotada{};
            break;
        }
        if (indicador == SQL_NULL_DATA)
            return std::nullopt;
        // The indicator gives the bytes left before this call. With a 4-unit buffer and 2-byte
        // units, a 5-unit text reports 10 bytes, so 3 units are added; the next call reports 4
        // bytes, and the last 2 units end the loop.
        if (indicador == SQL_NO_TOTAL || indicador / qsizetype(sizeof(SQLWCHAR)) > capacidad) {
            texto += textoDesdeOdbc(buffer.data(), capacidad);
            continue;
        }
        texto += textoDesdeOdbc(buffer.data(), indicador / qsizetype(sizeof(SQLWCHAR)));
        break;
    }
    return texto;
}

bool LectorFilas::sondearNuloAqui(int columna)
{
    tocar(columna, Estado::sondeada);
    char nada[1];
    SQLLEN indicador = 0;
    // Asking for zero bytes yields the indicator, which tells null from a value, without taking
    // any of the contents.
    if (!stmt.obtenerDatos(columna + 1, SQL_C_BINARY, nada, 0, &indicador))
        throw ColumnaAgotada{};
    return indicador == SQL_NULL_DATA;
}

std::optional<FilaLeida> LectorFilas::leerFila(qint64 fila, const std::vector<bool> &lobs)
{
    for (int intento = 0;; ++intento) {
        if (!colocarPara(fila, -1))
            return std::nullopt;
        try {
            FilaLeida leida;
            const int n = numeroColumnas();
            leida.valores.resize(n);
            leida.nulos.resize(n);
            // Ascending order satisfies permitido's rule for drivers that read columns only
            // forwards.
            for (int c = 0; c < n; ++c) {
                if (lobs[size_t(c)]) {
                    leida.nulos[c] = sondearNuloAqui(c);
                } else {
                    auto valor = leerTextoAqui(c);
                    leida.nulos[c] = !valor.has_value();
                    if (valor)
                        leida.valores[c] = *valor;
                }
            }
            return leida;
        } catch (const ColumnaAgotada &) {
            if (intento > 0)
                registroPerdido();
            // The partly filled row is dropped, and the next pass positions again and reads every
            // column anew.
            ejecutarOtraVez();
        }
    }
}

std::optional<QString> LectorFilas::leerTexto(qint64 fila, int columna)
{
    for (int intento = 0;; ++intento) {
        // Unlike leerFila, which answers nullopt past the end, this requires the row to exist.
        colocarExistente(fila, columna);
        try {
            return leerTextoAqui(columna);
        } catch (const ColumnaAgotada &) {
            if (intento > 0)
                registroPerdido();
            ejecutarOtraVez();
        }
    }
}

LecturaBinaria LectorFilas::leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero)
{
    for (int intento = 0;; ++intento) {
        colocarExistente(fila, columna);
        tocar(columna, Estado::consumida);
        std::vector<char> &buffer = trozo;
        LecturaBinaria lectura;
        qint64 informado = -1;
        bool agotada = false;
        for (bool primera = true;; primera = false) {
            SQLLEN indicador = 0;
            if (!stmt.obtenerDatos(columna + 1, SQL_C_BINARY, buffer.data(), SQLLEN(buffer.size()),
                                   &indicador)) {
                // Only a first call without data leads to a retry, at which point sumidero has
                // received nothing, so it gets no piece twice.
                agotada = primera;
                break;
            }
            if (indicador == SQL_NULL_DATA) {
                lectura.nulo = true;
                return lectura;
            }
            if (primera && indicador != SQL_NO_TOTAL)
                informado = indicador;
            // Bytes carry no terminator, so a piece can fill all of tamanoTrozoLob. A value of
            // 150000 bytes arrives as 65536, 65536 and 18928; an empty one as a single piece of
            // length 0.
            const bool ultimo = indicador != SQL_NO_TOTAL && indicador <= tamanoTrozoLob;
            const qint64 n = ultimo ? qint64(indicador) : tamanoTrozoLob;
            sumidero(buffer.data(), n);
            lectura.bytes += n;
            if (ultimo)
                break;
        }
        if (agotada) {
            if (intento > 0)
                registroPerdido();
            ejecutarOtraVez();
            continue;
        }
        // Catches a value that stops early: 150000 bytes announced but no data after the first
        // piece leaves 65536, and the read fails. Where the driver gave no total, informado stays
        // -1 and nothing is compared.
        if (informado >= 0 && lectura.bytes != informado)
            throw std::runtime_error(QStringLiteral("Document read incompletely: %1 of %2 bytes")
                                         .arg(lectura.bytes)
                                         .arg(informado)
                                         .toUtf8()
                                         .toStdString());
        return lectura;
    }
}
