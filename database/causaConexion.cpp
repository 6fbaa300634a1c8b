#include "causaConexion.h"

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <array>

// unixODBC's own answers to where it reads its files; its header for them (odbcinstext.h)
// shares the include guard of odbcinst.h, so they are declared here.
extern "C" char *odbcinst_system_file_path(char *buffer);
extern "C" char *odbcinst_user_file_path(char *buffer);

namespace {

// The folder of the system's files and the user's home, as the driver manager finds them
// (ODBCSYSINI, or the folder it was built with).
QString carpetaSistema()
{
    std::array<char, 4097> ruta{};
    return QFile::decodeName(odbcinst_system_file_path(ruta.data()));
}

QString ficheroSistema(const char *nombre)
{
    const QString fichero = carpetaSistema() + QLatin1Char('/') + QLatin1String(nombre);
    return qEnvironmentVariableIsSet("ODBCSYSINI")
               ? fichero + QStringLiteral(" (el del sistema, según ODBCSYSINI)")
               : fichero + QStringLiteral(" (el del sistema)");
}

QString ficherosOrigenes()
{
    QString usuario;
    if (const QByteArray odbcini = qgetenv("ODBCINI"); !odbcini.isEmpty()) {
        usuario = QFile::decodeName(odbcini) + QStringLiteral(" (el del usuario, según ODBCINI)");
    } else {
        std::array<char, 4097> casa{};
        usuario = QFile::decodeName(odbcinst_user_file_path(casa.data()))
                  + QStringLiteral("/.odbc.ini (el del usuario)");
    }
    return QStringLiteral("%1 ni en %2").arg(usuario, ficheroSistema("odbc.ini"));
}

} // namespace

QString causaFalloConexion(const QString &dsn, const ConfiguracionDsn &configuracion)
{
    const QString listar = QStringLiteral("los definidos se listan con «odbcinst -q -s».");
    if (dsn.isEmpty())
        return QStringLiteral("La casilla «ODBC» está vacía: escriba el nombre de un origen de "
                              "datos; ") + listar;
    if (!configuracion.existe)
        return QStringLiteral("El origen de datos «%1» no está definido (con su entrada «Driver=») "
                              "en %2. Escriba el nombre de uno definido o defínalo ahí; %3")
            .arg(dsn, ficherosOrigenes(), listar);
    if (configuracion.biblioteca.isEmpty())
        return QStringLiteral("El origen de datos «%1» usa el controlador «%2», que no está "
                              "registrado en %3. Regístrelo ahí o corrija la entrada «Driver=» del "
                              "origen de datos; los registrados se listan con «odbcinst -q -d».")
            .arg(dsn, configuracion.controlador, ficheroSistema("odbcinst.ini"));
    // A bare file name is looked for in the driver manager's library folders, not here.
    if (QFileInfo(configuracion.biblioteca).isAbsolute() && !QFileInfo::exists(configuracion.biblioteca)) {
        const QString donde = configuracion.controlador == configuracion.biblioteca
                                  ? QStringLiteral("la entrada «Driver=» del origen de datos «%1»").arg(dsn)
                                  : QStringLiteral("el controlador «%1» de %2")
                                        .arg(configuracion.controlador, ficheroSistema("odbcinst.ini"));
        return QStringLiteral("La biblioteca %1, que nombra %2, no existe. Instale el controlador "
                              "o corrija esa ruta.")
            .arg(configuracion.biblioteca, donde);
    }
    return {};
}
