/*
 * Scans a statement once, from left to right, for the first parameter marker its dialect
 * recognises, and words the error that refuses one. At each position the scanner tries to jump
 * over a comment, then over a quoted stretch, and only then looks for a marker; failing all three
 * it moves on one character. These steps share one position, so a jump that succeeds has already
 * moved it and the loop starts again from there.
 */
#include "marcadores.h"

#include <stdexcept>

namespace {

bool esLetra(QChar c)
{
    // Every code unit from 0x80 up counts as a letter, so accented letters, and both halves of a
    // surrogate pair, continue a name.
    return c.unicode() >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool esCifra(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool esDeNombre(QChar c)
{
    return esLetra(c) || esCifra(c) || c == u'$';
}

class Lector {
public:
    Lector(const QString &texto, DialectoSql dialecto) : t(texto), d(dialecto) {}

    std::optional<QString> primero()
    {
        while (i < t.size()) {
            if (saltarComentario() || saltarCita())
                continue;
            if (auto marcador = marcadorEn())
                return marcador;
            ++i;
        }
        return std::nullopt;
    }

private:
    // Held by reference: the text must outlive the scanner, as it does in primerMarcador().
    const QString &t;
    DialectoSql d;
    qsizetype i = 0;

    // Outside the text this gives a null character, which equals none of those compared here, so
    // looking ahead or behind needs no bounds check.
    QChar en(qsizetype k) const { return k >= 0 && k < t.size() ? t.at(k) : QChar(); }

    bool saltarComentario()
    {
        const QChar c = t.at(i);
        const bool almohadilla = d == DialectoSql::mysql && c == u'#';
        if (almohadilla || (c == u'-' && en(i + 1) == u'-')) {
            const qsizetype fin = t.indexOf(u'\n', i);
            // Without a newline the comment runs to the end of the text.
            i = fin < 0 ? t.size() : fin + 1;
            return true;
        }
        if (c != u'/' || en(i + 1) != u'*')
            return false;
        // PostgreSQL nests comments; the others end them at the first "*/".
        int nivel = 0;
        while (i < t.size()) {
            if (t.at(i) == u'/' && en(i + 1) == u'*') {
                ++nivel;
                i += 2;
            } else if (t.at(i) == u'*' && en(i + 1) == u'/') {
                i += 2;
                if (--nivel == 0 || d != DialectoSql::postgresql)
                    return true;
            } else {
                ++i;
            }
        }
        return true;
    }

    // Up to the closing quote; a doubled quote stays inside.
    void hasta(QChar cierre, bool barras)
    {
        ++i;
        while (i < t.size()) {
            const QChar c = t.at(i);
            if (barras && c == u'\\') {
                // The escaped character is skipped unseen, so \' does not close the string. After
                // a final backslash i may pass the end by one, which the "<" of the loops allows.
                i += 2;
                continue;
            }
            ++i;
            if (c == cierre) {
                if (en(i) != cierre)
                    return;
                ++i;
            }
        }
    }

    // "$etiqueta$" at i: its length, 0 when there is none.
    qsizetype etiquetaDolar() const
    {
        if (t.at(i) != u'$' || esDeNombre(en(i - 1)))
            return 0;
        qsizetype k = i + 1;
        if (esLetra(en(k))) {
            while (esLetra(en(k)) || esCifra(en(k)))
                ++k;
        }
        // "$$" gives 2 and "$fn$" gives 4. "$1" gives 0, because a tag cannot begin with a digit,
        // and so is left for marcadorEn().
        return en(k) == u'$' ? k - i + 1 : 0;
    }

    bool saltarCita()
    {
        const QChar c = t.at(i);
        const bool mysql = d == DialectoSql::mysql;
        if (c == u'\'') {
            // The E must stand alone to turn on backslash escapes: if a name character precedes
            // it, it is only the end of a longer word.
            const bool cadenaE = d == DialectoSql::postgresql && (en(i - 1) == u'E' || en(i - 1) == u'e')
                                 && !esDeNombre(en(i - 2));
            hasta(c, mysql || cadenaE);
            return true;
        }
        if (c == u'"') {
            hasta(c, mysql);
            return true;
        }
        if (c == u'`' && (mysql || d == DialectoSql::sqlite)) {
            hasta(c, false);
            return true;
        }
        if (c == u'[' && (d == DialectoSql::sqlite || d == DialectoSql::sqlServer)) {
            hasta(u']', false);
            return true;
        }
        if (d == DialectoSql::postgresql) {
            if (const qsizetype largo = etiquetaDolar()) {
                const QString etiqueta = t.mid(i, largo);
                // Only the same tag closes the body, so in "$a$ $$ ? $a$" the inner "$$" and the
                // "?" are both skipped.
                const qsizetype fin = t.indexOf(etiqueta, i + largo);
                i = fin < 0 ? t.size() : fin + largo;
                return true;
            }
        }
        return false;
    }

    // The marker that starts at i, as written.
    std::optional<QString> marcadorEn()
    {
        const QChar c = t.at(i);
        // Inside a name these signs are ordinary characters: "a$1" holds no marker.
        if (esDeNombre(en(i - 1)))
            return std::nullopt;
        qsizetype k = i + 1;
        if (c == u'?') {
            while (esCifra(en(k)))
                ++k;
            return t.mid(i, k - i);
        }
        const bool sqlite = d == DialectoSql::sqlite;
        if (c == u'$' && d == DialectoSql::postgresql && esCifra(en(k))) {
            while (esCifra(en(k)))
                ++k;
            return t.mid(i, k - i);
        }
        if (sqlite && (c == u':' || c == u'@' || c == u'$') && (esLetra(en(k)) || esCifra(en(k)))) {
            while (esDeNombre(en(k)))
                ++k;
            return t.mid(i, k - i);
        }
        return std::nullopt;
    }
};

} // namespace

QString mensajeSinValor(const QString &nombre)
{
    return QStringLiteral("tcConsulta: No value for parameter '%1'").arg(nombre);
}

void rechazarMarcador(const QString &nombre)
{
    throw std::runtime_error(mensajeSinValor(nombre).toUtf8().toStdString());
}

std::optional<QString> primerMarcador(const QString &texto, DialectoSql dialecto)
{
    return Lector(texto, dialecto).primero();
}
