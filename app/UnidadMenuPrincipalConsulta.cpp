// Reactions of the connection and the query.
#include "UnidadMenuPrincipal.h"

#include "RejillaConsulta.h"
#include "CajaConsulta.h"

#include <QLineEdit>
#include <QTableView>

void TformMenuPrincipal::enlazarRejilla()
{
    enlazarRejillaConsulta(
        tabla, DBNavigator1, tcConsulta,
        [this](const std::function<void()> &reaccion) { ejecutarReaccion(reaccion); },
        [this](const QString &mensaje) { mostrarError(mensaje); });
}

void TformMenuPrincipal::bEjecutarSQLClick()
{
    conectarBaseDatos();
    tcConsulta.cerrar();
    // Through the window's wait (esperaConsulta), which Escape or a close cancels.
    tcConsulta.abrir(bd, txtSQL->texto());
    ajustarColumnasRejilla(tabla);
    tabla->viewport()->repaint();
}

void TformMenuPrincipal::bProbarConexionClick()
{
    conectarBaseDatos();
    dialogos().mensaje(TipoMensaje::Information, QStringLiteral("Conexión realizada correctamente."));
    bd.cerrar();
}

void TformMenuPrincipal::conectarBaseDatos()
{
    // The query would close with the connection anyway; the grid empties here.
    tcConsulta.cerrar();
    const ParametrosConexion parametros{txtUsuario->text(), txtContrasena->text(), txtODBC->text(),
                                        txtBD->text(), txtBlobSize->text()};
    // The connection asks only when a login is due; the window just answers with its dialog.
    bd.conectar(parametros, [this](const QString &nombreBd, const QString &usuarioInicial)
                                -> std::optional<DatosLogin> {
        const auto respuesta = dialogos().login(nombreBd, usuarioInicial);
        if (!respuesta)
            return std::nullopt;
        return DatosLogin{respuesta->first, respuesta->second};
    });
}
