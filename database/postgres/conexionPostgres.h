#pragma once

#include "guardaPostgres.h"
#include "motor.h"
#include "tiposPostgres.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CursorPostgres;

// A value whose text only the server can give.
struct ValorServidor {
    Oid tipo;
    const char *datos;
    int longitud;
    bool sinZona; // a timestamptz to show in the session's time zone, without offset
};

// The PostgreSQL engine's connection. Only one statement at a time can send rows over a
// connection: when a cursor needs it while another one's rows are still coming, the
// other is suspended (its statement cancelled) and runs again when it is next read. What
// only the server can give while rows are coming (texts of unusual types, large objects of
// the "lo" type) comes through a second connection, opened when first needed.
//
// One thread; the cursors must go before their connection.
class ConexionPostgres final : public ConexionMotor {
public:
    ConexionPostgres(ParametrosPg parametros, QString contrasena);
    ~ConexionPostgres() override;

    std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) override;
    void renovarLectura() override;
    void terminarLectura() noexcept override;
    void cancelar() noexcept override;
    QString avisoSoloLectura() const override;

    // The session, for cursor alone (nullptr: for the connection itself): whichever other
    // cursor is sending rows over it is suspended first.
    SesionPostgres &sesionSuspendiendoOtro(CursorPostgres *cursor);
    // cursor sends no rows any more.
    void soltar(CursorPostgres *cursor) noexcept;

    // The kinds and forms of the columns a statement's description names, the catalogue
    // asked for types not built in. Uses the session: for a cursor only, between
    // describing its statement and running it.
    std::vector<TipoColumnaPg> tiposDe(const PGresult *descripcion);
    // The server's texts of valores.
    std::vector<QString> textosDelServidor(const std::vector<ValorServidor> &valores);
    qint64 leerObjetoGrande(Oid objeto, const SumideroBytes &sumidero);
    // The session's time zone, when this program can apply it itself.
    const QTimeZone *zonaHoraria();

private:
    ParametrosPg parametros;
    QString contrasena;
    std::unique_ptr<SesionPostgres> principal;
    std::unique_ptr<SesionPostgres> auxiliar;
    CursorPostgres *emisor = nullptr;
    std::map<Oid, TipoColumnaPg> tiposConocidos;
    QByteArray nombreZona;
    bool zonaLeida = false;
    std::optional<QTimeZone> zona;

    static constexpr Oid tipoRegistro = 2249; // record, from ROW(…)

    SesionPostgres &sesionAuxiliar();
    QString textoDeRegistroAnonimo(const ValorServidor &valor);
    void declaradosEnTablas(const PGresult *descripcion, std::vector<Oid> &tipos);
    void buscarEnCatalogo(const std::vector<Oid> &pendientes);
};
