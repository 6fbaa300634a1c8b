#pragma once

// Values that PostgreSQL sends in binary form, turned into the text the server itself
// prints for them (with DateStyle ISO, as psqlODBC sets it).

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <optional>
#include <postgres_ext.h>
#include <utility>
#include <vector>

enum class FormaBinaria {
    texto,    // text, varchar, bpchar, name, json, xml, enum labels…: UTF-8 as is
    jsonb,    // a version byte, then the text
    bytea,    // the bytes themselves
    booleano, // "1" / "0", as through ODBC
    entero2,
    entero4,
    entero8,
    sinSigno4, // oid, xid, cid
    real4,
    real8,
    numerico,
    uuid,
    caracter, // "char"
    fecha,
    hora,
    marcaTiempo,
    marcaTiempoZona, // shown in the session's time zone, without the offset, as through ODBC
    servidor,        // only the server knows how to print it
};

// The value's text, for every form but bytea and servidor. zona is the session's time zone,
// needed for marcaTiempoZona only. Throws on a value whose length does not fit its type.
QString textoBinario(FormaBinaria forma, const char *datos, int longitud, const QTimeZone *zona = nullptr);

// The UTF-8 text of a value of the forms texto and jsonb.
std::pair<const char *, qint64> bytesDeTexto(FormaBinaria forma, const char *datos, int longitud);

// A field of a value of an anonymous record type ("record", from ROW(…)): its type and
// its bytes in binary form, nullopt for NULL. The server cannot read such a value back.
struct CampoRegistro {
    Oid tipo;
    std::optional<std::pair<const char *, int>> valor;
};
std::vector<CampoRegistro> camposDeRegistro(const char *datos, int longitud);

// "(a,b)", each field's text quoted as the server quotes it; nullopt for NULL.
QString textoDeRegistro(const std::vector<std::optional<QString>> &campos);
