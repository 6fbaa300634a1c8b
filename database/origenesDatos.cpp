/*
 * Lists the data sources the driver manager knows by walking it twice, user entries first and
 * system ones second. Both walks share one list and one set of lowercased names, so the first
 * entry of a name wins.
 */
#include "origenesDatos.h"

#include "odbc/odbc.h"

#include <QSet>
#include <array>

namespace {

void anadirOrigenes(SQLHENV entorno, SQLUSMALLINT primero, QList<OrigenDatos> &lista,
                    QSet<QString> &vistos)
{
    std::array<SQLWCHAR, SQL_MAX_DSN_LENGTH + 1> nombre{};
    std::array<SQLWCHAR, 512> controlador{};
    SQLSMALLINT largoNombre = 0;
    SQLSMALLINT largoControlador = 0;
    SQLUSMALLINT direccion = primero;
    while (SQL_SUCCEEDED(SQLDataSourcesW(entorno, direccion, nombre.data(), SQLSMALLINT(nombre.size()),
                                         &largoNombre, controlador.data(),
                                         SQLSMALLINT(controlador.size()), &largoControlador))) {
        // primero only picks where the walk starts; passed again, it would return the first entry
        // forever.
        direccion = SQL_FETCH_NEXT;
        const QString n = QString::fromUtf16(reinterpret_cast<const char16_t *>(nombre.data()),
                                             qMin<int>(largoNombre, int(nombre.size()) - 1));
        if (n.isEmpty() || vistos.contains(n.toLower()))
            continue;
        vistos.insert(n.toLower());
        // The reported length is the full one even when the text was cut: a 600-unit description
        // in the 512-unit buffer is read as 511.
        lista.append({n, QString::fromUtf16(reinterpret_cast<const char16_t *>(controlador.data()),
                                            qMin<int>(largoControlador, int(controlador.size()) - 1))});
    }
}

} // namespace

QList<OrigenDatos> listarOrigenesDatos()
{
    QList<OrigenDatos> lista;
    try {
        const auto entorno = EntornoOdbc::compartido();
        QSet<QString> vistos;
        anadirOrigenes(entorno->handle(), SQL_FETCH_FIRST_USER, lista, vistos);
        anadirOrigenes(entorno->handle(), SQL_FETCH_FIRST_SYSTEM, lista, vistos);
    } catch (const ErrorOdbc &) {
        // No list to offer: the name is typed as before.
    }
    return lista;
}
