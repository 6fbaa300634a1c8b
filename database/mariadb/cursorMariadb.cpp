/*
 * Prepares and runs a statement, then hands over its rows one by one, converting values only when
 * they are asked for. Each read first places the cursor on the row wanted and then takes the
 * values from that row in the client library's buffer. Two flags say whether rows are still coming
 * and whether one is at hand; both must be cleared and the rows abandoned before another statement
 * uses the connection. The converted texts are kept for the current row alone and dropped whenever
 * it changes.
 */
#include "cursorMariadb.h"

#include "conexionMariadb.h"
#include "registroPerdido.h"
#include "textoDocumento.h"

#include <algorithm>
#include <stdexcept>

namespace {

struct LiberarMetadatos {
    void operator()(MYSQL_RES *resultado) const noexcept { mysql_free_result(resultado); }
};

} // namespace

CursorMariadb::CursorMariadb(ConexionMariadb &conexion_, const QString &texto) : conexion(conexion_)
{
    try {
        sentencia = conexion.sesionSuspendiendoOtro(this).preparar(texto);
        const std::unique_ptr<MYSQL_RES, LiberarMetadatos> metadatos(mysql_stmt_result_metadata(sentencia.get()));
        // No metadata means that the statement yields no result set.
        if (!metadatos)
            throw std::runtime_error("Error creating cursor handle");
        const unsigned int n = mysql_num_fields(metadatos.get());
        const MYSQL_FIELD *campos = mysql_fetch_fields(metadatos.get());
        for (unsigned int c = 0; c < n; ++c) {
            tipos.push_back(tipoDeCampo(campos[c]));
            tiposServidor.push_back(campos[c].type);
            descritas.push_back({QString::fromUtf8(campos[c].name, qsizetype(campos[c].name_length)),
                                 tipos.back().campo});
        }
        // The vectors get their final size before their addresses go into enlaces. They must not
        // be resized afterwards: the library writes through those pointers at each fetch, and
        // ejecutarDeNuevo() does not bind again.
        enlaces.assign(n, MYSQL_BIND{});
        longitudes.assign(n, 0);
        nulos.assign(n, 0);
        truncados.assign(n, 0);
        // Nothing is copied at the fetch: each value is read when asked for, from the row.
        for (unsigned int c = 0; c < n; ++c) {
            MYSQL_BIND &e = enlaces[c];
            e.buffer_type = tipos[c].tipoLectura;
            e.buffer = nada;
            // With no room at all, a fetch only reports each value's length and whether it is
            // null; bytesDe() and leerBinario() copy the bytes later.
            e.buffer_length = 0;
            e.length = &longitudes[c];
            e.is_null = &nulos[c];
            e.error = &truncados[c];
        }
        if (mysql_stmt_bind_result(sentencia.get(), enlaces.data()))
            conexion.sesionActual().fallar(sentencia.get());
        ejecutarDeNuevo();
    } catch (...) {
        // The destructor does not run when a constructor throws, so without this the connection
        // would keep a pointer to a cursor that no longer exists.
        conexion.soltar(this);
        throw;
    }
}

CursorMariadb::~CursorMariadb()
{
    // The rows end before the statement is handed over, so it can be closed at once unless another
    // cursor is receiving. The server is told to stop only if rows are still coming, which spares
    // a second connection after a result read to its end.
    terminarFilas(recibiendo);
    conexion.cerrarSentencia(std::move(sentencia));
}

void CursorMariadb::terminarFilas(bool quedanFilas) noexcept
{
    if (recibiendo || enFila) {
        recibiendo = false;
        enFila = false;
        conexion.sesionActual().abandonar(sentencia.get(), quedanFilas);
    }
    conexion.soltar(this);
}

// Unlike terminarFilas(), it does not call soltar(): sesionSuspendiendoOtro() has already taken
// this cursor off as the receiver.
void CursorMariadb::suspender() noexcept
{
    if (recibiendo || enFila) {
        recibiendo = false;
        enFila = false;
        conexion.sesionActual().abandonar(sentencia.get(), true);
    }
    textosActual.reset();
    soltarFilas();
}

void CursorMariadb::ejecutarDeNuevo()
{
    // The rows of an earlier run must end before the same statement is executed again.
    terminarFilas(true);
    textosActual.reset();
    SesionMariadb &sesion = conexion.sesionSuspendiendoOtro(this);
    try {
        sesion.ejecutar(sentencia.get());
    } catch (...) {
        conexion.soltar(this);
        throw;
    }
    // Set before the check below, so that terminarFilas() really abandons the new rows if the
    // columns differ.
    recibiendo = true;
    // The same text on the same snapshot: anything else means the tables changed shape.
    bool mismas = mysql_stmt_field_count(sentencia.get()) == tiposServidor.size();
    // The count is compared first, so the loop never looks at a field beyond those described. A
    // changed type matters because the bindings and conversions were chosen for the first
    // description.
    for (size_t c = 0; mismas && c < tiposServidor.size(); ++c)
        mismas = sentencia->fields[c].type == tiposServidor[c];
    if (!mismas) {
        terminarFilas(true);
        registroPerdido();
    }
}

bool CursorMariadb::traerFila()
{
    if (!recibiendo)
        return false;
    // The fetch replaces the row in the buffer, so the old one is given up even if the fetch
    // fails.
    enFila = false;
    const int r = mysql_stmt_fetch(sentencia.get());
    // Truncation is the normal outcome here, since the bound buffers have no room; it counts as a
    // row received.
    if (r == 0 || r == MYSQL_DATA_TRUNCATED) {
        enFila = true;
        textosActual.reset();
        return true;
    }
    recibiendo = false;
    if (r == MYSQL_NO_DATA) {
        // The result has been read to its end, so the connection is free and the statements
        // waiting to be closed can go.
        conexion.soltar(this);
        return false;
    }
    // Copied before abandonar(), whose work on the statement could replace its error text.
    const std::string error = textoSinSecreto(mysql_stmt_error(sentencia.get()), QString()).toStdString();
    conexion.sesionActual().abandonar(sentencia.get(), false);
    conexion.soltar(this);
    throw std::runtime_error(error);
}

void CursorMariadb::cerrarCursor()
{
    terminarFilas(true);
    textosActual.reset();
    soltarFilas();
    olvidarTotal();
}

// A value other than a large object, whole.
const QByteArray &CursorMariadb::bytesDe(int columna)
{
    const TipoColumnaMariadb &tipo = tipos[size_t(columna)];
    // Values that are no text come as text of a few dozen characters at most.
    const qsizetype espacio = qsizetype(std::max<unsigned long>(longitudes[size_t(columna)], 64)) + 1;
    // The previous call cut the buffer down to its own value, so it may have to grow again: a
    // length of 10 asks for 65 bytes, one of 200 for 201.
    if (valorTexto.size() < espacio)
        valorTexto.resize(espacio);
    unsigned long longitud = 0;
    my_bool nulo = 0;
    MYSQL_BIND e{};
    e.buffer_type = tipo.tipoLectura;
    e.buffer = valorTexto.data();
    e.buffer_length = static_cast<unsigned long>(valorTexto.size());
    e.length = &longitud;
    e.is_null = &nulo;
    if (mysql_stmt_fetch_column(sentencia.get(), &e, unsigned(columna), 0))
        conexion.sesionActual().fallar(sentencia.get());
    // The length of the converted text is known only after this fetch. In 65 bytes a text of 64
    // passes; one of 65 makes the buffer 66 and is fetched again from its start.
    if (qsizetype(longitud) >= valorTexto.size()) {
        valorTexto.resize(qsizetype(longitud) + 1);
        e.buffer = valorTexto.data();
        e.buffer_length = static_cast<unsigned long>(valorTexto.size());
        if (mysql_stmt_fetch_column(sentencia.get(), &e, unsigned(columna), 0))
            conexion.sesionActual().fallar(sentencia.get());
    }
    // The caller gets a reference to this shared buffer, so it must use the bytes before the next
    // call.
    valorTexto.truncate(qsizetype(longitud));
    return valorTexto;
}

const FilaLeida &CursorMariadb::textos()
{
    if (textosActual)
        return *textosActual;
    const int n = int(tipos.size());
    FilaLeida fila;
    fila.valores.resize(n);
    fila.nulos.resize(n);
    for (int c = 0; c < n; ++c) {
        fila.nulos[c] = nulos[size_t(c)] != 0;
        // Large objects stay empty here, so that reading a row does not load them; leerTexto() and
        // leerBinario() fetch them on request.
        if (fila.nulos[c] || tipos[size_t(c)].campo.lob)
            continue;
        const QByteArray &bytes = bytesDe(c);
        fila.valores[c] = textoDeValor(bytes.constData(), static_cast<unsigned long>(bytes.size()));
        if (tipos[size_t(c)].campo.nombre == QLatin1String("Boolean"))
            fila.valores[c] = textoDeUnBit(fila.valores[c]);
    }
    textosActual = std::move(fila);
    return *textosActual;
}

std::optional<FilaLeida> CursorMariadb::leerFila(qint64 fila)
{
    if (!colocar(fila))
        return std::nullopt;
    return textos();
}

std::optional<QString> CursorMariadb::leerTexto(qint64 fila, int columna)
{
    colocarExistente(fila);
    // Looked at only once the row is placed, because each fetch overwrites these marks.
    if (nulos[size_t(columna)])
        return std::nullopt;
    const TipoCampo &campo = tipos[size_t(columna)].campo;
    if (!campo.lob)
        return textos().valores.at(columna);
    QByteArray bytes;
    leerBinario(fila, columna, [&](const char *datos, qint64 n) { bytes.append(datos, n); });
    return campo.textoLob ? QString::fromUtf8(bytes) : textoDeDocumento(bytes);
}

LecturaBinaria CursorMariadb::leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero)
{
    colocarExistente(fila);
    // The leading true tells a null from an empty value, which returns false with 0 bytes.
    if (nulos[size_t(columna)])
        return {true, 0};
    const TipoColumnaMariadb &tipo = tipos[size_t(columna)];
    if (!tipo.campo.lob) {
        const QByteArray texto = textos().valores.at(columna).toUtf8();
        for (qint64 hecho = 0; hecho < texto.size(); hecho += tamanoTrozoLob)
            sumidero(texto.constData() + hecho, std::min(tamanoTrozoLob, texto.size() - hecho));
        return {false, texto.size()};
    }
    // From the row in the client library's buffer, a piece at a time.
    const qint64 total = qint64(longitudes[size_t(columna)]);
    // The offset moves on by what was delivered: a value of two and a half pieces reaches sumidero
    // as two full pieces and a half one, and an empty value never calls it.
    for (qint64 hecho = 0; hecho < total;) {
        unsigned long longitud = 0;
        my_bool nulo = 0;
        MYSQL_BIND e{};
        e.buffer_type = MYSQL_TYPE_BLOB;
        e.buffer = trozo.data();
        e.buffer_length = static_cast<unsigned long>(trozo.size());
        e.length = &longitud;
        e.is_null = &nulo;
        if (mysql_stmt_fetch_column(sentencia.get(), &e, unsigned(columna), static_cast<unsigned long>(hecho)))
            conexion.sesionActual().fallar(sentencia.get());
        const qint64 n = std::min(qint64(trozo.size()), total - hecho);
        sumidero(trozo.data(), n);
        hecho += n;
    }
    return {false, total};
}
