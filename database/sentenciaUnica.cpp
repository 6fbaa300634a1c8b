#include "sentenciaUnica.h"

#include <QList>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

enum class Corchetes { no, hastaCierre, doblados };

// How one server reads quotes and comments. A construct that the server does not have is
// read as plain code, so whatever it hides shows.
struct Lectura {
    bool barraEnSimples = false;        // a backslash escapes the next character in '...'
    bool barraEnDobles = false;         // ... and in "..."
    bool cadenasE = false;              // E'...' always takes backslash escapes
    bool dolares = false;               // $etiqueta$ ... $etiqueta$
    bool acentoGrave = false;           // `...`
    Corchetes corchetes = Corchetes::no; // [...], with or without ]] for a ]
    bool almohadilla = false;           // # to the end of the line
    bool guionesConBlanco = false;      // -- is a comment only before a blank or control
    bool comentarioEjecutable = false;  // /*! and /*M! hold code
    bool comillasQ = false;             // q'[...]', nq'!...!'
    bool llaves = false;                // { ... } is a comment
};

constexpr Lectura postgres{.cadenasE = true, .dolares = true};
// standard_conforming_strings off
constexpr Lectura postgresBarras{.barraEnSimples = true, .cadenasE = true, .dolares = true};
constexpr Lectura mysql{.barraEnSimples = true, .barraEnDobles = true, .acentoGrave = true,
                        .almohadilla = true, .guionesConBlanco = true, .comentarioEjecutable = true};
// sql_mode ANSI_QUOTES: "..." is a name, without escapes
constexpr Lectura mysqlAnsi{.barraEnSimples = true, .acentoGrave = true, .almohadilla = true,
                            .guionesConBlanco = true, .comentarioEjecutable = true};
// sql_mode NO_BACKSLASH_ESCAPES
constexpr Lectura mysqlSinBarras{.acentoGrave = true, .almohadilla = true,
                                 .guionesConBlanco = true, .comentarioEjecutable = true};
constexpr Lectura sqlite{.acentoGrave = true, .corchetes = Corchetes::hastaCierre};
constexpr Lectura sqlServer{.corchetes = Corchetes::doblados};
constexpr Lectura oracle{.comillasQ = true};
constexpr Lectura informix{.llaves = true};

QList<Lectura> lecturasDe(DialectoSql dialecto)
{
    switch (dialecto) {
    case DialectoSql::postgresql:
        return {postgres, postgresBarras};
    case DialectoSql::mysql:
        return {mysql, mysqlAnsi, mysqlSinBarras};
    case DialectoSql::sqlite:
        return {sqlite};
    case DialectoSql::sqlServer:
        return {sqlServer};
    case DialectoSql::oracle:
        return {oracle};
    case DialectoSql::informix:
        return {informix};
    case DialectoSql::desconocido:
        break;
    }
    return {postgres, postgresBarras, mysql, mysqlAnsi, mysqlSinBarras, sqlite, sqlServer, oracle,
            informix};
}

// Worst last: with several readings, the worst one decides.
enum class Veredicto { una, ambigua, sinCerrar, varias };

bool esBlanco(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

bool esCifra(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A character that may start a name; PostgreSQL counts every non-ASCII one.
bool empiezaNombre(QChar c)
{
    return c.unicode() >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// A character that continues a name or a number (PostgreSQL counts '$').
bool esDePalabra(QChar c)
{
    return empiezaNombre(c) || esCifra(c) || c == u'$';
}

// What a quote opener right after a bare word is.
enum class TrasPalabra { cita, nombre, dudoso };

class Escaner {
public:
    Escaner(const QString &texto, const Lectura &lectura) : t(texto), l(lectura) {}

    Veredicto leer()
    {
        bool terminada = false;  // the statement's ';' has been seen
        while (i < t.size()) {
            const QChar c = t.at(i);
            if (c.unicode() == 0)
                return Veredicto::ambigua;  // drivers that take C strings stop there
            if (esBlanco(c)) {
                inicioPalabra = -1;
                ++i;
                continue;
            }
            if (const auto comentario = saltarComentario()) {
                if (*comentario != Veredicto::una)
                    return *comentario;
                inicioPalabra = -1;
                continue;
            }
            if (c == u';') {
                finCadenaE = -1;
                terminada = true;
                ++i;
                continue;
            }
            // Empty statements before the first one (SQLite skips them) do not hide its word.
            if (primero < 0 && c != u'(')
                primero = i;
            if (terminada)
                return Veredicto::varias;
            if (const auto cita = saltarCita()) {
                if (*cita != Veredicto::una)
                    return *cita;
                inicioPalabra = -1;
                continue;
            }
            finCadenaE = -1;
            if (!esDePalabra(c))
                inicioPalabra = -1;
            else if (inicioPalabra < 0)
                empezarPalabra();
            if (const qsizetype ejecutable = abreEjecutable()) {
                comentarioEjecutable = true;
                i += ejecutable;
            }
            ++i;
        }
        return Veredicto::una;
    }

    // What the scan saw up to where it stopped.
    qsizetype primero = -1;            // the first character of code, opening parentheses aside
    QStringList palabras;              // the bare words, in lower case
    bool comentarioEjecutable = false; // code inside "/*!" or "/*M!"

    // The first word of code, in upper case; the first character when the code begins otherwise.
    QString primeraPalabra() const
    {
        if (primero < 0)
            return {};
        qsizetype fin = primero;
        while (fin < t.size() && esDePalabra(t.at(fin)))
            ++fin;
        return t.mid(primero, std::max(fin - primero, qsizetype(1))).toUpper();
    }

private:
    void empezarPalabra()
    {
        inicioPalabra = i;
        qsizetype fin = i;
        while (fin < t.size() && esDePalabra(t.at(fin)))
            ++fin;
        palabras << t.mid(i, fin - i).toLower();
    }

    const QString &t;
    const Lectura &l;
    qsizetype i = 0;
    qsizetype inicioPalabra = -1;  // where the bare word that i continues begins
    qsizetype finCadenaE = -1;     // just after the last E'...' string

    // A name swallows a quote prefix or a '$' that follows it. After a number, servers of
    // different versions read a quote there, a name or an error.
    TrasPalabra trasPalabra() const
    {
        if (inicioPalabra < 0)
            return TrasPalabra::cita;
        return empiezaNombre(t.at(inicioPalabra)) ? TrasPalabra::nombre : TrasPalabra::dudoso;
    }

    QChar en(qsizetype k) const { return k < t.size() ? t.at(k) : QChar(); }

    // Length of "/*!" or "/*M!" at i, less one; 0 when there is none.
    qsizetype abreEjecutable() const
    {
        if (!l.comentarioEjecutable || t.at(i) != u'/' || en(i + 1) != u'*')
            return 0;
        if (en(i + 2) == u'!')
            return 2;
        return en(i + 2) == u'M' && en(i + 3) == u'!' ? 3 : 0;
    }

    // A comment at i: skipped (una) or why it cannot be; nullopt when there is none.
    std::optional<Veredicto> saltarComentario()
    {
        const QChar c = t.at(i);
        if (c == u'-' && en(i + 1) == u'-') {
            const QChar tras = en(i + 2);
            if (!l.guionesConBlanco || tras.isNull() || tras.unicode() <= 0x20 || tras.unicode() == 0x7f)
                return saltarLinea(i + 2);
        }
        if (c == u'#' && l.almohadilla)
            return saltarLinea(i + 1);
        if (c == u'/' && en(i + 1) == u'*' && abreEjecutable() == 0) {
            const qsizetype fin = t.indexOf(QLatin1String("*/"), i + 2);
            if (fin < 0)
                return Veredicto::sinCerrar;
            // Some servers nest comments and some end them at the first "*/".
            const qsizetype otro = t.indexOf(QLatin1String("/*"), i + 2);
            if (otro >= 0 && otro < fin)
                return Veredicto::ambigua;
            i = fin + 2;
            return Veredicto::una;
        }
        if (c == u'{' && l.llaves) {
            const qsizetype fin = t.indexOf(u'}', i + 1);
            if (fin < 0)
                return Veredicto::sinCerrar;
            i = fin + 1;
            return Veredicto::una;
        }
        return std::nullopt;
    }

    // Some servers end a line comment at a carriage return too.
    Veredicto saltarLinea(qsizetype desde)
    {
        qsizetype fin = t.indexOf(u'\n', desde);
        if (fin < 0)
            fin = t.size();
        for (qsizetype k = desde; k < fin; ++k) {
            if (t.at(k) == u'\r' && k + 1 != fin)
                return Veredicto::ambigua;
        }
        i = fin;
        return Veredicto::una;
    }

    // A quoted text or name at i: skipped (una) or why it cannot be; nullopt when there is none.
    std::optional<Veredicto> saltarCita()
    {
        const QChar c = t.at(i);
        const TrasPalabra tras = trasPalabra();
        const qsizetype trasCadenaE = std::exchange(finCadenaE, -1);

        if (l.cadenasE && (c == u'E' || c == u'e') && en(i + 1) == u'\'') {
            if (tras == TrasPalabra::dudoso)
                return Veredicto::ambigua;
            if (tras == TrasPalabra::cita)
                return cadenaE(i + 1);
        }
        if (l.comillasQ) {
            const qsizetype q = (c == u'n' || c == u'N') ? i + 1 : i;
            if ((en(q) == u'q' || en(q) == u'Q') && en(q + 1) == u'\'') {
                if (tras == TrasPalabra::dudoso)
                    return Veredicto::ambigua;
                if (tras == TrasPalabra::cita)
                    return citaQ(q + 2);
            }
        }
        if (c == u'$' && l.dolares) {
            if (const QString delimitador = delimitadorDolares(); !delimitador.isEmpty()) {
                if (tras == TrasPalabra::dudoso)
                    return Veredicto::ambigua;
                if (tras == TrasPalabra::cita) {
                    const qsizetype fin = t.indexOf(delimitador, i + delimitador.size());
                    if (fin < 0)
                        return Veredicto::sinCerrar;
                    i = fin + delimitador.size();
                    return Veredicto::una;
                }
            }
        }
        if (c == u'\'' && l.cadenasE && trasCadenaE >= 0) {
            if (const auto sigue = sigueCadenaE(trasCadenaE))
                return *sigue == Veredicto::una ? cadenaE(i) : *sigue;
        }
        if (c == u'\'')
            return cadena(i, c, l.barraEnSimples);
        if (c == u'"')
            return cadena(i, c, l.barraEnDobles);
        if (c == u'`' && l.acentoGrave)
            return cadena(i, c, false);
        if (c == u'[' && l.corchetes != Corchetes::no) {
            for (qsizetype k = i + 1; k < t.size(); ++k) {
                if (t.at(k) != u']')
                    continue;
                if (l.corchetes == Corchetes::doblados && en(k + 1) == u']') {
                    ++k;
                    continue;
                }
                i = k + 1;
                return Veredicto::una;
            }
            return Veredicto::sinCerrar;
        }
        return std::nullopt;
    }

    // An E'...' string from its quote at inicio: backslashes escape.
    Veredicto cadenaE(qsizetype inicio)
    {
        const Veredicto v = cadena(inicio, u'\'', true);
        if (v == Veredicto::una)
            finCadenaE = i;
        return v;
    }

    // PostgreSQL carries an E'...' string ending at desde on into a literal that follows it
    // after a line break, backslashes and all. una when the quote at i does so, nullopt when
    // it does not; with comments between (only blanks and comments come between), it cannot
    // be told.
    std::optional<Veredicto> sigueCadenaE(qsizetype desde) const
    {
        bool salto = false;
        for (qsizetype k = desde; k < i; ++k) {
            if (!esBlanco(t.at(k)))
                return Veredicto::ambigua;
            salto = salto || t.at(k) == u'\n';
        }
        return salto ? std::optional(Veredicto::una) : std::nullopt;
    }

    // The quote at inicio, doubled inside to stand for itself.
    Veredicto cadena(qsizetype inicio, QChar comilla, bool barra)
    {
        for (qsizetype k = inicio + 1; k < t.size(); ++k) {
            const QChar c = t.at(k);
            if (barra && c == u'\\') {
                ++k;
                continue;
            }
            if (c != comilla)
                continue;
            if (en(k + 1) == comilla) {
                ++k;
                continue;
            }
            i = k + 1;
            return Veredicto::una;
        }
        return Veredicto::sinCerrar;
    }

    // Oracle's q'X...X', the brackets closing with their pair.
    Veredicto citaQ(qsizetype desde)
    {
        const QChar abre = en(desde);
        if (abre.isNull() || esBlanco(abre))
            return Veredicto::ambigua;
        QChar cierra = abre;
        if (abre == u'[')
            cierra = u']';
        else if (abre == u'{')
            cierra = u'}';
        else if (abre == u'<')
            cierra = u'>';
        else if (abre == u'(')
            cierra = u')';
        const qsizetype fin = t.indexOf(QString(cierra) + u'\'', desde + 1);
        if (fin < 0)
            return Veredicto::sinCerrar;
        i = fin + 2;
        return Veredicto::una;
    }

    // "$$" or "$etiqueta$" at i; empty when the '$' opens none.
    QString delimitadorDolares() const
    {
        qsizetype k = i + 1;
        if (empiezaNombre(en(k))) {
            while (k < t.size() && (empiezaNombre(t.at(k)) || esCifra(t.at(k))))
                ++k;
        }
        return en(k) == u'$' ? t.mid(i, k - i + 1) : QString();
    }
};

QString mensajeDe(Veredicto veredicto)
{
    switch (veredicto) {
    case Veredicto::varias:
        return QStringLiteral("La consulta tiene más de una sentencia SQL; solo se admite una por consulta.");
    case Veredicto::sinCerrar:
        return QStringLiteral("La consulta tiene un texto entre comillas o un comentario sin cerrar.");
    case Veredicto::ambigua:
        return QStringLiteral("No se puede asegurar que la consulta sea una sola sentencia: tiene un "
                              "comentario dentro de otro o algo que no todos los servidores leen igual.");
    case Veredicto::una:
        break;
    }
    return QString();
}

} // namespace

DialectoSql dialectoDeDbms(const QString &nombreDbms)
{
    const auto tiene = [&](const char *parte) {
        return nombreDbms.contains(QLatin1String(parte), Qt::CaseInsensitive);
    };
    if (tiene("mariadb") || tiene("mysql"))
        return DialectoSql::mysql;
    if (tiene("postgres"))
        return DialectoSql::postgresql;
    if (tiene("sqlite"))
        return DialectoSql::sqlite;
    if (tiene("sql server"))
        return DialectoSql::sqlServer;
    if (tiene("oracle"))
        return DialectoSql::oracle;
    if (tiene("informix"))
        return DialectoSql::informix;
    return DialectoSql::desconocido;
}

void comprobarSentenciaUnica(const QString &texto, DialectoSql dialecto)
{
    Veredicto peor = Veredicto::una;
    for (const Lectura &lectura : lecturasDe(dialecto))
        peor = std::max(peor, Escaner(texto, lectura).leer());
    if (peor != Veredicto::una)
        throw std::runtime_error(mensajeDe(peor).toUtf8().toStdString());
}

namespace {

QStringList lecturasPermitidas(DialectoSql dialecto)
{
    switch (dialecto) {
    case DialectoSql::sqlite:
        // Its authorizer lets through only the pragmas that read.
        return {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                QStringLiteral("EXPLAIN"), QStringLiteral("PRAGMA")};
    case DialectoSql::postgresql:
        return {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                QStringLiteral("TABLE"), QStringLiteral("SHOW"), QStringLiteral("EXPLAIN")};
    case DialectoSql::mysql:
    case DialectoSql::desconocido:
        return {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                QStringLiteral("TABLE"), QStringLiteral("SHOW"), QStringLiteral("DESCRIBE"),
                QStringLiteral("DESC"), QStringLiteral("EXPLAIN")};
    case DialectoSql::sqlServer:
    case DialectoSql::oracle:
    case DialectoSql::informix:
        break;
    }
    return {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
            QStringLiteral("TABLE")};
}

[[noreturn]] void rechazarPrimeraPalabra(const QString &palabra, DialectoSql dialecto)
{
    QStringList admitidas = lecturasPermitidas(dialecto);
    const QString ultima = admitidas.takeLast();
    throw std::runtime_error(
        QStringLiteral("La consulta empieza por %1, que no es una lectura: solo se admiten consultas "
                       "que empiezan por %2 o %3; no se ha ejecutado.")
            .arg(palabra, admitidas.join(QStringLiteral(", ")), ultima)
            .toUtf8()
            .toStdString());
}

} // namespace

void comprobarSentenciaPermitida(const QString &texto, DialectoSql dialecto)
{
    const QStringList admitidas = lecturasPermitidas(dialecto);
    for (const Lectura &lectura : lecturasDe(dialecto)) {
        Escaner escaner(texto, lectura);
        const Veredicto veredicto = escaner.leer();
        if (escaner.comentarioEjecutable)
            throw std::runtime_error(
                QStringLiteral("La consulta tiene un comentario ejecutable (/*! … */ o /*M! … */), cuyo "
                               "texto el servidor ejecuta según su versión; no se ha ejecutado.")
                    .toUtf8()
                    .toStdString());
        const QString palabra = escaner.primeraPalabra();
        if (palabra.isEmpty()) {
            // Nothing to run, or a text the scan could not read to its first word.
            if (veredicto != Veredicto::una)
                throw std::runtime_error(mensajeDe(Veredicto::ambigua).toUtf8().toStdString());
            continue;
        }
        if (!admitidas.contains(palabra)) {
            // Several statements are refused in the same words on every engine.
            if (veredicto == Veredicto::varias)
                throw std::runtime_error(mensajeDe(veredicto).toUtf8().toStdString());
            rechazarPrimeraPalabra(palabra, dialecto);
        }
        // EXPLAIN ANALYZE runs the statement it explains (DESCRIBE is EXPLAIN on MySQL).
        const bool explica = palabra == QLatin1String("EXPLAIN") || palabra == QLatin1String("DESCRIBE")
                             || palabra == QLatin1String("DESC");
        if (explica
            && (escaner.palabras.contains(QLatin1String("analyze"))
                || escaner.palabras.contains(QLatin1String("analyse"))))
            rechazarPrimeraPalabra(palabra + QStringLiteral(" ANALYZE"), dialecto);
    }
}
