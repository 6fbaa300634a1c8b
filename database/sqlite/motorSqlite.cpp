#include "motorSqlite.h"

#include "columnasSqlite.h"
#include "guardaSqlite.h"
#include "marcadores.h"
#include "posicionFilas.h"

#include <QStringDecoder>
#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace {

[[noreturn]] void fallar(const QString &mensaje)
{
    throw std::runtime_error(mensaje.toUtf8().toStdString());
}

// SQLite keeps a text as the bytes it was given. Bytes that are not UTF-8 are kept apart, each
// as the lone surrogate U+DC80 + byte: two different texts never read as one, and no file
// name can be made of them.
QString textoDeBytes(const char *datos, int longitud)
{
    QStringDecoder todo(QStringDecoder::Utf8);
    QString texto = todo.decode(QByteArrayView(datos, longitud));
    if (!todo.hasError())
        return texto;
    texto.clear();
    for (int i = 0; i < longitud;) {
        const auto c = static_cast<unsigned char>(datos[i]);
        const int n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                 : c >= 0xF0 && c <= 0xF4   ? 4
                                                            : 0;
        if (n > 0 && i + n <= longitud) {
            QStringDecoder uno(QStringDecoder::Utf8);
            const QString caracter = uno.decode(QByteArrayView(datos + i, n));
            if (!uno.hasError()) {
                texto += caracter;
                i += n;
                continue;
            }
        }
        texto += QChar(0xDC00 + c);
        ++i;
    }
    return texto;
}

// A value as the ODBC driver gives it as text: a number as SQLite writes it, a binary
// value as X'0A1B…'.
std::optional<QString> textoDeValor(sqlite3_stmt *sentencia, int columna)
{
    switch (sqlite3_column_type(sentencia, columna)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_BLOB: {
        const auto *datos = static_cast<const char *>(sqlite3_column_blob(sentencia, columna));
        const QByteArray bytes =
            QByteArray::fromRawData(datos, sqlite3_column_bytes(sentencia, columna));
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex().toUpper()));
    }
    default: {
        const auto *texto = reinterpret_cast<const char *>(sqlite3_column_text(sentencia, columna));
        return textoDeBytes(texto, sqlite3_column_bytes(sentencia, columna));
    }
    }
}

class CursorSqlite final : public CursorPorFilas {
public:
    CursorSqlite(std::shared_ptr<GuardaSqlite> base_, SentenciaSqlite sentencia_)
        : base(std::move(base_)), sentencia(std::move(sentencia_))
    {
        cols = columnasSqlite(sentencia.get());
        // A failure of the first row shows now, while the query opens.
        colocar(0);
    }

    const std::vector<ColumnaResultado> &columnas() const override { return cols; }

    std::optional<FilaLeida> leerFila(qint64 numero) override
    {
        if (!colocar(numero))
            return std::nullopt;
        FilaLeida leida;
        const int n = int(cols.size());
        leida.valores.resize(n);
        leida.nulos.resize(n);
        for (int c = 0; c < n; ++c) {
            if (cols[size_t(c)].tipo.lob) {
                leida.nulos[c] = sqlite3_column_type(sentencia.get(), c) == SQLITE_NULL;
                continue;
            }
            auto valor = textoDeValor(sentencia.get(), c);
            leida.nulos[c] = !valor.has_value();
            if (valor)
                leida.valores[c] = std::move(*valor);
        }
        return leida;
    }

    // A binary value reads as X'…' here too, as through the driver: the bytes themselves
    // come from leerBinario.
    std::optional<QString> leerTexto(qint64 numero, int columna) override
    {
        colocarExistente(numero);
        return textoDeValor(sentencia.get(), columna);
    }

    LecturaBinaria leerBinario(qint64 numero, int columna, const SumideroBytes &sumidero) override
    {
        colocarExistente(numero);
        sqlite3_stmt *s = sentencia.get();
        LecturaBinaria lectura;
        const int tipo = sqlite3_column_type(s, columna);
        if (tipo == SQLITE_NULL) {
            lectura.nulo = true;
            return lectura;
        }
        // SQLite holds the whole value since the step; it is handed over from there. Text
        // goes as UTF-8, whatever the database's own encoding.
        const char *datos = tipo == SQLITE_BLOB
                                ? static_cast<const char *>(sqlite3_column_blob(s, columna))
                                : reinterpret_cast<const char *>(sqlite3_column_text(s, columna));
        const qint64 longitud = sqlite3_column_bytes(s, columna);
        for (qint64 desde = 0; desde < longitud; desde += tamanoTrozoLob)
            sumidero(datos + desde, std::min(tamanoTrozoLob, longitud - desde));
        lectura.bytes = longitud;
        return lectura;
    }

    void cerrarCursor() override
    {
        sqlite3_reset(sentencia.get());
        soltarFilas();
    }

private:
    std::shared_ptr<GuardaSqlite> base;  // the connection lives as long as its statements
    SentenciaSqlite sentencia;
    std::vector<ColumnaResultado> cols;

    void ejecutarDeNuevo() override { sqlite3_reset(sentencia.get()); }

    bool traerFila() override
    {
        const int resultado = sqlite3_step(sentencia.get());
        if (resultado == SQLITE_ROW)
            return true;
        if (resultado == SQLITE_DONE)
            return false;
        const QString texto = QString::fromUtf8(sqlite3_errmsg(base->bd()));
        cerrarCursor();
        fallar(texto);
    }

    // The connection resets a statement to end its read; the row is gone with it, as it is
    // once the statement has run to its end.
    bool filaEnMano() const override { return sqlite3_stmt_busy(sentencia.get()); }
    bool filasPendientes() const override { return sqlite3_stmt_busy(sentencia.get()); }
};

class ConexionSqlite final : public ConexionMotor {
public:
    explicit ConexionSqlite(const QString &fichero) : base(std::make_shared<GuardaSqlite>(fichero)) {}

    std::unique_ptr<CursorMotor> abrirCursor(const QString &sentencia) override
    {
        SentenciaSqlite preparada = base->preparar(sentencia);
        // SQLite would run a marker without a value as NULL.
        if (preparada && sqlite3_bind_parameter_count(preparada.get()) > 0) {
            const char *nombre = sqlite3_bind_parameter_name(preparada.get(), 1);
            rechazarMarcador(primerMarcador(sentencia, DialectoSql::sqlite)
                                 .value_or(nombre ? QString::fromUtf8(nombre) : QStringLiteral("?")));
        }
        if (!preparada || sqlite3_column_count(preparada.get()) == 0)
            fallar(QStringLiteral("Error creating cursor handle"));
        return std::make_unique<CursorSqlite>(base, std::move(preparada));
    }

    // In autocommit mode a statement reads in a transaction of its own, which lasts until
    // it is reset: with none left running, the next read starts on a new snapshot.
    void renovarLectura() override { terminarLectura(); }

    void terminarLectura() noexcept override
    {
        sqlite3 *bd = base->bd();
        for (sqlite3_stmt *s = sqlite3_next_stmt(bd, nullptr); s; s = sqlite3_next_stmt(bd, s)) {
            if (sqlite3_stmt_busy(s))
                sqlite3_reset(s);
        }
    }

    void cancelar() noexcept override { sqlite3_interrupt(base->bd()); }

private:
    std::shared_ptr<GuardaSqlite> base;
};

} // namespace

std::unique_ptr<ConexionMotor> abrirMotorSqlite(const QString &fichero)
{
    return std::make_unique<ConexionSqlite>(fichero);
}
