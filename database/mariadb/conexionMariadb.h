#pragma once

#include "guardaMariadb.h"
#include "motor.h"

#include <QString>
#include <memory>
#include <vector>

class CursorMariadb;

// The MariaDB/MySQL engine's connection. Only one statement at a time can send rows over a
// connection: when a cursor needs it while another one's rows are still coming, the other
// is suspended and runs again when it is next read.
//
// One thread (cancelar() aside); the cursors must go before their connection.
class ConexionMariadb final : public ConexionMotor {
public:
    ConexionMariadb(ParametrosMariadb parametros, QString contrasena);
    ~ConexionMariadb() override;

    std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) override;
    void renovarLectura() override;
    void terminarLectura() noexcept override;
    void cancelar() noexcept override;

    // The session, for cursor alone (nullptr: for the connection itself): whichever other
    // cursor is sending rows over it is suspended first.
    SesionMariadb &sesionSuspendiendoOtro(CursorMariadb *cursor);
    // The session as it is, for the cursor that sends rows over it (or none).
    SesionMariadb &sesionActual() { return sesion; }
    // cursor sends no rows any more.
    void soltar(CursorMariadb *cursor) noexcept;
    // Closes a statement of a cursor that goes away; while another one's rows are coming, the
    // client library cannot, so it waits until they end.
    void cerrarSentencia(SentenciaMariadb sentencia) noexcept;

private:
    SesionMariadb sesion;
    CursorMariadb *emisor = nullptr;
    std::vector<SentenciaMariadb> porCerrar;

    void cerrarPendientes() noexcept;
};
