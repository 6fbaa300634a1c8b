/*
 * Reads a PostgreSQL statement's rows one at a time over a session shared with the connection's
 * other cursors. The constructor describes the statement, resolves its column types and runs it;
 * ejecutarDeNuevo parks the first row in siguienteFila, and traerFila moves it to actual, from
 * which the readers take their values. PosicionFilas decides when to fetch and when to run the
 * statement again. When rows stop coming, recibiendo goes false and soltar hands the session back,
 * unless the connection itself suspended this cursor.
 */
#include "cursorPostgres.h"

#include "conexionPostgres.h"
#include "registroPerdido.h"
#include "textoDocumento.h"

#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace {

// Bytes of a row's result above which it is released before the next row is read.
constexpr size_t filaGrande = 1 << 20;

} // namespace

CursorPostgres::CursorPostgres(ConexionPostgres &conexion_, QByteArray sentencia_)
    : conexion(conexion_), sentencia(std::move(sentencia_))
{
    try {
        const ResultadoPg descripcion = conexion.sesionSuspendiendoOtro(this).describir(sentencia);
        for (int c = 0; c < PQnfields(descripcion.get()); ++c)
            oids.push_back(PQftype(descripcion.get(), c));
        // This may query the catalogue over the same session, so it has to finish before
        // ejecutarDeNuevo fills that session with rows.
        tipos = conexion.tiposDe(descripcion.get());
        for (int c = 0; c < PQnfields(descripcion.get()); ++c)
            descritas.push_back({QString::fromUtf8(PQfname(descripcion.get(), c)), tipos[size_t(c)].campo});
        ejecutarDeNuevo();
    } catch (...) {
        // A constructor that throws gets no destructor call; without this the connection would
        // keep a pointer to a dead cursor.
        conexion.soltar(this);
        throw;
    }
}

CursorPostgres::~CursorPostgres()
{
    conexion.soltar(this);
}

// Drops the row not yet handed out but keeps actual, so the current row stays readable. The
// session is left alone: the connection abandons the statement itself after calling this.
void CursorPostgres::suspender() noexcept
{
    recibiendo = false;
    siguienteFila.reset();
}

void CursorPostgres::ejecutarDeNuevo()
{
    suspender();
    actual.reset();
    textosActual.reset();
    ResultadoPg primera;
    try {
        SesionPostgres &sesion = conexion.sesionSuspendiendoOtro(this);
        sesion.ejecutar(sentencia);
        recibiendo = true;
        primera = sesion.siguiente();
    } catch (...) {
        suspender();
        conexion.soltar(this);
        throw;
    }
    // The same text on the same snapshot: anything else means the tables changed shape.
    bool mismas = PQnfields(primera.get()) == int(oids.size());
    for (int c = 0; mismas && c < int(oids.size()); ++c)
        mismas = PQftype(primera.get(), c) == oids[size_t(c)];
    if (!mismas) {
        recibiendo = false;
        conexion.soltar(this);
        registroPerdido();
    }
    // In single-row mode each row arrives as PGRES_SINGLE_TUPLE. The first one is already here, so
    // it waits for traerFila instead of being lost.
    if (PQresultStatus(primera.get()) == PGRES_SINGLE_TUPLE) {
        siguienteFila = std::move(primera);
    } else {
        recibiendo = false;
        conexion.soltar(this);
        // The position is still -1 at this point, so the total becomes 0.
        sinFilas();
    }
}

bool CursorPostgres::traerFila()
{
    if (!siguienteFila) {
        if (!recibiendo)
            return false;
        // A large row goes before the next one comes, so that two of them never share the
        // memory (libpq's buffer holds the next one meanwhile); read again after the end, it
        // is fetched by running the statement again. A small one stays for that reader.
        if (actual && PQresultMemorySize(actual.get()) > filaGrande)
            actual.reset();
        ResultadoPg resultado;
        try {
            resultado = conexion.sesionSuspendiendoOtro(this).siguiente();
        } catch (...) {
            recibiendo = false;
            conexion.soltar(this);
            throw;
        }
        // After the last row libpq sends a closing result with another status, which marks the end
        // and frees the session for other cursors.
        if (PQresultStatus(resultado.get()) != PGRES_SINGLE_TUPLE) {
            recibiendo = false;
            conexion.soltar(this);
            return false;
        }
        siguienteFila = std::move(resultado);
    }
    // The cached texts belong to the previous row and must go whenever actual changes.
    actual = std::move(siguienteFila);
    textosActual.reset();
    return true;
}

void CursorPostgres::cerrarCursor()
{
    conexion.soltar(this);
    suspender();
    actual.reset();
    textosActual.reset();
    // Back before the first row with the total forgotten: the next read runs the statement again
    // and counts its rows anew.
    soltarFilas();
    olvidarTotal();
}

// Builds the current row's texts once and keeps them until the row changes; the reference lasts no
// longer than that. Large values are left empty here, to be read by leerTexto or leerBinario.
const FilaLeida &CursorPostgres::textos()
{
    if (textosActual)
        return *textosActual;
    const PGresult *resultado = actual.get();
    const int n = int(tipos.size());
    FilaLeida fila;
    fila.valores.resize(n);
    fila.nulos.resize(n);
    std::vector<ValorServidor> pedidos;
    std::vector<int> destinos;
    const QTimeZone *zona = nullptr;
    bool zonaBuscada = false;
    for (int c = 0; c < n; ++c) {
        fila.nulos[c] = PQgetisnull(resultado, 0, c);
        const TipoColumnaPg &tipo = tipos[size_t(c)];
        if (fila.nulos[c] || tipo.campo.lob)
            continue;
        const char *datos = PQgetvalue(resultado, 0, c);
        const int longitud = PQgetlength(resultado, 0, c);
        const bool conZona = tipo.forma == FormaBinaria::marcaTiempoZona;
        // The zone is looked up at most once per row, and only if a non-null value needs it.
        if (conZona && !zonaBuscada) {
            zona = conexion.zonaHoraria();
            zonaBuscada = true;
        }
        // Values the program cannot print itself are gathered for a single request. With columns 0
        // and 2 pending, destinos is {0, 2} and the second text returned goes to column 2.
        if (tipo.forma == FormaBinaria::servidor || (conZona && !zona)) {
            pedidos.push_back({tipo.tipoValor, datos, longitud, conZona});
            destinos.push_back(c);
        } else {
            fila.valores[c] = textoBinario(tipo.forma, datos, longitud, zona);
        }
    }
    if (!pedidos.empty()) {
        const std::vector<QString> delServidor = conexion.textosDelServidor(pedidos);
        for (size_t i = 0; i < destinos.size(); ++i)
            fila.valores[destinos[i]] = delServidor[i];
    }
    textosActual = std::move(fila);
    return *textosActual;
}

// For bytea the pointer leads straight into actual, so it is good only while that row is held.
std::pair<const char *, qint64> CursorPostgres::valor(int columna) const
{
    const char *datos = PQgetvalue(actual.get(), 0, columna);
    const int longitud = PQgetlength(actual.get(), 0, columna);
    const FormaBinaria forma = tipos[size_t(columna)].forma;
    if (forma == FormaBinaria::bytea)
        return {datos, longitud};
    return bytesDeTexto(forma, datos, longitud);
}

std::optional<FilaLeida> CursorPostgres::leerFila(qint64 fila)
{
    if (!colocar(fila))
        return std::nullopt;
    return textos();
}

std::optional<QString> CursorPostgres::leerTexto(qint64 fila, int columna)
{
    colocarExistente(fila);
    if (PQgetisnull(actual.get(), 0, columna))
        return std::nullopt;
    const TipoCampo &campo = tipos[size_t(columna)].campo;
    if (!campo.lob)
        return textos().valores.at(columna);
    if (campo.textoLob) {
        const auto [datos, longitud] = valor(columna);
        return QString::fromUtf8(datos, longitud);
    }
    // Binary documents are gathered whole in memory before their text is extracted.
    QByteArray bytes;
    leerBinario(fila, columna, [&](const char *datos, qint64 n) { bytes.append(datos, n); });
    return textoDeDocumento(bytes);
}

LecturaBinaria CursorPostgres::leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero)
{
    colocarExistente(fila);
    if (PQgetisnull(actual.get(), 0, columna))
        return {true, 0};
    const TipoColumnaPg &tipo = tipos[size_t(columna)];
    if (tipo.objetoGrande) {
        // A large object's column holds only its oid, four bytes in network order: 00 00 40 01 is
        // object 16385.
        if (PQgetlength(actual.get(), 0, columna) != 4)
            throw std::runtime_error("Unexpected binary value from the server");
        const Oid objeto = qFromBigEndian<quint32>(PQgetvalue(actual.get(), 0, columna));
        return {false, conexion.leerObjetoGrande(objeto, sumidero)};
    }
    // Declared outside the branch because bytes may point into it until the last piece is
    // delivered.
    QByteArray texto;
    std::pair<const char *, qint64> bytes;
    if (tipo.campo.lob) {
        bytes = valor(columna);
    } else {
        texto = textos().valores.at(columna).toUtf8();
        bytes = {texto.constData(), texto.size()};
    }
    // Straight from the row the server sent: no copy of the document.
    for (qint64 hecho = 0; hecho < bytes.second; hecho += tamanoTrozoLob)
        sumidero(bytes.first + hecho, std::min(tamanoTrozoLob, bytes.second - hecho));
    // An empty value never calls sumidero and returns {false, 0}, which keeps it apart from the
    // {true, 0} of a NULL.
    return {false, bytes.second};
}
