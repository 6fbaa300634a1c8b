/*
 * Turns the binary values that PostgreSQL sends into the text the server would print, or close to
 * it, without asking the server. textoBinario() picks a decoder by form, after checking the length
 * where the form has a fixed one. Dates and timestamps share one path: a count from 2000 is split
 * into days and time of day, and the days become a calendar date. Records are handled in two
 * steps, camposDeRegistro() to cut them into fields and textoDeRegistro() to join the printed
 * fields. Malformed input throws instead of being read past its end.
 */
#include "valoresPostgres.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

[[noreturn]] void valorInesperado()
{
    throw std::runtime_error("Unexpected binary value from the server");
}

// leer() has no bounds check of its own, so this must come before it.
void exigirLongitud(int longitud, int esperada)
{
    if (longitud != esperada)
        valorInesperado();
}

// Network byte order.
template <typename T> T leer(const char *datos)
{
    using SinSigno = std::make_unsigned_t<T>;
    // Gathered unsigned, since shifting negative values is a trap, and converted at the end: the
    // bytes FF FE read as qint16 give 0xFFFE, which is -2.
    SinSigno valor = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        valor = SinSigno((valor << 8) | static_cast<unsigned char>(datos[i]));
    return static_cast<T>(valor);
}

double realDe(const char *datos)
{
    const quint64 bits = leer<quint64>(datos);
    double valor;
    // Copies the bit pattern; reading it through a cast pointer would break the aliasing rules.
    std::memcpy(&valor, &bits, sizeof valor);
    return valor;
}

float real4De(const char *datos)
{
    const quint32 bits = leer<quint32>(datos);
    float valor;
    std::memcpy(&valor, &bits, sizeof valor);
    return valor;
}

// The shortest text that reads back as the same value, in fixed notation while the decimal
// exponent lies in [-4, digitosFijos), in scientific notation otherwise (the server's rule
// since PostgreSQL 12).
template <typename Real> QString textoReal(Real valor, int digitosFijos)
{
    if (std::isnan(valor))
        return QStringLiteral("NaN");
    if (std::isinf(valor))
        return valor > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char texto[64];
    // The scientific form comes first because its exponent decides the notation. As float8, 1e15
    // has exponent 15, not below 15, and stays "1e+15"; as float4, 123456 has exponent 5, below 6,
    // and becomes "123456".
    char *fin = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::scientific).ptr;
    // to_chars does not end the text with a NUL: the exponent is read within its bounds.
    const char *inicioExponente = std::find(texto, fin, 'e') + 1;
    // from_chars accepts a minus sign but not a plus.
    if (*inicioExponente == '+')
        ++inicioExponente;
    int exponente = 0;
    std::from_chars(inicioExponente, fin, exponente);
    if (exponente >= -4 && exponente < digitosFijos)
        fin = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::fixed).ptr;
    return QString::fromLatin1(texto, fin - texto);
}

QString cuatroCifras(int valor)
{
    return QStringLiteral("%1").arg(valor, 4, 10, QLatin1Char('0'));
}

// The header holds four 16-bit fields, then come the digits. For -12345.678 the digits are 1, 2345
// and 6780, with peso 1 and escala 3: the integer part gives "1" and "2345", and the decimals
// "6780" are cut to "678".
QString textoNumerico(const char *datos, int longitud)
{
    if (longitud < 8)
        valorInesperado();
    const int cifras = leer<qint16>(datos);
    const int peso = leer<qint16>(datos + 2);
    const quint16 signo = leer<quint16>(datos + 4);
    const int escala = leer<qint16>(datos + 6);
    // NaN and the infinities return before the length check, as their digits mean nothing.
    switch (signo) {
    case 0xC000:
        return QStringLiteral("NaN");
    case 0xD000:
        return QStringLiteral("Infinity");
    case 0xF000:
        return QStringLiteral("-Infinity");
    case 0x0000:
    case 0x4000:
        break;
    default:
        valorInesperado();
    }
    if (cifras < 0 || escala < 0 || longitud != 8 + 2 * cifras)
        valorInesperado();
    // Base 10000: each "digit" holds four decimal digits; peso is the index of the
    // one before the decimal point.
    std::vector<int> digitos(static_cast<size_t>(cifras));
    for (int i = 0; i < cifras; ++i)
        digitos[size_t(i)] = leer<qint16>(datos + 8 + 2 * i);
    // Zero groups at either end are not sent, so an index outside the array counts as 0. The
    // number 10000 arrives as the single digit 1 with peso 1 and prints "1" and then "0000".
    auto digito = [&](int i) { return i >= 0 && i < cifras ? digitos[size_t(i)] : 0; };

    QString texto;
    if (signo == 0x4000)
        texto += QLatin1Char('-');
    // With no group before the point the loop below adds nothing, so the zero is written here.
    if (peso < 0)
        texto += QLatin1Char('0');
    for (int i = 0; i <= peso; ++i)
        texto += i == 0 ? QString::number(digito(i)) : cuatroCifras(digito(i));
    if (escala > 0) {
        QString decimales;
        // Starts at a negative index when peso is below -1, which supplies the zeros after the
        // point: 0.00001234 has peso -2, so index -1 gives "0000" and index 0 gives "1234".
        // Trailing zeros are kept up to escala, so 1.50 stays "1.50".
        for (int i = peso + 1; decimales.size() < escala; ++i)
            decimales += cuatroCifras(digito(i));
        texto += QLatin1Char('.') + decimales.left(escala);
    }
    return texto;
}

QString textoUuid(const char *datos)
{
    const QByteArray hex = QByteArray(datos, 16).toHex();
    return QString::fromLatin1(hex.mid(0, 8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
                               + hex.mid(16, 4) + '-' + hex.mid(20));
}

QString textoCaracter(const char *datos)
{
    const auto c = static_cast<unsigned char>(datos[0]);
    if (c == 0)
        return {};
    if (c < 0x80)
        return QString(QLatin1Char(char(c)));
    // A byte above ASCII is no valid UTF-8 by itself, so it is shown in octal: 0xE9 gives \351.
    return QStringLiteral("\\%1").arg(c, 3, 8, QLatin1Char('0'));
}

// Dates count days, times microseconds, from 2000-01-01 00:00.
constexpr qint64 microsPorDia = 86400LL * 1000000;
constexpr qint64 diasDe1970A2000 = 10957;

qint64 dividirHaciaAbajo(qint64 a, qint64 b)
{
    // C++ division rounds towards zero, so one is taken off when the signs differ and there is a
    // remainder. One microsecond before 2000 thus falls on day -1, at 23:59:59.999999, and not on
    // day 0 with a negative time.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

struct FechaCivil {
    qint64 anio; // 0 is 1 BC
    int mes;
    int dia;
};

// Proleptic Gregorian calendar, from days since 1970-01-01.
FechaCivil fechaDeDias(qint64 dias)
{
    // Counts from 1 March of year 0, so that the leap day ends its year. The calendar repeats
    // every 400 years, or 146097 days. For 2000-01-01, 10957 becomes 730425: era 4, day 146037 of
    // the era, year 399 and day 306 of that year, which is month 10 from March, January.
    dias += 719468;
    const qint64 era = dividirHaciaAbajo(dias, 146097);
    const qint64 diaEra = dias - era * 146097;
    // Takes out the leap days before dividing by 365; the result lies between 0 and 399.
    const qint64 anioEra = (diaEra - diaEra / 1460 + diaEra / 36524 - diaEra / 146096) / 365;
    const qint64 diaAnio = diaEra - (365 * anioEra + anioEra / 4 - anioEra / 100);
    // Five months from March on hold 153 days, which gives the month without a table; 0 is March
    // and 11 is February.
    const qint64 mesDesdeMarzo = (5 * diaAnio + 2) / 153;
    const int dia = int(diaAnio - (153 * mesDesdeMarzo + 2) / 5 + 1);
    const int mes = int(mesDesdeMarzo < 10 ? mesDesdeMarzo + 3 : mesDesdeMarzo - 9);
    // January and February close a year that began in March, so they belong to the next calendar
    // year: 4 * 400 + 399 + 1 is 2000.
    return {anioEra + era * 400 + (mes <= 2 ? 1 : 0), mes, dia};
}

QString dosCifras(qint64 valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

// "YYYY-MM-DD"; a year before 1 AD as its BC number (the caller adds " BC").
QString textoFechaCivil(const FechaCivil &fecha)
{
    // Year 0 gives 1 and year -43 gives 44.
    const qint64 anio = fecha.anio > 0 ? fecha.anio : 1 - fecha.anio;
    return QStringLiteral("%1-%2-%3")
        .arg(anio, 4, 10, QLatin1Char('0'))
        .arg(dosCifras(fecha.mes), dosCifras(fecha.dia));
}

QString sufijoEra(const FechaCivil &fecha)
{
    return fecha.anio > 0 ? QString() : QStringLiteral(" BC");
}

// "HH:MM:SS" and the fraction without its trailing zeros.
QString textoHora(qint64 micros)
{
    // Expects a count that is not negative. Hours are not wrapped, so the time 24:00:00, which the
    // server allows, prints as such.
    const qint64 segundos = micros / 1000000;
    QString texto = dosCifras(segundos / 3600) + QLatin1Char(':') + dosCifras(segundos / 60 % 60)
                    + QLatin1Char(':') + dosCifras(segundos % 60);
    if (const qint64 fraccion = micros % 1000000) {
        // Padded to six digits before trimming, so 1234 microseconds give "001234" and 500000 give
        // "5". The loop ends because the fraction is not zero.
        QString cifras = QStringLiteral("%1").arg(fraccion, 6, 10, QLatin1Char('0'));
        while (cifras.endsWith(QLatin1Char('0')))
            cifras.chop(1);
        texto += QLatin1Char('.') + cifras;
    }
    return texto;
}

QString textoFecha(const char *datos)
{
    const qint32 dias = leer<qint32>(datos);
    // The two extreme values stand for the infinities and must be caught before they are taken as
    // day counts.
    if (dias == std::numeric_limits<qint32>::max())
        return QStringLiteral("infinity");
    if (dias == std::numeric_limits<qint32>::min())
        return QStringLiteral("-infinity");
    const FechaCivil fecha = fechaDeDias(dias + diasDe1970A2000);
    return textoFechaCivil(fecha) + sufijoEra(fecha);
}

QString textoMarcaLocal(qint64 micros)
{
    const qint64 dias = dividirHaciaAbajo(micros, microsPorDia);
    const FechaCivil fecha = fechaDeDias(dias + diasDe1970A2000);
    return textoFechaCivil(fecha) + QLatin1Char(' ') + textoHora(micros - dias * microsPorDia)
           + sufijoEra(fecha);
}

QString textoMarcaTiempo(const char *datos, const QTimeZone *zona)
{
    qint64 micros = leer<qint64>(datos);
    // Tested before any arithmetic, since adding a zone's offset to an extreme value could
    // overflow.
    if (micros == std::numeric_limits<qint64>::max())
        return QStringLiteral("infinity");
    if (micros == std::numeric_limits<qint64>::min())
        return QStringLiteral("-infinity");
    if (zona) {
        // QDateTime counts milliseconds from 1970. They serve only to find the offset in force at
        // that instant, summer time included; the shift is applied to micros, so no microsecond is
        // lost. Noon UTC in a zone two hours ahead prints 14:00, with no offset in the text.
        const qint64 milisegundosUnix = dividirHaciaAbajo(micros, 1000) + diasDe1970A2000 * 86400000;
        const QDateTime instante = QDateTime::fromMSecsSinceEpoch(milisegundosUnix, QTimeZone::utc());
        micros += qint64(zona->offsetFromUtc(instante)) * 1000000;
    }
    return textoMarcaLocal(micros);
}

} // namespace

QString textoBinario(FormaBinaria forma, const char *datos, int longitud, const QTimeZone *zona)
{
    switch (forma) {
    case FormaBinaria::texto:
    case FormaBinaria::jsonb: {
        const auto [texto, bytes] = bytesDeTexto(forma, datos, longitud);
        return QString::fromUtf8(texto, bytes);
    }
    case FormaBinaria::booleano:
        exigirLongitud(longitud, 1);
        return datos[0] ? QStringLiteral("1") : QStringLiteral("0");
    case FormaBinaria::entero2:
        exigirLongitud(longitud, 2);
        return QString::number(leer<qint16>(datos));
    case FormaBinaria::entero4:
        exigirLongitud(longitud, 4);
        return QString::number(leer<qint32>(datos));
    case FormaBinaria::entero8:
        exigirLongitud(longitud, 8);
        return QString::number(leer<qint64>(datos));
    case FormaBinaria::sinSigno4:
        exigirLongitud(longitud, 4);
        return QString::number(leer<quint32>(datos));
    case FormaBinaria::real4:
        exigirLongitud(longitud, 4);
        return textoReal(real4De(datos), 6);
    case FormaBinaria::real8:
        exigirLongitud(longitud, 8);
        return textoReal(realDe(datos), 15);
    case FormaBinaria::numerico:
        return textoNumerico(datos, longitud);
    case FormaBinaria::uuid:
        exigirLongitud(longitud, 16);
        return textoUuid(datos);
    case FormaBinaria::caracter:
        exigirLongitud(longitud, 1);
        return textoCaracter(datos);
    case FormaBinaria::fecha:
        exigirLongitud(longitud, 4);
        return textoFecha(datos);
    case FormaBinaria::hora:
        exigirLongitud(longitud, 8);
        return textoHora(leer<qint64>(datos));
    case FormaBinaria::marcaTiempo:
        exigirLongitud(longitud, 8);
        return textoMarcaTiempo(datos, nullptr);
    case FormaBinaria::marcaTiempoZona:
        exigirLongitud(longitud, 8);
        // Without a zone the local time cannot be worked out, so this ends in the exception below.
        if (!zona)
            break;
        return textoMarcaTiempo(datos, zona);
    case FormaBinaria::bytea:
    case FormaBinaria::servidor:
        break;
    }
    // A logic_error, unlike the runtime_error for bad bytes: the caller should not have brought
    // this form here.
    throw std::logic_error("textoBinario: a value the server must print");
}

std::pair<const char *, qint64> bytesDeTexto(FormaBinaria forma, const char *datos, int longitud)
{
    if (forma != FormaBinaria::jsonb)
        return {datos, longitud};
    // A jsonb value starts with a version byte, which must be 1; the JSON text follows. The
    // returned pointer leads into datos and is good only as long as that buffer is.
    if (longitud < 1 || datos[0] != 1)
        valorInesperado();
    return {datos + 1, longitud - 1};
}

// Reads a count, then for each field its type, its length and its bytes. A record of one int4 and
// one null takes 4 + 12 + 8 = 24 bytes. The fields point into datos and copy nothing, so the
// buffer must outlive them.
std::vector<CampoRegistro> camposDeRegistro(const char *datos, int longitud)
{
    if (longitud < 4)
        valorInesperado();
    const qint32 numero = leer<qint32>(datos);
    std::vector<CampoRegistro> campos;
    qint64 posicion = 4;
    for (qint32 i = 0; i < numero; ++i) {
        if (posicion + 8 > longitud)
            valorInesperado();
        const Oid tipo = leer<quint32>(datos + posicion);
        const qint32 bytes = leer<qint32>(datos + posicion + 4);
        posicion += 8;
        // A negative length marks a null, which has no bytes to skip.
        if (bytes < 0) {
            campos.push_back({tipo, std::nullopt});
            continue;
        }
        // posicion is 64 bits wide, so a huge length cannot wrap the sum and slip past the check.
        if (posicion + bytes > longitud)
            valorInesperado();
        campos.push_back({tipo, std::pair<const char *, int>(datos + posicion, bytes)});
        posicion += bytes;
    }
    return campos;
}

// Follows the server's row syntax: the fields 1, null, "a b" and an empty text give (1,,"a b","").
// Nothing between the commas means null, which is why an empty text needs its quotes.
QString textoDeRegistro(const std::vector<std::optional<QString>> &campos)
{
    QString texto = QStringLiteral("(");
    for (size_t i = 0; i < campos.size(); ++i) {
        if (i > 0)
            texto += QLatin1Char(',');
        if (!campos[i])
            continue;
        const QString &valor = *campos[i];
        const bool comillas = valor.isEmpty() || std::any_of(valor.begin(), valor.end(), [](QChar c) {
                                  return c == u'"' || c == u'\\' || c == u'(' || c == u')' || c == u','
                                         || c == u' ' || (c >= u'\t' && c <= u'\r');
                              });
        if (comillas)
            texto += QLatin1Char('"');
        for (QChar c : valor) {
            // Inside the quotes these two characters are written twice; both also force the quotes
            // above.
            if (c == u'"' || c == u'\\')
                texto += c;
            texto += c;
        }
        if (comillas)
            texto += QLatin1Char('"');
    }
    return texto + QLatin1Char(')');
}
