#include "argumentosTarea.h"

std::optional<ArgumentosTarea> leerArgumentosTarea(const QStringList &argumentos, QString &error)
{
    ArgumentosTarea resultado;
    for (qsizetype i = 0; i < argumentos.size(); ++i) {
        const QString &argumento = argumentos.at(i);
        if (argumento == QLatin1String("--help") || argumento == QLatin1String("-h")) {
            resultado.accion = ArgumentosTarea::Accion::ayuda;
        } else if (argumento == QLatin1String("--version")) {
            resultado.accion = ArgumentosTarea::Accion::version;
        } else if (argumento == QLatin1String("--carpeta") || argumento == QLatin1String("--log")) {
            if (i + 1 >= argumentos.size() || argumentos.at(i + 1).isEmpty()) {
                error = QStringLiteral("Falta el valor de %1.").arg(argumento);
                return std::nullopt;
            }
            (argumento == QLatin1String("--carpeta") ? resultado.carpeta : resultado.ficheroLog) =
                argumentos.at(++i);
        } else {
            error = QStringLiteral("Argumento desconocido: %1").arg(argumento);
            return std::nullopt;
        }
    }
    return resultado;
}

QString textoAyudaTarea()
{
    return QStringLiteral(
        "Uso: tolvenir-tarea [--carpeta CARPETA] [--log FICHERO]\n"
        "\n"
        "Extrae todos los documentos de la consulta guardada, como \"Ext. Todos\" en tolvenir,\n"
        "sin ventana. Lee tolvenir.INI, sql.txt y asignacion.txt de su propia carpeta (o de\n"
        "~/.config/tolvenir, donde los guarda tolvenir cuando en esa carpeta no puede escribir),\n"
        "o de CARPETA; la contraseña, del almacén protegido de contraseñas. No escribe ninguno.\n"
        "\n"
        "  --carpeta CARPETA  carpeta con tolvenir.INI, sql.txt y asignacion.txt\n"
        "  --log FICHERO      añade además cada línea del log al final de FICHERO (UTF-8)\n"
        "  --help             muestra esta ayuda\n"
        "  --version          muestra la versión\n"
        "\n"
        "Cada línea del log sale por la salida estándar en UTF-8 según se produce.\n"
        "Estado de salida: 0 si se procesaron todos los registros; 1 si falló una comprobación,\n"
        "la conexión, la consulta o un registro; 2 si los argumentos no son válidos.\n");
}
