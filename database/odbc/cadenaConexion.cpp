#include "cadenaConexion.h"

QString entreLlaves(const QString &valor)
{
    QString doblado = valor;
    doblado.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + doblado + QLatin1Char('}');
}

bool esValorLlano(const QString &valor)
{
    if (valor.isEmpty())
        return true;
    if (valor.front().isSpace() || valor.back().isSpace())
        return false;
    for (const QChar c : valor) {
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            return false;
    }
    return true;
}

std::optional<QString> cadenaConexion(const QString &dsn, const QString &usuario,
                                      const QString &contrasena, ClaseControlador clase)
{
    if (dsn.isEmpty() || !esValorLlano(dsn))
        return std::nullopt;
    switch (clase) {
    case ClaseControlador::sqlite:
    case ClaseControlador::sqlite2:
        // The driver has no use for a user name or password. Without StepAPI it reads the
        // whole result on execution; without NoCreat it makes an empty database where the
        // configured file is missing.
        return QStringLiteral("DSN=") + dsn + QStringLiteral(";StepAPI=1;NoCreat=1");
    case ClaseControlador::postgresql: {
        if (!esValorLlano(usuario))
            return std::nullopt;
        QString cadena = QStringLiteral("DSN=") + dsn;
        if (!usuario.isEmpty())
            cadena += QStringLiteral(";UID=") + usuario;
        if (!contrasena.isEmpty())
            cadena += QStringLiteral(";PWD=") + entreLlaves(contrasena);
        // Without UseDeclareFetch the driver reads the whole result on execution.
        return cadena + QStringLiteral(";UseDeclareFetch=1");
    }
    case ClaseControlador::mariadb:
    case ClaseControlador::desconocido:
        break;
    }
    return std::nullopt;
}
