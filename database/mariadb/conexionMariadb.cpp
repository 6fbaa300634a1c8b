/*
 * Lends the single session to one cursor at a time and remembers which one is receiving rows.
 * Taking the session suspends any other receiver and closes the statements left waiting.
 */
#include "conexionMariadb.h"

#include "cursorMariadb.h"

ConexionMariadb::ConexionMariadb(ParametrosMariadb parametros, QString contrasena)
    : sesion(std::move(parametros), std::move(contrasena))
{
}

ConexionMariadb::~ConexionMariadb()
{
    cerrarPendientes();
}

std::unique_ptr<CursorMotor> ConexionMariadb::abrirCursor(const QString &sentencia)
{
    return std::make_unique<CursorMariadb>(*this, sentencia);
}

void ConexionMariadb::renovarLectura()
{
    sesionSuspendiendoOtro(nullptr).renovar();
}

void ConexionMariadb::terminarLectura() noexcept
{
    sesionSuspendiendoOtro(nullptr).terminar();
}

void ConexionMariadb::cancelar() noexcept
{
    sesion.cancelar();
}

SesionMariadb &ConexionMariadb::sesionSuspendiendoOtro(CursorMariadb *cursor)
{
    if (emisor && emisor != cursor) {
        CursorMariadb *otro = emisor;
        // Cleared before the call, so that a soltar() from the suspended cursor would find nothing
        // to release.
        emisor = nullptr;
        otro->suspender();
    }
    cerrarPendientes();
    emisor = cursor;
    return sesion;
}

void ConexionMariadb::soltar(CursorMariadb *cursor) noexcept
{
    if (emisor == cursor) {
        emisor = nullptr;
        cerrarPendientes();
    }
}

void ConexionMariadb::cerrarSentencia(SentenciaMariadb sentencia) noexcept
{
    // With no rows coming, the statement is closed on return, when the parameter is destroyed.
    if (emisor)
        porCerrar.push_back(std::move(sentencia));
}

void ConexionMariadb::cerrarPendientes() noexcept
{
    porCerrar.clear();
}
