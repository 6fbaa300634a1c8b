#pragma once

#include "configuracionOdbc.h"
#include "motor.h"
#include "odbc.h"

#include <QString>
#include <map>
#include <memory>

// The ODBC engine, for every driver that has no engine of its own.

// What a driver allows while a row is read.
struct CapacidadesOdbc {
    bool cualquierOrden = true;    // SQLGetData in any column order (SQL_GD_ANY_ORDER)
    bool variasSentencias = true;  // more than one active statement per connection
};

// A server that has an engine of its own.
enum class ServidorConMotor { ninguno, postgresql, sqlite, mariadb };

// Connects (a connection string where the values can travel safely in one, SQLConnect
// otherwise) and sets up the read-only guard. The password never shows in an error text.
// With conMotor, a server that has an engine of its own (by the DBMS name the driver
// reports: PostgreSQL, SQLite 3, MariaDB or MySQL) is not read through ODBC: the connection
// is closed, the server named there and nullptr returned. Without it (tests and benchmarks that compare
// the engines), any server is read through ODBC.
std::unique_ptr<ConexionMotor> abrirMotorOdbc(const QString &dsn, const QString &usuario,
                                              const QString &contrasena, ClaseControlador clase,
                                              ServidorConMotor *conMotor = nullptr);

class LectorFilas;

// A cursor over one statement. Where the driver reads columns only in increasing order but
// allows several statements, each large-object column gets a statement of its own, so
// reading a document never loses the row's other columns.
class CursorOdbc final : public CursorMotor {
public:
    // Executes at once; throws "Error creating cursor handle" when no result set comes back.
    // Kinds come from previas when given (the statement as described before it ran), else
    // from the executed statement.
    CursorOdbc(ConexionOdbc &conexion, const QString &sentencia, CapacidadesOdbc capacidades,
               const std::vector<DescripcionColumna> &previas = {});
    ~CursorOdbc() override;

    const std::vector<ColumnaResultado> &columnas() const override { return columnas_; }
    std::optional<FilaLeida> leerFila(qint64 fila) override;
    std::optional<QString> leerTexto(qint64 fila, int columna) override;
    LecturaBinaria leerBinario(qint64 fila, int columna, const SumideroBytes &sumidero) override;
    qint64 posicion() const override;
    void reejecutar() override;
    void cerrarCursor() override;
    std::optional<qint64> total() const override;

private:
    ConexionOdbc &conexion;
    QString sentencia;
    CapacidadesOdbc capacidades;
    std::unique_ptr<LectorFilas> principal;
    std::map<int, std::unique_ptr<LectorFilas>> lectoresLob;
    std::vector<ColumnaResultado> columnas_;
    std::vector<bool> lobs;

    LectorFilas &lectorPara(int columna);
};
