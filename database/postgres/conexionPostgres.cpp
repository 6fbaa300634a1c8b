#include "conexionPostgres.h"

#include "cursorPostgres.h"

#include <QRegularExpression>
#include <stdexcept>

namespace {

// A name that means the same zone to Qt and to the server: a zone of the tz database.
// POSIX-style names such as "UTC+3" count their offset westwards on the server and
// eastwards in Qt, and "localtime" is the server's own zone there and the client's here.
bool zonaFiable(const QByteArray &nombre)
{
    static const QRegularExpression posix(QStringLiteral("^(UTC|GMT|UT|Z)?[+-]|[<>,]|^[A-Za-z]{3,}[+-]?\\d"));
    if (nombre.isEmpty() || nombre == "localtime" || nombre == "posixrules"
        || posix.match(QString::fromUtf8(nombre)).hasMatch())
        return false;
    return QTimeZone(nombre).isValid();
}

// "{1,2,3}": an array parameter in text form.
QByteArray listaSql(const std::vector<Oid> &valores)
{
    QByteArray lista = "{";
    for (Oid valor : valores)
        lista += QByteArray::number(valor) + ',';
    if (lista.size() > 1)
        lista.chop(1);
    return lista + '}';
}

} // namespace

ConexionPostgres::ConexionPostgres(ParametrosPg parametros_, QString contrasena_)
    : parametros(std::move(parametros_)), contrasena(std::move(contrasena_)),
      principal(std::make_unique<SesionPostgres>(parametros, contrasena))
{
}

ConexionPostgres::~ConexionPostgres() = default;

std::unique_ptr<CursorMotor> ConexionPostgres::abrirCursor(const QString &sentencia)
{
    // libpq takes the text up to its first NUL: what followed would silently not run.
    if (sentencia.contains(QChar(0)))
        throw std::runtime_error("La consulta contiene un carácter nulo; no se ha ejecutado.");
    return std::make_unique<CursorPostgres>(*this, sentencia.toUtf8());
}

void ConexionPostgres::renovarLectura()
{
    sesionSuspendiendoOtro(nullptr).renovar();
    if (auxiliar)
        auxiliar->renovar();
}

void ConexionPostgres::terminarLectura() noexcept
{
    sesionSuspendiendoOtro(nullptr).terminar();
    if (auxiliar)
        auxiliar->terminar();
}

// Only the main session runs the user's statements; the other one answers short questions.
void ConexionPostgres::cancelar() noexcept
{
    principal->cancelar();
}

SesionPostgres &ConexionPostgres::sesionSuspendiendoOtro(CursorPostgres *cursor)
{
    if (emisor && emisor != cursor) {
        CursorPostgres *otro = emisor;
        emisor = nullptr;
        otro->suspender();
        principal->abandonar();
    }
    emisor = cursor;
    return *principal;
}

void ConexionPostgres::soltar(CursorPostgres *cursor) noexcept
{
    if (emisor != cursor)
        return;
    emisor = nullptr;
    principal->abandonar();
}

std::vector<TipoColumnaPg> ConexionPostgres::tiposDe(const PGresult *descripcion)
{
    std::vector<Oid> tipos;
    for (int c = 0; c < PQnfields(descripcion); ++c)
        tipos.push_back(PQftype(descripcion, c));
    declaradosEnTablas(descripcion, tipos);
    std::vector<Oid> pendientes;
    for (Oid tipo : tipos) {
        if (!tipoIncorporado(tipo) && !tiposConocidos.count(tipo))
            pendientes.push_back(tipo);
    }
    if (!pendientes.empty())
        buscarEnCatalogo(pendientes);
    std::vector<TipoColumnaPg> descritos;
    for (int c = 0; c < int(tipos.size()); ++c) {
        const Oid tipo = tipos[size_t(c)];
        const auto incorporado = tipoIncorporado(tipo);
        descritos.push_back(tipoConLongitud(incorporado ? *incorporado : tiposConocidos.at(tipo), tipo,
                                            PQfmod(descripcion, c)));
    }
    return descritos;
}

// The server reports a domain as its base type, so a large object of the "lo" type comes
// as an oid: the declared type of the table's column tells them apart.
void ConexionPostgres::declaradosEnTablas(const PGresult *descripcion, std::vector<Oid> &tipos)
{
    const Oid tipoOid = 26;
    std::vector<int> columnas;
    std::vector<Oid> tablas;
    std::vector<Oid> numeros;
    for (int c = 0; c < int(tipos.size()); ++c) {
        if (tipos[size_t(c)] == tipoOid && PQftable(descripcion, c) != InvalidOid) {
            columnas.push_back(c);
            tablas.push_back(PQftable(descripcion, c));
            numeros.push_back(Oid(PQftablecol(descripcion, c)));
        }
    }
    if (columnas.empty())
        return;
    const QByteArray listaTablas = listaSql(tablas);
    const QByteArray listaNumeros = listaSql(numeros);
    const char *valores[] = {listaTablas.constData(), listaNumeros.constData()};
    ResultadoPg resultado = principal->consultar(
        "SELECT coalesce(a.atttypid, 0) FROM unnest($1::pg_catalog.oid[], $2::pg_catalog.int2[]) "
        "WITH ORDINALITY AS c (tabla, numero, orden) LEFT JOIN pg_catalog.pg_attribute a "
        "ON a.attrelid = c.tabla AND a.attnum = c.numero ORDER BY c.orden",
        2, nullptr, valores, nullptr, nullptr, 0);
    for (int i = 0; i < PQntuples(resultado.get()) && i < int(columnas.size()); ++i) {
        if (const Oid declarado = QByteArray(PQgetvalue(resultado.get(), i, 0)).toUInt())
            tipos[size_t(columnas[size_t(i)])] = declarado;
    }
}

void ConexionPostgres::buscarEnCatalogo(const std::vector<Oid> &pendientes)
{
    const QByteArray lista = listaSql(pendientes);
    const char *valores[] = {lista.constData()};
    ResultadoPg resultado =
        principal->consultar("SELECT t.oid, t.typname, t.typtype, t.typbasetype FROM pg_catalog.pg_type t "
                             "WHERE t.oid = ANY ($1::pg_catalog.oid[])",
                             1, nullptr, valores, nullptr, nullptr, 0);
    for (int i = 0; i < PQntuples(resultado.get()); ++i) {
        const Oid tipo = QByteArray(PQgetvalue(resultado.get(), i, 0)).toUInt();
        tiposConocidos[tipo] =
            tipoDeCatalogo(tipo, PQgetvalue(resultado.get(), i, 1), PQgetvalue(resultado.get(), i, 2)[0],
                           QByteArray(PQgetvalue(resultado.get(), i, 3)).toUInt());
    }
    // A type dropped meanwhile: its values can still be printed by the server.
    for (Oid tipo : pendientes) {
        if (!tiposConocidos.count(tipo))
            tiposConocidos[tipo] = tipoDeCatalogo(tipo, {}, 'b', InvalidOid);
    }
}

SesionPostgres &ConexionPostgres::sesionAuxiliar()
{
    if (!auxiliar)
        auxiliar = std::make_unique<SesionPostgres>(parametros, contrasena);
    return *auxiliar;
}

std::vector<QString> ConexionPostgres::textosDelServidor(const std::vector<ValorServidor> &valores)
{
    std::vector<QString> textos(valores.size());
    std::vector<size_t> enLote;
    for (size_t i = 0; i < valores.size(); ++i) {
        if (valores[i].tipo == tipoRegistro)
            textos[i] = textoDeRegistroAnonimo(valores[i]);
        else
            enLote.push_back(i);
    }
    if (enLote.empty())
        return textos;
    // One round trip for the rest: "SELECT format('%s', $1), format('%s', timezone($3, $2))",
    // the zone being this session's (the other one may have started with another).
    const QByteArray zonaSesion = principal->parametroServidor("TimeZone");
    const QByteArray marcaZona = "$" + QByteArray::number(qulonglong(enLote.size() + 1));
    QByteArray sql = "SELECT ";
    std::vector<Oid> tipos;
    std::vector<const char *> datos;
    std::vector<int> longitudes;
    std::vector<int> formatos;
    for (size_t i : enLote) {
        const QByteArray marca = "$" + QByteArray::number(qulonglong(tipos.size() + 1));
        sql += tipos.empty() ? "" : ", ";
        sql += "pg_catalog.format('%s', ";
        sql += valores[i].sinZona ? "pg_catalog.timezone(" + marcaZona + ", " + marca + "))" : marca + ")";
        tipos.push_back(valores[i].tipo);
        datos.push_back(valores[i].datos);
        longitudes.push_back(valores[i].longitud);
        formatos.push_back(1);
    }
    if (sql.contains(marcaZona)) {
        tipos.push_back(25);
        datos.push_back(zonaSesion.constData());
        longitudes.push_back(0);
        formatos.push_back(0);
    }
    ResultadoPg resultado = sesionAuxiliar().consultar(sql.constData(), int(tipos.size()), tipos.data(),
                                                       datos.data(), longitudes.data(), formatos.data(), 0);
    for (size_t j = 0; j < enLote.size(); ++j)
        textos[enLote[j]] = QString::fromUtf8(PQgetvalue(resultado.get(), 0, int(j)),
                                              PQgetlength(resultado.get(), 0, int(j)));
    return textos;
}

// The server cannot read an anonymous record back, but it can print each of its fields.
QString ConexionPostgres::textoDeRegistroAnonimo(const ValorServidor &valor)
{
    const std::vector<CampoRegistro> campos = camposDeRegistro(valor.datos, valor.longitud);
    std::vector<std::optional<QString>> textos(campos.size());
    std::vector<ValorServidor> alServidor;
    std::vector<size_t> destinos;
    for (size_t i = 0; i < campos.size(); ++i) {
        if (!campos[i].valor)
            continue;
        const auto [datos, longitud] = *campos[i].valor;
        // Texts as they are (a literal's type may be "unknown", which the server cannot
        // take as a parameter); everything else as the server prints it.
        const auto tipo = tipoIncorporado(campos[i].tipo);
        if (tipo && tipo->forma == FormaBinaria::texto) {
            textos[i] = textoBinario(FormaBinaria::texto, datos, longitud);
        } else {
            alServidor.push_back({campos[i].tipo, datos, longitud, false});
            destinos.push_back(i);
        }
    }
    const std::vector<QString> delServidor = textosDelServidor(alServidor);
    for (size_t j = 0; j < destinos.size(); ++j)
        textos[destinos[j]] = delServidor[j];
    return textoDeRegistro(textos);
}

qint64 ConexionPostgres::leerObjetoGrande(Oid objeto, const SumideroBytes &sumidero)
{
    return sesionAuxiliar().leerObjetoGrande(objeto, sumidero);
}

const QTimeZone *ConexionPostgres::zonaHoraria()
{
    const QByteArray nombre = principal->parametroServidor("TimeZone");
    if (nombre != nombreZona || !zonaLeida) {
        nombreZona = nombre;
        zonaLeida = true;
        zona.reset();
        if (zonaFiable(nombre))
            zona = QTimeZone(nombre);
    }
    return zona ? &*zona : nullptr;
}

QString ConexionPostgres::avisoSoloLectura() const
{
    if (principal->parametroServidor("is_superuser") != "on")
        return {};
    // Functions of a superuser act outside any transaction.
    return QStringLiteral("el usuario %1 es superusuario de PostgreSQL: una transacción de solo "
                          "lectura no detiene funciones como dblink_exec, lo_export o COPY … TO "
                          "PROGRAM. Use un usuario con permiso SELECT solamente.")
        .arg(QString::fromUtf8(principal->parametroServidor("session_authorization")));
}
